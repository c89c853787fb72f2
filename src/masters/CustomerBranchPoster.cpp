/*
 * Turns the current row of a loaded table into branch rows, one saved template after another. The
 * constructor resolves the mapped column names to field indexes, and write reads through those
 * indexes for whichever row the table stands on. The table is held by reference, so it must
 * outlive this object and keep its field order.
 */
#include "CustomerBranchPoster.h"

#include "AppError.h"
#include "KxDataSet.h"
#include "MemTable.h"
#include "TextUtils.h"

namespace {

const QString kBranchName = QStringLiteral("BRANCHNAME");

} // namespace

CustomerBranchPoster::CustomerBranchPoster(const MemTable &rows, QList<TemplateSetList::SavedTemplate> templates)
    : m_rows(rows)
    , m_templates(std::move(templates))
{
    for (const TemplateSetList::SavedTemplate &saved : std::as_const(m_templates)) {
        for (const TemplateRow &row : saved.rows) {
            const QString column = row.mapped.trimmed();
            // A field without a mapping needs no lookup, and a column shared by several templates
            // is looked up once.
            if (column.isEmpty() || m_columns.contains(column))
                continue;
            const int index = m_rows.fieldIndex(column);
            if (index < 0)
                throw AppError(QStringLiteral("Branch template %1 maps %2 to the column %3, which the loaded rows do not have.")
                                   .arg(saved.seq)
                                   .arg(row.target, CutValue(column)));
            m_columns.insert(column, index);
        }
    }
}

QString CustomerBranchPoster::cell(const QString &column) const
{
    // An unknown name would give index 0, the first field, so callers must pass a trimmed name
    // that the constructor has stored.
    return m_rows.asString(m_columns.value(column));
}

void CustomerBranchPoster::write(KxDataSet &branch) const
{
    const auto cellOf = [this](const QString &column) { return cell(column); };
    for (const TemplateSetList::SavedTemplate &saved : m_templates) {
        if (!KeyFieldPasses(saved.rows, kBranchName, cellOf))
            continue;
        if (saved.seq == 1) {
            // Kestrix gives every new record its billing branch: template 1 fills that one.
            branch.First();
            branch.Edit();
        } else {
            branch.Append();
        }
        for (const TemplateRow &row : saved.rows) {
            const QString column = row.mapped.trimmed();
            QString value;
            if (!column.isEmpty()) {
                // A blank cell falls back to the default: "  " with the default "BILLING" writes
                // "BILLING", and without a default it writes an empty text.
                value = cell(column).trimmed();
                if (value.isEmpty())
                    value = row.defaultValue.toString().trimmed();
            } else if (row.defaultValue.isNull()) {
                // Neither column nor default: the field is not touched and keeps what the data set
                // gave it.
                continue;
            } else {
                value = row.defaultValue.toString().trimmed();
            }
            branch.FindField(row.target).SetAsString(value);
        }
    }
}
