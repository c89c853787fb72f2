/*
 * Judges account type codes, sorts out fields for the mapping list and for posting, and finds
 * accounts by code. Most functions work on their arguments and fixed lists alone; GetParentKey is
 * the one that asks the server. rootCode forms a code that GetParentKey can look up.
 */
#include "GLAccountRules.h"

#include "HostQuery.h"
#include "MemTable.h"
#include "SqlText.h"
#include "TextUtils.h"

namespace {

// Nothing is trimmed: "ca" matches "CA", but "CA " does not.
bool listed(const QStringList &list, const QString &code)
{
    return list.contains(code, Qt::CaseInsensitive);
}

// The longest text a Kestrix column holds; a longer code names no account, and as a literal
// Firebird would refuse the whole statement.
constexpr qsizetype kLongestCode = 8191;

} // namespace

namespace GLAccountRules {

const QStringList &accTypes()
{
    static const QStringList list {"AP", "CA", "CL", "CO", "CP", "EO", "EP", "FA", "IV",
                                   "LT", "OA", "OI", "OL", "RE", "RV", "SA", "SL", "TX"};
    return list;
}

const QStringList &specialAccTypes()
{
    static const QStringList list {"", "AD", "BA", "BS", "CC", "CH", "CR", "CS", "DC", "DP", "DR", "MC", "OS"};
    return list;
}

bool isAccType(const QString &code)
{
    return listed(accTypes(), code);
}

bool isSpecialAccType(const QString &code)
{
    return listed(specialAccTypes(), code);
}

// The two cells are checked independently, so a row with two bad codes gives two messages, AccType
// first.
QStringList typeMessages(bool accTypeMapped, const QString &accType, bool specialMapped, const QString &specialAccType)
{
    QStringList messages;
    if (accTypeMapped && !isAccType(accType))
        messages << QStringLiteral("Invalid AccType Code - ") + CutValue(accType);
    if (specialMapped && !isSpecialAccType(specialAccType))
        messages << QStringLiteral("Invalid SpecialAccType Code - ") + CutValue(specialAccType);
    return messages;
}

bool IsExclude(const QString &fieldName)
{
    return fieldName == QLatin1String("DOCKEY") || fieldName == QLatin1String("CHANGED");
}

bool PostExclude(const QString &fieldName)
{
    return fieldName.compare(QLatin1String("PARENT"), Qt::CaseInsensitive) == 0
           || fieldName.compare(QLatin1String("SPECIALACCTYPE"), Qt::CaseInsensitive) == 0;
}

const QStringList &mustMap()
{
    static const QStringList list {"CODE", "DESCRIPTION", "ACCTYPE", "SPECIALACCTYPE"};
    return list;
}

QString rootCode(const QString &accType)
{
    // Verification takes a type in any letters; Kestrix keeps the roots under the listed codes.
    return QLatin1Char('_') + accType.toUpper() + QLatin1Char('_');
}

qint64 GetParentKey(KxServer &server, const QString &code)
{
    if (code.size() > kLongestCode)
        return -1;
    MemTable answer;
    HostQuery::open(server, QStringLiteral("SELECT Dockey FROM GL_ACC WHERE CODE=") + SqlText::QuotedStr(code), answer);
    // An answer without rows stands at its end at once; if several rows came back, the first would
    // be taken.
    answer.first();
    if (answer.eof())
        return -1;
    // Text that is no whole number gives 0 here, which stays distinct from the -1 for no account.
    return answer.fieldByName(QStringLiteral("Dockey")).asString().trimmed().toLongLong();
}

QString specialAccTypeValue(const QString &cell)
{
    // The trim serves the test only: a cell of blanks becomes one blank, while other text keeps
    // its outer blanks.
    return cell.trimmed().isEmpty() ? QStringLiteral(" ") : cell;
}

} // namespace GLAccountRules
