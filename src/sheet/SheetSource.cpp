#include "SheetSource.h"

#include <QStringEncoder>

#include <vector>

void SheetSource::readRowsUtf8(int sheet, const Utf8RowHandler &onRow)
{
    std::vector<QByteArray> bytes;
    std::vector<QByteArrayView> cells;
    readRows(sheet, [&](int row, const QStringList &texts) {
        bytes.clear();
        cells.clear();
        // As the table stores a QString: a lone surrogate becomes U+FFFD (toUtf8() makes it '?').
        QStringEncoder toUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        for (const QString &text : texts)
            bytes.push_back(toUtf8.encode(text));
        for (const QByteArray &text : bytes)
            cells.emplace_back(text);
        return onRow(row, cells);
    });
}
