#include "RecordVerifier.h"

#include "SetLookup.h"
#include "SqlText.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"

#include <QStringBuilder>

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
    // Asked as the table keeps the name, upper case, which is found without upper-casing it:
    // every verification of a row comes here.
    if (cache.fieldIndex(QStringLiteral("ACONDITION")) < 0)
        DefineVerifyCache(cache);
    return cache;
}

// A set of codes in one statement: Firebird takes up to 1,500 values in a list and 64 KB of text.
constexpr int kCodesPerStatement = 200;
constexpr qsizetype kStatementBytes = 32000;
constexpr qsizetype kLongestCodeBytes = 1000;

// The longest text a Kestrix column holds, in characters of its UTF8 character set (32,765 bytes);
// a statement's literal may hold twice as many.
constexpr qsizetype kLongestKeyChars = 8191;

qsizetype characters(const QString &text)
{
    return text.size() <= kLongestKeyChars ? text.size() : QStringView(text).toUcs4().size();
}

QString missingKey(const QString &name, const QString &keyField, const QString &code, const QString &condition = QString())
{
    // Built in one piece: it is made for every code of a set.
    return name % QChar(0x1F) % keyField % QChar(0x1F) % code % QChar(0x1F) % condition;
}

void addConfirmed(MemTable &cache, const QString &name, const QString &keyField, const QString &keyText,
                  const QString &condition)
{
    cache.append();
    cache.setValue(QStringLiteral("ABizObj"), name);
    cache.setValue(QStringLiteral("AKeyField"), keyField);
    cache.setValue(QStringLiteral("AKeyValue"), keyText);
    cache.setValue(kCondition, condition);
    cache.setValue(QStringLiteral("Status"), true);
    cache.post();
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
    requireIdentifiers(name, keyField);
    MemTable &cache = usableCache(m_context);
    if (keyValue.isNull())
        return false;
    const QString keyText = keyValue.toString();
    const bool remembers = m_context.isClrData() != 1;
    // Asked before the cache, which it saves a search: a missing key is in no row of the cache
    // (only keys the cache lacks are marked missing, and a key found later is unmarked).
    if (remembers && m_missing.contains(missingKey(name, keyField, keyText, condition)))
        return false;
    const bool cached = cache.locate(kKeyFields, QVariantList {name, keyField, keyText, condition});
    if (cached && remembers)
        return cache.fieldByName(QStringLiteral("Status")).asBoolean();
    // A code longer than any key Kestrix holds is in no table, and as a literal Firebird would
    // refuse the whole statement; one that is only long by its trailing blanks is asked without
    // them, which Firebird takes as the same code.
    QString literal = QuotedStr(keyText);
    if (condition.isEmpty() && characters(keyText) > kLongestKeyChars) {
        const QString significant = SetLookup::withoutTrailingBlanks(keyText);
        if (characters(significant) > kLongestKeyChars)
            return false;
        literal = QuotedStr(significant);
    }
    const QString statement = condition.isEmpty()
        ? QStringLiteral("SELECT %1 FROM %2 WHERE %1=%3").arg(keyField, name, literal)
        : QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(keyField, name, condition);
    MemTable *resultTable = m_context.resultTable ? m_context.resultTable() : nullptr;
    const bool found = hasRows(statement, resultTable);
    if (found && !cached)
        addConfirmed(cache, name, keyField, keyText, condition);
    return found;
}

void RecordVerifier::PrefetchRecords(const QString &name, const QString &keyField, const QStringList &codes)
{
    if (m_context.isClrData() == 1 || !SqlText::IsPlainIdentifier(name) || !SqlText::IsPlainIdentifier(keyField))
        return;
    if (!m_context.verifyCache().active())
        return;
    MemTable &cache = usableCache(m_context);
    // A cache without rows holds none of the codes: they are not searched for one by one.
    const bool cacheEmpty = cache.recordCount() == 0;
    QSet<QString> seen;
    QStringList chunk;
    qsizetype chunkBytes = 0;
    for (const QString &code : codes) {
        if (seen.contains(code))
            continue;
        seen.insert(code);
        const qsizetype bytes = SetLookup::literalBytes(code) + 2;
        if (bytes > kLongestCodeBytes || m_missing.contains(missingKey(name, keyField, code)))
            continue;
        if (!cacheEmpty && cache.locate(kKeyFields, QVariantList{name, keyField, code, QString()}))
            continue;
        if (chunk.size() == kCodesPerStatement || chunkBytes + bytes > kStatementBytes) {
            if (!prefetchChunk(cache, name, keyField, chunk))
                return;
            SetLookup::betweenSets();
            chunk.clear();
            chunkBytes = 0;
        }
        chunk << code;
        chunkBytes += bytes;
    }
    if (!chunk.isEmpty())
        prefetchChunk(cache, name, keyField, chunk);
}

void RecordVerifier::PrefetchAnswer(const QString &name, const QString &keyField, const QString &condition,
                                    const QString &keyValue, bool found)
{
    if (m_context.isClrData() == 1 || !m_context.verifyCache().active())
        return;
    MemTable &cache = usableCache(m_context);
    // VerifyRecord asks the missing keys first: a key the cache holds is never marked missing.
    const bool cached = cache.locate(kKeyFields, QVariantList {name, keyField, keyValue, condition});
    if (found) {
        m_missing.remove(missingKey(name, keyField, keyValue, condition));
        if (!cached)
            addConfirmed(cache, name, keyField, keyValue, condition);
    } else if (!cached) {
        m_missing.insert(missingKey(name, keyField, keyValue, condition));
    }
}

void RecordVerifier::requireIdentifiers(const QString &name, const QString &keyField)
{
    // The rows of a verification ask of the same table again and again.
    if (name == m_plainName && keyField == m_plainKeyField && !m_plainName.isEmpty())
        return;
    RequireIdentifier(name);
    RequireIdentifier(keyField);
    m_plainName = name;
    m_plainKeyField = keyField;
}

bool RecordVerifier::prefetchChunk(MemTable &cache, const QString &name, const QString &keyField, const QStringList &codes)
{
    MemTable rows;
    try {
        const QByteArray packet = m_context.bizApp().DBManager().Execute(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)").arg(keyField, name, SqlText::QuotedList(codes)));
        DataPacket::read(rows, packet);
    } catch (const AppError &) {
        // The rows ask one by one and meet the error where they always did.
        return false;
    }
    if (rows.fieldCount() < 1)
        return false;
    // A number key compares with a code after a conversion, so only a code written as Kestrix
    // gives the number back is answered here; decimals and dates are left to the rows whole.
    const ValueKind kind = valueKindOf(rows.fieldDef(0).type);
    if (kind != ValueKind::Text && kind != ValueKind::Integer)
        return true;
    const bool textKey = kind == ValueKind::Text;
    QSet<QString> held;
    QSet<QString> heldLoosely;
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QString value = rows.cellText(row, 0);
        held.insert(value);
        heldLoosely.insert(SetLookup::looseForm(value));
    }
    for (const QString &code : codes) {
        if (held.contains(code))
            addConfirmed(cache, name, keyField, code, QString());
        else if (textKey && !heldLoosely.contains(SetLookup::looseForm(code)))
            m_missing.insert(missingKey(name, keyField, code));
    }
    return true;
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
