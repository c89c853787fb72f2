#pragma once

#include "TableReader.h"

// Access databases (.mdb JET3/JET4, .accdb): the user tables, their columns with Access's types and
// their rows value for value, read through mdbtools in the extract helper.
class AccessTableReader : public TableReader
{
public:
    // Throws AppError when the file is not an Access database that can be read.
    explicit AccessTableReader(const QString &fileName);

    QStringList tableNames() override;
    void defineFields(MemTable &table, int index) override;
    // Records count from 1; the range limits them only when its flag is set.
    ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) override;

private:
    QString m_fileName;
    QStringList m_names;
};
