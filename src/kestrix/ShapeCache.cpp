#include "ShapeCache.h"

#include "AppError.h"

FbStatement *ShapeCache::statement(isc_db_handle db, isc_tr_handle &tr, const QString &shape)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).shape == shape) {
            m_entries.move(i, m_entries.size() - 1);
            return m_entries.last().statement.get();
        }
    }
    ++m_prepares;
    std::shared_ptr<FbStatement> prepared;
    try {
        prepared = std::make_shared<FbStatement>(db, tr, shape);
    } catch (const AppError &) {
        // The text as written gives the caller its answer or its own error.
    }
    if (m_entries.size() == capacity)
        m_entries.removeFirst();
    m_entries.append({shape, prepared});
    return prepared.get();
}
