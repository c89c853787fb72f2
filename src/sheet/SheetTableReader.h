#pragma once

#include "SheetSource.h"
#include "TableReader.h"

#include <memory>
#include <vector>

// Workbooks and delimited text files: fields from the header row, rows by column position.
// Workbook cells are trimmed and rows with an empty first cell are left out (blank and sub-total
// lines); text values keep their blanks and every line with a value is kept.
class SheetTableReader : public TableReader
{
public:
    SheetTableReader(std::unique_ptr<SheetSource> source, bool delimitedText);

    QStringList tableNames() override;
    void defineFields(MemTable &table, int index) override;
    ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) override;

    SheetSource &source() { return *m_source; }

private:
    std::unique_ptr<SheetSource> m_source;
    bool m_text;
};
