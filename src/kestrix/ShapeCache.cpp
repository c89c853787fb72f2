/*
 * Keeps prepared statements by the shape of their text: the first sight of a shape records it, the
 * second prepares it, and null tells the caller to run its own text.
 */
#include "ShapeCache.h"

#include "AppError.h"
#include "CompanyUnreachable.h"

#include <algorithm>
#include <iterator>

ShapeCache::Kept *ShapeCache::statement(isc_db_handle db, isc_tr_handle &tr, const QString &shape, LockWatch *watch)
{
    const auto found = std::find_if(m_entries.crbegin(), m_entries.crend(), [&](const Entry &entry) { return entry.shape == shape; });
    if (found == m_entries.crend()) {
        if (m_entries.size() == capacity)
            m_entries.removeFirst();
        m_entries.append({shape, false, nullptr});
        return nullptr;
    }
    // Entry i lies i + 1 steps before crend, hence the minus one.
    m_entries.move(std::distance(found, m_entries.crend()) - 1, m_entries.size() - 1);
    Entry &entry = m_entries.last();
    if (!entry.tried) {
        entry.tried = true;
        ++m_prepares;
        try {
            entry.kept = std::make_shared<Kept>(db, tr, shape, watch);
        } catch (const CompanyUnreachable &) {
            // An unreachable company says nothing about the shape, so a later call may try it
            // again.
            entry.tried = false;
            throw;
        } catch (const AppError &) {
            // The text as written gives the caller its answer or its own error.
        }
    }
    return entry.kept.get();
}
