#pragma once

#include "FieldDef.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

// An Access database (.mdb JET3/JET4, .accdb) read through mdbtools, in this process. mdbtools can
// crash or loop on hostile files, so the program reaches it only through the extract helper
// (AccessTableReader); this class is what the helper runs.
class MdbDatabase
{
public:
    // Receives one record (number from 1) with one value per column; returns false to stop.
    using RecordHandler = std::function<bool(int record, const QVariantList &values)>;

    // Throws AppError when the file is not an Access database mdbtools can read.
    explicit MdbDatabase(const QString &fileName);
    ~MdbDatabase();
    MdbDatabase(const MdbDatabase &) = delete;
    MdbDatabase &operator=(const MdbDatabase &) = delete;

    // The user tables (no system tables).
    QStringList tableNames() const;
    std::vector<FieldDef> fields(int table) const;
    // Records first to last (counted from 1) of a table.
    void readRecords(int table, int first, int last, const RecordHandler &onRecord) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
