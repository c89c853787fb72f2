#include "SheetSource.h"

#include <vector>

void SheetSource::readRowsUtf8(int sheet, const Utf8RowHandler &onRow)
{
    std::vector<QByteArray> bytes;
    std::vector<QByteArrayView> cells;
    readRows(sheet, [&](int row, const QStringList &texts) {
        bytes.clear();
        cells.clear();
        for (const QString &text : texts)
            bytes.push_back(text.toUtf8());
        for (const QByteArray &text : bytes)
            cells.emplace_back(text);
        return onRow(row, cells);
    });
}
