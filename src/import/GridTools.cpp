#include "GridTools.h"

#include "MemTable.h"
#include "TextUtils.h"
#include "SqlText.h"
#include "TableWriter.h"

namespace GridTools {

QString convertYYYYMMDD(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('.'));
    return s.mid(6, 2) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(0, 4);
}

// Column names come from the file's header row, so they enter a statement only as quoted
// identifiers.
QString reverseSignStatement(const QString &column)
{
    const QString name = SqlText::QuoteSqliteIdentifier(column);
    return QStringLiteral("UPDATE Main SET ") + name + QStringLiteral("=-1*") + name;
}

void rowWalk(MemTable &table, const QString &column, const std::function<QString(const QString &)> &newText)
{
    const Field field = table.fieldByName(column);
    for (table.first(); !table.eof(); table.next()) {
        const QString text = field.asString();
        table.edit();
        table.setAsString(field.index(), newText(text));
        table.post();
    }
    table.first();
}

void truncateColumn(MemTable &table, const QString &column, const QString &sizeText)
{
    const FieldType type = table.fieldByName(column).dataType();
    if (type != FieldType::String && type != FieldType::WideString && type != FieldType::FixedChar
        && type != FieldType::FixedWideChar)
        throw AppError(column + QStringLiteral(" Field/Column is not a String type.") + QLatin1Char('\r')
                       + QStringLiteral("Function Aborted."));
    const int size = StrToInt(sizeText);
    rowWalk(table, column, [size](const QString &text) { return size <= 0 ? QString() : text.left(size); });
}

void exportGrid(const MemTable &table, const QString &fileName)
{
    TableWriter::forFile(fileName)->write(table, fileName);
}

} // namespace GridTools
