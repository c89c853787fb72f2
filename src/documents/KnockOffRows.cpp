/*
 * Turns loaded rows into amounts on the knock-off data set of an open record. In setRows a row
 * passes through target, which reads the document it names, amount, which reads the value, and
 * locate, which moves the data set to that document so that set can write there. The payment and
 * credit note posters share these steps and differ in the mark and the refund flag they pass.
 */
#include "KnockOffRows.h"

#include "AppError.h"
#include "DocumentFieldRules.h"
#include "KxDataSet.h"
#include "KxServer.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <QLocale>

#include <cmath>

namespace KnockOffRows {

std::optional<Target> target(const PostMapping &lines, int physicalRow)
{
    const QString docNo = QStringLiteral("DocNo");
    const QString docType = QStringLiteral("DocType");
    if (!lines.mapped(docNo))
        return std::nullopt;
    const QString typeCell = lines.cell(docType, physicalRow);
    // A blank type cell falls back to the default: "  " with default "IV" gives "IV". A cell with
    // text is kept untrimmed.
    const QString type = lines.mapped(docType) && !typeCell.trimmed().isEmpty() ? typeCell : lines.defaultValue(docType);
    if (type.trimmed().isEmpty())
        return std::nullopt;
    // A blank number still makes a target, unlike a blank type; the lookup then decides.
    return Target {type, lines.cell(docNo, physicalRow)};
}

bool locate(KxServer &server, KxDataSet &knockOffs, const Target &target)
{
    KxVariantArray key = server.CreateOleVariantArray(2);
    // The items must stand in the order of the field names given to Locate.
    key.SetItem(0, target.type);
    key.SetItem(1, target.docNo);
    return knockOffs.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false);
}

void setRows(KxServer &server, KxDataSet &knockOffs, const PostMapping &lines, const DocumentPostRun::Document &document,
             Mark mark, bool refund, DocumentPostRun &run)
{
    for (int row : document.rows) {
        const std::optional<Target> named = target(lines, row);
        if (!named)
            continue;
        // Read before the lookup, so a value that is no amount stops the record even when its
        // document is not listed.
        const double value = amount(lines, row);
        if (locate(server, knockOffs, *named)) {
            set(knockOffs, value, mark);
            continue;
        }
        if (value <= 0)
            continue;
        const QString what = QStringLiteral("%1 %2").arg(CutValue(named->type.trimmed()), CutValue(named->docNo.trimmed()));
        if (refund)
            throw AppError(QStringLiteral("KOAmt: the knock-off of %1 on %2 is more than its outstanding amount 0.00")
                               .arg(QString::number(value, 'f', 2), what));
        run.notKnockedOff(QStringLiteral("DocNo : %1 - %2 has nothing outstanding for %3: %4 not knocked off")
                              .arg(CutValue(document.key.trimmed()), what, CutValue(document.code.trimmed()), shortest(value)));
    }
}

double amount(const PostMapping &lines, int physicalRow)
{
    const QString target = QStringLiteral("KOAmt");
    const QString cell = lines.cell(target, physicalRow).trimmed();
    const QString text = cell.isEmpty() ? lines.defaultValue(target) : cell;
    if (text.isEmpty())
        return 0;
    // Tested before parsing, which would otherwise report the marker as just another value that is
    // no amount.
    if (DocumentFieldRules::isMustMapMarker(text))
        throw AppError(target + QStringLiteral(" - ") + DocumentFieldRules::MustMapMarker);
    double value = 0;
    if (!parseAmount(text, &value))
        throw AppError(QStringLiteral("KOAmt: \"%1\" is no amount").arg(CutValue(text)));
    return value;
}

void set(KxDataSet &knockOffs, double amount, Mark mark)
{
    const bool marked = mark == Mark::Always || amount > 0;
    // Works on the current row, so the caller must have moved the data set to it first.
    knockOffs.Edit();
    knockOffs.FindField(QStringLiteral("KOAmt")).SetValue(amount);
    knockOffs.FindField(QStringLiteral("KnockOff")).SetAsString(marked ? QStringLiteral("T") : QStringLiteral("F"));
    knockOffs.Post();
}

bool parseAmount(const QString &text, double *value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The locale's reading wins where both are possible: under a German locale "1.234" is 1234,
    // not 1.234.
    double read = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        read = QLocale::c().toDouble(trimmed, &ok);
    // QLocale also reads "inf" and "nan" as numbers, which are no amounts. On failure *value is
    // left untouched.
    if (!ok || !std::isfinite(read))
        return false;
    // Currency amounts carry four decimal places.
    *value = std::round(read * 10000.0) / 10000.0;
    return true;
}

QString shortest(double amount)
{
    // 500 goes "500.0000", "500.", "500": the point stops the loop before it eats the zeros of the
    // whole part.
    QString text = QString::number(amount, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.00001 prints as "-0.0000" and would end up as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace KnockOffRows
