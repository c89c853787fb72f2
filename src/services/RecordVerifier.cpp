#include "RecordVerifier.h"

#include "SqlText.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"

using SqlText::QuotedStr;
using SqlText::RequireIdentifier;

namespace {

const QString kCondition = QStringLiteral("ACondition");
const QString kKeyFields = QStringLiteral("ABizObj;AKeyField;AKeyValue;ACondition");

// A cache defined before the condition joined the key is defined again: it only holds answers
// that can be asked for again.
MemTable &usableCache(const ServiceContext &context)
{
    MemTable &cache = context.verifyCache();
    if (!cache.active())
        throw AppError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (cache.fieldIndex(kCondition) < 0)
        DefineVerifyCache(cache);
    return cache;
}

} // namespace

void DefineVerifyCache(MemTable &cdsCData)
{
    cdsCData.clear();
    cdsCData.addField(QStringLiteral("ABizObj"), FieldType::String, 50);
    cdsCData.addField(QStringLiteral("AKeyField"), FieldType::String, 50);
    cdsCData.addField(QStringLiteral("AKeyValue"), FieldType::WideString, 200);
    cdsCData.addField(kCondition, FieldType::WideMemo);
    cdsCData.addField(QStringLiteral("Status"), FieldType::Boolean);
    cdsCData.addIndex(QStringLiteral("idxKey"), kKeyFields);
    cdsCData.setIndexName(QStringLiteral("idxKey"));
    cdsCData.createDataSet();
}

bool RecordVerifier::VerifyRecord(const QString &name, const QString &keyField, const QString &condition,
                                  const QVariant &keyValue)
{
    RequireIdentifier(name);
    RequireIdentifier(keyField);
    MemTable &cache = usableCache(m_context);
    const QString keyText = keyValue.toString();
    const QVariantList key{name, keyField, keyText, condition};
    const bool cached = !keyValue.isNull() && cache.locate(kKeyFields, key);
    if (cached && m_context.isClrData() != 1)
        return cache.fieldByName(QStringLiteral("Status")).asBoolean();

    if (keyValue.isNull())
        return false;
    const QString statement = condition.isEmpty()
        ? QStringLiteral("SELECT %1 FROM %2 WHERE %1=%3").arg(keyField, name, QuotedStr(keyText))
        : QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(keyField, name, condition);
    MemTable *resultTable = m_context.resultTable ? m_context.resultTable() : nullptr;
    const bool found = hasRows(statement, resultTable);
    if (found && !cached) {
        cache.append();
        cache.setValue(QStringLiteral("ABizObj"), name);
        cache.setValue(QStringLiteral("AKeyField"), keyField);
        cache.setValue(QStringLiteral("AKeyValue"), keyText);
        cache.setValue(kCondition, condition);
        cache.setValue(QStringLiteral("Status"), true);
        cache.post();
    }
    return found;
}

bool RecordVerifier::VerifyStock(const QString &itemCode, const QString &uom)
{
    return hasRows(QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE CODE=%1 AND UOM=%2")
                       .arg(QuotedStr(itemCode), QuotedStr(uom)));
}

bool RecordVerifier::VerifyGLAcc(const QString &code)
{
    return hasRows(QStringLiteral("SELECT A.Dockey, A.Parent, A.Code, A.Description, A.SpecialAccType FROM GL_ACC A  "
                                  "LEFT OUTER JOIN GL_ACC B ON (A.Dockey=B.Parent) WHERE A.Parent<>-1 AND B.Dockey IS NULL "
                                  "AND A.SpecialAccType NOT IN('DC', 'CC', 'DR', 'CR', 'BS', 'OS', 'CS') AND A.CODE=")
                   + QuotedStr(code));
}

bool RecordVerifier::hasRows(const QString &statement, MemTable *into)
{
    const QByteArray packet = m_context.bizApp().DBManager().Execute(statement);
    MemTable fresh;
    MemTable &rows = into ? *into : fresh;
    DataPacket::read(rows, packet);
    return !rows.isEmpty();
}
