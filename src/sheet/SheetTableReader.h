#pragma once

#include "SheetRowCache.h"
#include "SheetSource.h"
#include "TableReader.h"

#include <memory>
#include <span>
#include <vector>

// Workbooks and delimited text files: fields from the header row, rows by column position.
// Workbook cells are trimmed and rows with an empty first cell are left out (blank and sub-total
// lines); text values keep their blanks and every line with a value is kept.
//
// defineFields() reads every row for the best-fit widths and keeps the rows, so that a following
// readRows() of the same sheet on the same reader loads them without reading the file again.
class SheetTableReader : public TableReader
{
public:
    // textDelimiter: the delimiter of a delimited text file; none for a workbook.
    SheetTableReader(std::unique_ptr<SheetSource> source, QChar textDelimiter = QChar());

    QStringList tableNames() override;
    void defineFields(MemTable &table, int index) override;
    ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) override;

    SheetSource &source() { return *m_source; }

private:
    // A row as the table takes it: workbook cells trimmed, an empty one a null view; text values
    // as they are. Valid until the next call.
    std::span<const QByteArrayView> tableTexts(std::span<const QByteArrayView> cells);

    std::unique_ptr<SheetSource> m_source;
    QChar m_delimiter;
    bool m_text;
    std::unique_ptr<SheetRowCache> m_cache;
    int m_cacheSheet = -1;
    std::vector<QByteArrayView> m_texts;
};
