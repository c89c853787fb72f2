/*
 * Corrects, removes or exports loaded rows held in a MemTable. The edits in place go through
 * ViewRows, which makes each presented row current in turn, so a field fetched once reads the row
 * at hand and writeText stores the new text back into it. The sign filters read cells by row
 * number instead, either as the view presents them or as they are stored. The export copies the
 * presented rows into a table of its own and hands that to a writer.
 */
#include "GridTools.h"

#include "CellValue.h"
#include "MemTable.h"
#include "TextUtils.h"
#include "TableWriter.h"
#include "ViewRows.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace GridTools {

QString convertYYYYMMDD(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('.'));
    // With the separators gone the places are fixed: "2024-03-15" is now "20240315", whose parts
    // "15", "03" and "2024" give "15/03/2024".
    return s.mid(6, 2) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(0, 4);
}

SignChange reverseSign(QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?)((?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d*)?|\\.\\d+)\\s*$"));
    if (text.trimmed().isEmpty())
        return SignChange::Empty;
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return SignChange::NotANumber;
    const QString digits = match.captured(2);
    if (!digits.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        return SignChange::Reversed; // a zero has no sign to turn
    // Works on the text, so commas and decimals survive without rounding: "-1,000.50" gives
    // "1,000.50" and "+5" gives "-5". The old sign and the outer blanks lie outside the second
    // capture and are dropped.
    text = match.captured(1) == QLatin1String("-") ? digits : QLatin1Char('-') + digits;
    return SignChange::Reversed;
}

namespace {

// The current row's cell as setAsString would write it, the rest of the row left untouched.
void writeText(MemTable &table, const Field &field, const QString &text)
{
    const FieldDef &def = field.def();
    // recNo() counts from 1, while setCell takes a row counted from 0.
    table.setCell(table.recNo() - 1, field.index(), CellValue::fromText(valueKindOf(def.type), text, def.name));
}

} // namespace

void rowWalk(MemTable &table, const QString &column, const std::function<QString(const QString &)> &newText)
{
    const Field field = table.fieldByName(column);
    ViewRows::forEach(table, ViewRows::presented(table), [&](int) {
        writeText(table, field, newText(field.asString()));
        return true;
    });
    table.first();
}

int reverseSignColumn(MemTable &table, const QString &column)
{
    const Field field = table.fieldByName(column);
    int left = 0;
    ViewRows::forEach(table, ViewRows::presented(table), [&](int) {
        if (field.isNull())
            return true;
        QString text = field.asString();
        const SignChange change = reverseSign(text);
        if (change == SignChange::NotANumber)
            ++left;
        if (change != SignChange::Reversed)
            return true;
        writeText(table, field, text);
        return true;
    });
    return left;
}

namespace {

// Looser than the pattern in reverseSign: commas go wherever they stand and an exponent is read,
// so "1e3" is 1000 here but not a number there. Infinite and NaN results count as no number.
std::optional<double> number(QString text)
{
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool isSigned(const QString &text, bool positive)
{
    const std::optional<double> value = number(text);
    return value && (positive ? *value > 0 : *value < 0);
}

} // namespace

int removeSignedRows(MemTable &table, const QString &column, bool positive)
{
    const int field = table.fieldByName(column).index();
    // The rows are named by their place before any goes, so a deletion moves no row past the walk.
    QList<int> doomed;
    for (int row = 0; row < table.recordCount(); ++row) {
        if (isSigned(table.cellText(row, field), positive))
            doomed << row;
    }
    table.disableControls();
    // Deleting from the back keeps the remaining places valid: with rows 1 and 3 doomed, record 4
    // goes first and record 2 is still the right one afterwards.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
        table.setRecNo(*it + 1);
        table.remove();
    }
    table.enableControls();
    table.first();
    return int(doomed.size());
}

QStringList signedRowIds(MemTable &table, const QString &column, bool positive)
{
    const int field = table.fieldByName(column).index();
    QStringList rowIds;
    for (int row = 0; row < table.physicalCount(); ++row) {
        if (isSigned(table.physicalText(row, field), positive))
            rowIds << QString::number(row + 1);
    }
    return rowIds;
}

void truncateColumn(MemTable &table, const QString &column, const QString &sizeText)
{
    const FieldType type = table.fieldByName(column).dataType();
    if (type != FieldType::String && type != FieldType::WideString && type != FieldType::FixedChar
        && type != FieldType::FixedWideChar)
        throw AppError(column + QStringLiteral(" Field/Column is not a String type.") + QLatin1Char('\r')
                       + QStringLiteral("Function Aborted."));
    const int size = StrToInt(sizeText);
    // left() with a negative length returns the whole string, so sizes below zero are caught
    // first; "ABCDE" with size 3 becomes "ABC".
    rowWalk(table, column, [size](const QString &text) { return size <= 0 ? QString() : text.left(size); });
}

void exportGrid(const MemTable &table, const QStringList &columns, const QString &fileName)
{
    MemTable shown;
    QList<int> sources;
    for (const QString &name : columns) {
        const int index = table.fieldIndex(name);
        if (index < 0)
            continue;
        // sources and the fields of shown grow together, so value i of a record belongs to field
        // i; a column name the table lacks is left out of both.
        sources << index;
        shown.addField(table.fieldDef(index));
    }
    shown.createDataSet();
    shown.disableControls();
    for (int row = 0; row < table.recordCount(); ++row) {
        QVariantList values;
        values.reserve(sources.size());
        for (int index : sources)
            values << table.cell(row, index);
        shown.appendRecord(values);
    }
    shown.enableControls();
    TableWriter::forFile(fileName)->write(shown, fileName);
}

} // namespace GridTools
