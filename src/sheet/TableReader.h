#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class MemTable;

// Which rows to read. Row 0 is a sheet's header row (the first line of a text file), so 1 is the
// first data row; JSON records and Access records count from 1. From -1 means 1. Without the
// limit flag every row from From on is read.
struct RowRange
{
    int from = 1;
    int to = 500;
    bool limit = false;
};

// Progress of a long read. update() is called every few hundred rows with the rows read so far;
// returning false cancels the read.
class ReadProgress
{
public:
    virtual ~ReadProgress() = default;
    virtual bool update(qint64 rowsRead) = 0;
};

enum class ReadStatus { Complete, Cancelled };

// One source file of rows (a workbook, a delimited text file, a JSON file or an Access database)
// read into the in-memory table of loaded rows. All failures are AppError with a message a user
// can act on; a read that fails never reports Complete.
class TableReader
{
public:
    virtual ~TableReader() = default;

    // The sheets of a workbook, the tables of a database; one name for a text or JSON file.
    virtual QStringList tableNames() = 0;
    // Adds the fields of the table or sheet (index from 0) to the given table; an open table
    // loses its fields and is closed first. The table is not created here.
    virtual void defineFields(MemTable &table, int index) = 0;
    // Appends the rows of the range to the given created table, field by field in the order
    // defineFields gave them.
    virtual ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) = 0;

    // The reader for a file: a non-blank delimiter reads it as delimited text split at the
    // delimiter's first character; otherwise workbooks, JSON and Access files are told apart by
    // their content and extension. Throws AppError when the file cannot be read.
    static std::unique_ptr<TableReader> open(const QString &fileName, const QString &delimiter = QString());
};
