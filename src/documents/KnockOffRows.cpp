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

bool locate(KxServer &server, KxDataSet &knockOffs, const PostMapping &lines, int physicalRow)
{
    const QString docNo = QStringLiteral("DocNo");
    const QString docType = QStringLiteral("DocType");
    if (!lines.mapped(docNo))
        return false;
    const QString typeCell = lines.cell(docType, physicalRow);
    const QString type = lines.mapped(docType) && !typeCell.trimmed().isEmpty() ? typeCell : lines.defaultValue(docType);
    if (type.trimmed().isEmpty())
        return false;
    KxVariantArray key = server.CreateOleVariantArray(2);
    key.SetItem(0, type);
    key.SetItem(1, lines.cell(docNo, physicalRow));
    return knockOffs.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false);
}

double amount(const PostMapping &lines, int physicalRow)
{
    const QString target = QStringLiteral("KOAmt");
    const QString cell = lines.cell(target, physicalRow).trimmed();
    const QString text = cell.isEmpty() ? lines.defaultValue(target) : cell;
    if (text.isEmpty())
        return 0;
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
    knockOffs.Edit();
    knockOffs.FindField(QStringLiteral("KOAmt")).SetValue(amount);
    knockOffs.FindField(QStringLiteral("KnockOff")).SetAsString(marked ? QStringLiteral("T") : QStringLiteral("F"));
    knockOffs.Post();
}

bool parseAmount(const QString &text, double *value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    double read = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        read = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(read))
        return false;
    // Currency amounts carry four decimal places.
    *value = std::round(read * 10000.0) / 10000.0;
    return true;
}

QString shortest(double amount)
{
    QString text = QString::number(amount, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace KnockOffRows
