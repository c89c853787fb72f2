/*
 * Replaces the "<<New>>" placeholder with one past the highest number stored under the same
 * prefix. assign() settles the prefix, the digit count and the filter, highest() reads the
 * database, and the result goes into the master row in memory. The number is read, not reserved.
 */
#include "Numbering.h"

#include "StandInBizObject.h"
#include "ValueConv.h"

#include "AppError.h"
#include "MemTable.h"

namespace {

// MAX compares text, which follows number order only at equal length: without the length test
// "IV-9" would beat "IV-00010". No match gives empty text, which toInt refuses, so the count
// starts from 0.
int highest(StandInBizObject &object, const QString &table, const QString &column, const QString &prefix, int digits, const QString &filter)
{
    QString sql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 LIKE ? AND CHAR_LENGTH(%1) = ?").arg(column, table);
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND ") + filter;
    const QString last = object.db().scalar(sql, {prefix + QStringLiteral("%"), prefix.size() + digits}).toString();
    bool ok = false;
    const int number = last.mid(prefix.size()).toInt(&ok);
    return ok ? number : 0;
}

} // namespace

namespace Numbering {

bool assign(StandInBizObject &object)
{
    MemTable &master = object.master().table();
    const QString column = object.def().codeColumn;
    if (master.fieldIndex(column) < 0 || master.value(column).toString().trimmed().compare(QLatin1String("<<New>>"), Qt::CaseInsensitive) != 0)
        return false;
    if (!object.isNew())
        throw AppError(QStringLiteral("%1: %2 '%3' is not a number; only a new record is numbered")
                           .arg(object.Name(), column, master.value(column).toString()));
    const QString table = object.def().mainTable.toUpper();
    QString prefix;
    int digits = 5;
    if (table == QLatin1String("AR_CUSTOMER") || table == QLatin1String("AP_SUPPLIER")) {
        const QString name = master.value(QStringLiteral("COMPANYNAME")).toString().trimmed();
        // "acme" gives 300-A for a customer; an empty name, or one led by punctuation, falls back
        // to X.
        const QChar letter = !name.isEmpty() && name.at(0).isLetterOrNumber() ? name.at(0).toUpper() : QLatin1Char('X');
        prefix = (table == QLatin1String("AR_CUSTOMER") ? QStringLiteral("300-") : QStringLiteral("400-")) + letter;
        digits = 3;
    } else {
        prefix = object.docType() + QLatin1Char('-');
    }
    QString filter;
    if (!object.def().filter.column.isEmpty())
        filter = QStringLiteral("%1 = %2").arg(object.def().filter.column, ValueConv::quoted(object.def().filter.value));
    int last = highest(object, object.def().mainTable, column, prefix, digits, filter);
    if (!object.def().mirror.isEmpty()) {
        // GL_CB is narrowed to this document type; another mirror is searched by prefix and length
        // alone.
        const QString mirrorFilter = object.def().mirror.compare(QLatin1String("GL_CB"), Qt::CaseInsensitive) == 0
                                         ? QStringLiteral("DOCTYPE = %1").arg(ValueConv::quoted(object.docType()))
                                         : QString();
        // The higher of the two tables counts, so a number present only in the mirror is not drawn
        // again.
        last = std::max(last, highest(object, object.def().mirror, column, prefix, digits, mirrorFilter));
    }
    // With prefix "IV-", a last number of 41 and five digits this writes IV-00042.
    master.setValue(column, prefix + QString::number(last + 1).rightJustified(digits, QLatin1Char('0')));
    return true;
}

} // namespace Numbering
