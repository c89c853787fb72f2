#pragma once

#include "TemplateSetList.h"

#include <QHash>
#include <QList>
#include <QString>

class KxDataSet;
class MemTable;

// The branch rows of one new customer or supplier, written from the saved branch templates in
// their Seq order. Each template gives at most one branch row per record: none when it maps
// BRANCHNAME and the record's cell there is blank. Template 1 fills the branch row Kestrix gives
// every new record; each further template appends a row. Values are written as read (trimmed),
// without the master fields' value filter.
class CustomerBranchPoster
{
public:
    // The templates' mapped columns are looked up in the loaded rows once; a column the rows do
    // not have (a template made for another file layout) raises AppError before any record.
    CustomerBranchPoster(const MemTable &rows, QList<TemplateSetList::SavedTemplate> templates);

    // The branch rows of the loaded rows' current row, into Kestrix's branch data set of a record
    // just made by New (not yet saved).
    void write(KxDataSet &branch) const;

private:
    QString cell(const QString &column) const;

    const MemTable &m_rows;
    QList<TemplateSetList::SavedTemplate> m_templates;
    QHash<QString, int> m_columns;
};
