#pragma once

#include "TableReader.h"

#include <memory>

// Access databases (.mdb JET3/JET4, .accdb) read through mdbtools: the user tables, their
// columns with Access's types and their rows value for value.
class AccessTableReader : public TableReader
{
public:
    // Throws AppError when the file is not an Access database mdbtools can read.
    explicit AccessTableReader(const QString &fileName);
    ~AccessTableReader() override;

    QStringList tableNames() override;
    void defineFields(MemTable &table, int index) override;
    // Records count from 1; the range limits them only when its flag is set.
    ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
