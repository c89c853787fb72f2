#pragma once

#include "TableReader.h"

#include <QString>
#include <QStringList>

#include <functional>

class ImportHost;
class MemTable;

// The merge behind the header-detail dialog: the rows of a header sheet and a detail sheet, read
// through the shared readers, joined with local SQL where their key columns hold the same value,
// and written as one workbook: the header's columns, then the detail's, one row per matching pair
// in header order and, within a header row, detail order. Header rows without detail rows and
// detail rows without a header row are left out. Every value is written as text.
//
// The loaded rows are held once: local SQL joins only the keys and row numbers, and the result
// goes to the file row by row.
class HeaderDetailMerge
{
public:
    // One file of the merge: its delimiter (blank reads a workbook), sheet and key column.
    struct Side
    {
        QString fileName;
        QString delimiter;
        int sheetIndex = 0;
        QString keyField;
    };

    enum class Stage { Header, Detail, Merging, Exporting };

    // Called as each stage begins (rows 0) and every few thousand rows within it; returning false
    // stops the merge.
    using Progress = std::function<bool(Stage stage, qint64 rows)>;

    // The shared readers the files go through: the sheet list (which also sets the delimiter the
    // other two read with), the fields of a sheet's first row, and every data row of the sheet.
    struct Readers
    {
        std::function<QStringList(const QString &fileName, const QString &delimiter)> sheets;
        std::function<void(const QString &fileName, MemTable &table, int sheetIndex)> fields;
        std::function<void(const QString &fileName, MemTable &table, int sheetIndex)> rows;

        static Readers of(ImportHost &host);
    };

    explicit HeaderDetailMerge(Readers readers);

    // Writes the merged workbook (Excel 97-2003 for ".xls", else Excel 2007). Cancelled when the
    // progress stopped it: no file is left then. Failures are AppError.
    ReadStatus run(const Side &header, const Side &detail, const QString &resultFile, const Progress &progress = {});

    // The status text of a stage, as the dialog shows it.
    static QString stageText(Stage stage);
    // The result's column names: the header's, then the detail's, a name met before (letter case
    // ignored) followed by "_1", "_2"... so that every column keeps a name of its own.
    static QStringList resultColumns(const QStringList &header, const QStringList &detail);

private:
    void load(const Side &side, MemTable &table);

    Readers m_readers;
};
