#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The record kinds of the single-table import window and what depends on the kind: the host data
// set, the checks of "&3. Verify", the posting routine, the fields kept out of the mapping list
// and their default values. BizTypes compare without regard to case, because an unattended run
// hands them over upper-cased.
struct SingleTableKind
{
    enum class Check { Plain, Tariff, Shipper, Point, Deposit, Refund, Forfeit };
    enum class Poster { PostToAcc, PostToAccPointDP, PostToAccDPRefund };

    QString bizType;
    QString caption; // what the menu hands over; empty for kinds no menu item opens
    Check check = Check::Plain;
    Poster poster = Poster::PostToAcc;
};

namespace SingleTableKinds {

const QList<SingleTableKind> &all();
// The kind of a BizType; an unknown BizType is served as a plain kind.
SingleTableKind find(const QString &bizType);

QString hostDataSet(const QString &bizType); // "Main" or "MainDataSet"
QString lsBizType(const QString &bizType);   // third part between underscores ("REFUND", "FORFEIT")
QString lBizMaster(const QString &bizType);  // "AR_CUSTOMER" or "AP_SUPPLIER"
bool isRefundOrForfeit(const QString &bizType);

bool IsExclude(const QString &bizType, const QString &fieldName);
// The default of a mapping row; an invalid QVariant when the field has none.
QVariant GetDefaultValue(const QString &bizType, const QString &fieldName);
const QStringList &mustMap();

} // namespace SingleTableKinds
