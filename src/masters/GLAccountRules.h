#pragma once

#include <QString>
#include <QStringList>

class KxServer;

// What the general-ledger account window knows of accounts: the account type codes it accepts,
// the fields it keeps out of the mapping list or writes by its own rule, and how a parent account
// is found in Kestrix.
namespace GLAccountRules {

// AP, CA, ... TX: the account types (compared without regard to case, the text as it stands).
const QStringList &accTypes();
// The empty text and AD, BA, ... OS: the special account types.
const QStringList &specialAccTypes();
bool isAccType(const QString &code);
bool isSpecialAccType(const QString &code);

// The messages of one row's two type cells; a cell of an unmapped column is not checked.
QStringList typeMessages(bool accTypeMapped, const QString &accType, bool specialMapped, const QString &specialAccType);

// Fields of Kestrix's account data set that the mapping list leaves out (compared with regard to case).
bool IsExclude(const QString &fieldName);
// Fields the general field loop of posting leaves to their own rule.
bool PostExclude(const QString &fieldName);
const QStringList &mustMap();

// The code of the root account of an account type: "_CA_" for "CA" (and for "ca").
QString rootCode(const QString &accType);

// The Dockey of the account whose code is the given one; -1 when Kestrix holds none.
qint64 GetParentKey(KxServer &server, const QString &code);

// The SpecialAccType written for a cell: the cell as it stands, or one blank for an empty cell.
QString specialAccTypeValue(const QString &cell);

} // namespace GLAccountRules
