/*
 * Tests the texts of the loaded rows against the types of the Kestrix fields they are bound for.
 * The constructor asks for the types once and keeps two lists, header and line, of the values
 * whose type has a check. Each checked row then runs through one of them, and what is refused goes
 * into the row's check as a failure. The lists are changed while checking, because each value
 * remembers its last text and answer.
 */
#include "DocumentValueChecks.h"

#include "DocumentFieldRules.h"
#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"
#include "SaveValueCheck.h"
#include "TextUtils.h"

DocumentValueChecks::DocumentValueChecks(KxServer &server, const DocumentKind &kind, MemTable &cdsTarget,
                                         MemTable &cdsTarget2, const MemTable &cdsData)
    : m_data(cdsData)
{
    // Payments and refunds write their amount as the file gives it; Kestrix refuses one below nought.
    const bool payment = kind.poster == DocumentPoster::PostToAccPM;
    m_header = checkedValues(server, kind.businessObject, QStringLiteral("MainDataSet"), cdsTarget, cdsData, payment);
    // A knock-off row's values are read by the window (the amount in the user's own form), not
    // written as texts.
    if (kind.detailDataSet != QLatin1String("cdsKnockOff"))
        m_lines = checkedValues(server, kind.businessObject, kind.detailDataSet, cdsTarget2, cdsData, false);
}

QList<DocumentValueChecks::Value> DocumentValueChecks::checkedValues(KxServer &server, const QString &businessObject,
                                                                     const QString &dataSet, MemTable &list,
                                                                     const MemTable &cdsData, bool payment)
{
    QList<Value> values;
    // A list that is not open gives nothing to check.
    if (!list.active())
        return values;
    const int target = list.fieldIndex(QStringLiteral("TargetField"));
    const int mapped = list.fieldIndex(QStringLiteral("MappedField"));
    const int preset = list.fieldIndex(QStringLiteral("DefaultValue"));
    std::shared_ptr<KxBizObject> object;
    KxDataSet *fields = nullptr;
    // Goes by physical row, so a filter or order set on the mapping list hides nothing.
    for (int physical = 0; physical < list.physicalCount(); ++physical) {
        Value value;
        value.target = list.physicalText(physical, target);
        const QString column = list.physicalText(physical, mapped).trimmed();
        // A negative position means the default is the one text this value can have.
        value.column = column.isEmpty() ? -1 : cdsData.fieldIndex(column);
        value.defaultValue = list.physicalText(physical, preset).trimmed();
        if (value.column < 0 && value.defaultValue.isEmpty())
            continue;
        // The business object is fetched for the first value that needs it, so an empty mapping
        // costs no call. The shared pointer keeps it alive while fields points into it.
        if (!fields) {
            object = server.BizObjects().Find(businessObject);
            fields = &object->DataSets().Find(dataSet);
        }
        value.type = SaveValueCheck::typeOf(*fields, value.target);
        value.amount = payment && value.target.compare(QLatin1String("DocAmt"), Qt::CaseInsensitive) == 0;
        // Types without a check are dropped here rather than passed over again on each row.
        if (SaveValueCheck::checks(value.type))
            values.append(value);
    }
    return values;
}

void DocumentValueChecks::checkHeader(int physicalRow, DocumentRowCheck &check)
{
    checkValues(m_header, physicalRow, check);
}

void DocumentValueChecks::checkLine(int physicalRow, DocumentRowCheck &check)
{
    checkValues(m_lines, physicalRow, check);
}

void DocumentValueChecks::checkValues(QList<Value> &values, int physicalRow, DocumentRowCheck &check)
{
    // By reference, since refusalOf stores its answer in the value; a copy would forget it.
    for (Value &value : values) {
        QString text = value.column < 0 ? QString() : m_data.physicalText(physicalRow, value.column).trimmed();
        if (text.isEmpty())
            text = value.defaultValue;
        // The must-map marker is refused by a check of its own; an empty line value is not written.
        if (text.isEmpty() || DocumentFieldRules::isMustMapMarker(text))
            continue;
        const QString refusal = refusalOf(value, text);
        if (!refusal.isEmpty())
            check.fail(refusal);
    }
}

QString DocumentValueChecks::refusalOf(Value &value, const QString &text)
{
    // Just one text is remembered: the same date on 200 successive rows is checked once, while A,
    // B, A is checked three times.
    if (value.checked && text == value.lastText)
        return value.lastRefusal;
    QString refusal = SaveValueCheck::refusal(value.type, value.target, text);
    // The sign is looked at after the type has passed, so a value gives at most one message. The
    // margin lets rounding remains through: -0.004 passes, -0.01 is refused.
    if (refusal.isEmpty() && value.amount && text.toDouble() < -0.005)
        refusal = QStringLiteral("Negative Document Amount - ") + CutValue(text);
    value.checked = true;
    value.lastText = text;
    value.lastRefusal = refusal;
    return refusal;
}
