/*
 * Reads a JSON description of tables, columns, business objects, key generators and references
 * into hashes, then answers lookups by name from them. The constructor does the parsing and throws
 * on malformed JSON or an unknown column type; the lookup methods only read. Tables come first,
 * each indexed once its columns are complete, and the per-column reference lists come last because
 * they are worked out from the tables and both reference maps. Pointers handed out refer to
 * objects the catalog owns, so they must not outlive it.
 */
#include "Catalog.h"

#include "AppError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Storing and looking up both go through this one form; a key inserted without it would be found
// only if it happened to be in upper case already.
QString keyOf(const QString &name)
{
    return name.toUpper();
}

// A missing or non-object value gives an empty column, which stands for no filter.
ColumnFilter filterFrom(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    return {o.value(QLatin1String("column")).toString(), o.value(QLatin1String("value")).toString()};
}

// A missing value or one that is not an array gives an empty list, and an item that is not a
// string becomes an empty string.
QStringList stringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        list << item.toString();
    return list;
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1").arg(path));
    return file.readAll();
}

} // namespace

// Tries the spelling as given first, which needs no folding, and falls back to the case-folded
// map. Both maps are filled by indexColumns(), so before that call every name is reported absent.
int TableDef::columnIndex(const QString &name) const
{
    const auto exact = m_byName.constFind(name);
    if (exact != m_byName.constEnd())
        return *exact;
    // The rules ask after columns a table may lack by the same few names at every Save: a short
    // ASCII name, whose folding is its lower case, is folded here rather than into a new string.
    constexpr qsizetype room = 64;
    // Longer names, and those where the loop meets a non-ASCII character, take the general folding
    // at the end; there a plain lower-casing would not be enough.
    if (name.size() <= room) {
        char16_t folded[room];
        bool ascii = true;
        for (qsizetype i = 0; i < name.size() && ascii; ++i) {
            const char16_t c = name.at(i).unicode();
            ascii = c < 0x80;
            folded[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        // fromRawData wraps the stack buffer without copying it, which is sound because the key is
        // needed only during this lookup. "DocNo" becomes "docno" here.
        if (ascii)
            return m_byFolded.value(QString::fromRawData(reinterpret_cast<const QChar *>(folded), name.size()), -1);
    }
    return m_byFolded.value(name.toCaseFolded(), -1);
}

// Stores positions in the columns vector, so it has to run again if columns are added, removed or
// reordered.
void TableDef::indexColumns()
{
    m_byName.clear();
    m_byFolded.clear();
    // The first of two columns that differ only in case is the one a lookup finds.
    for (size_t i = 0; i < columns.size(); ++i) {
        m_byName.insert(columns[i].name, int(i));
        const QString folded = columns[i].name.toCaseFolded();
        if (!m_byFolded.contains(folded))
            m_byFolded.insert(folded, int(i));
    }
    // Makes the exact map agree with the folded one. With "Code" at 0 and "CODE" at 3, the loop
    // above stored 3 for "CODE"; this pass turns it into 0, so both spellings give the same
    // column.
    for (auto it = m_byName.begin(); it != m_byName.end(); ++it)
        *it = m_byFolded.value(it.key().toCaseFolded());
}

// The pointer leads into the columns vector and goes stale when that vector grows.
const ColumnDef *TableDef::column(const QString &name) const
{
    const int index = columnIndex(name);
    return index < 0 ? nullptr : &columns[size_t(index)];
}

const DataSetDef *BizObjectDef::dataSet(const QString &name) const
{
    for (const DataSetDef &def : dataSets) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// Built on the first call and shared from then on. If reading or parsing throws, the static stays
// uninitialised and the next call tries again.
const Catalog &Catalog::builtIn()
{
    static const Catalog catalog(readResource(QStringLiteral(":/kestrix/catalog.json")));
    return catalog;
}

QString Catalog::builtInSchema()
{
    return QString::fromUtf8(readResource(QStringLiteral(":/kestrix/schema.sql")));
}

// Splits a type such as NUMERIC(18,2) into base NUMERIC, size 18 and scale 2; VARCHAR(40) gets
// size 40 and scale 0, as an absent capture converts to 0. Types without a bracketed size, DOUBLE
// PRECISION among them, do not match the pattern and are compared whole, with size and scale left
// at 0.
ColumnDef Catalog::parseColumn(const QString &name, const QString &sqlType)
{
    static const QRegularExpression sized(QStringLiteral("^(\\w+)\\((\\d+)(?:,(\\d+))?\\)$"));
    ColumnDef column;
    column.name = name;
    column.sqlType = sqlType;
    const QString upper = sqlType.toUpper();
    const QRegularExpressionMatch m = sized.match(upper);
    const QString base = m.hasMatch() ? m.captured(1) : upper;
    if (m.hasMatch()) {
        column.size = m.captured(2).toInt();
        column.scale = m.captured(3).toInt();
    }
    // The order matters for blobs: text blobs are tested before the general BLOB prefix, which
    // would match them too.
    if (base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR"))
        column.type = FieldType::String;
    else if (base == QLatin1String("INTEGER"))
        column.type = FieldType::Integer;
    else if (base == QLatin1String("SMALLINT"))
        column.type = FieldType::SmallInt;
    else if (base == QLatin1String("BIGINT"))
        column.type = FieldType::LargeInt;
    else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL"))
        column.type = FieldType::FMTBcd;
    else if (base == QLatin1String("DOUBLE PRECISION") || base == QLatin1String("FLOAT"))
        column.type = FieldType::Float;
    else if (base == QLatin1String("DATE"))
        column.type = FieldType::Date;
    else if (base == QLatin1String("TIME"))
        column.type = FieldType::Time;
    else if (base == QLatin1String("TIMESTAMP"))
        column.type = FieldType::DateTime;
    else if (upper.startsWith(QLatin1String("BLOB SUB_TYPE TEXT")))
        column.type = FieldType::Memo;
    else if (base.startsWith(QLatin1String("BLOB")))
        column.type = FieldType::Blob;
    else
        throw AppError(QStringLiteral("Unknown column type %1 of %2").arg(sqlType, name));
    return column;
}

// A parse error leaves an empty root object, so checking the error before anything is read keeps a
// broken catalog from passing as an empty one.
Catalog::Catalog(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("Catalog: %1").arg(error.errorString()));

    const QJsonObject tables = root.value(QLatin1String("tables")).toObject();
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        auto table = std::make_shared<TableDef>();
        table->name = it.key();
        const QJsonObject t = it.value().toObject();
        const QJsonArray columns = t.value(QLatin1String("columns")).toArray();
        for (const QJsonValue &c : columns) {
            const QJsonArray pair = c.toArray();
            table->columns.push_back(parseColumn(pair.at(0).toString(), pair.at(1).toString()));
        }
        table->pk = stringList(t.value(QLatin1String("pk")));
        table->unique = stringList(t.value(QLatin1String("unique")));
        // Must follow the column loop, since the index covers just the columns present at this
        // moment.
        table->indexColumns();
        m_tables.insert(keyOf(table->name), table);
    }

    const QJsonObject bizObjects = root.value(QLatin1String("bizobjects")).toObject();
    for (auto it = bizObjects.begin(); it != bizObjects.end(); ++it) {
        const QJsonObject b = it.value().toObject();
        auto biz = std::make_shared<BizObjectDef>();
        biz->name = it.key();
        biz->mainTable = b.value(QLatin1String("main")).toString();
        biz->keyColumn = b.value(QLatin1String("key")).toString();
        biz->codeColumn = b.value(QLatin1String("code")).toString();
        biz->params = stringList(b.value(QLatin1String("params")));
        biz->mirror = b.value(QLatin1String("mirror")).toString();
        biz->filter = filterFrom(b.value(QLatin1String("filter")));
        const QJsonArray dataSets = b.value(QLatin1String("datasets")).toArray();
        for (const QJsonValue &dsValue : dataSets) {
            const QJsonObject d = dsValue.toObject();
            DataSetDef ds;
            ds.name = d.value(QLatin1String("name")).toString();
            ds.table = d.value(QLatin1String("table")).toString();
            const QJsonObject link = d.value(QLatin1String("link")).toObject();
            ds.linkDetail = link.value(QLatin1String("detail")).toString();
            ds.linkMaster = link.value(QLatin1String("master")).toString();
            ds.parent = d.value(QLatin1String("parent")).toString();
            ds.nestedField = d.value(QLatin1String("nestedField")).toString();
            ds.filter = filterFrom(d.value(QLatin1String("filter")));
            ds.calcFields = stringList(d.value(QLatin1String("calcFields")));
            ds.isVirtual = d.value(QLatin1String("virtual")).toBool();
            ds.virtualFields = stringList(d.value(QLatin1String("fields")));
            biz->dataSets.push_back(ds);
        }
        m_bizObjects.insert(keyOf(biz->name), biz);
        // An alias shares the object of the main name instead of copying it, so both lookups
        // return the same pointer. A key inserted twice keeps the later object.
        const QStringList aliases = stringList(b.value(QLatin1String("aliases")));
        for (const QString &alias : aliases)
            m_bizObjects.insert(keyOf(alias), biz);
    }

    const QJsonObject keyGenerators = root.value(QLatin1String("keyGenerators")).toObject();
    for (auto it = keyGenerators.begin(); it != keyGenerators.end(); ++it)
        m_keyGenerators.insert(keyOf(it.key()), it.value().toString());

    const QJsonObject references = root.value(QLatin1String("references")).toObject();
    for (auto it = references.begin(); it != references.end(); ++it) {
        const QJsonArray target = it.value().toArray();
        m_references.insert(keyOf(it.key()), {target.at(0).toString(), target.at(1).toString()});
    }
    // A target with an empty table name is kept as an entry. In reference() it hides the general
    // rule for that column name, which is how one table can opt out of a reference that others
    // have.
    const QJsonObject tableReferences = root.value(QLatin1String("tableReferences")).toObject();
    for (auto it = tableReferences.begin(); it != tableReferences.end(); ++it) {
        const QJsonObject columns = it.value().toObject();
        for (auto c = columns.begin(); c != columns.end(); ++c) {
            const QJsonArray target = c.value().toArray();
            m_tableReferences.insert(keyOf(it.key() + QLatin1Char('.') + c.key()),
                                     {target.at(0).toString(), target.at(1).toString()});
        }
    }
    // Every Save asks for these per row and column.
    for (const std::shared_ptr<TableDef> &table : std::as_const(m_tables)) {
        // Keyed by the address of the table definition, which stays put because the hash holds
        // shared pointers, not the definitions themselves.
        std::vector<ReferenceDef> &refs = m_columnReferences[table.get()];
        std::vector<int> &referencing = m_referencingColumns[table.get()];
        for (const ColumnDef &column : table->columns) {
            const ReferenceDef *ref = reference(table->name, column.name);
            // One entry is pushed per column, even when there is no reference, so that an index
            // into this vector is also the column index.
            refs.push_back(ref ? *ref : ReferenceDef());
            // The column just handled is at refs.size() - 1. References back to the same table are
            // left out of this list but remain in refs.
            if (ref && !ref->table.isEmpty() && ref->table.compare(table->name, Qt::CaseInsensitive) != 0)
                referencing.push_back(int(refs.size()) - 1);
        }
    }
}

// Works by address, so table must be the object that table() returned; a copy of it gets the
// shared empty list.
const std::vector<ReferenceDef> &Catalog::columnReferences(const TableDef &table) const
{
    static const std::vector<ReferenceDef> none;
    auto it = m_columnReferences.constFind(&table);
    return it == m_columnReferences.constEnd() ? none : it.value();
}

const std::vector<int> &Catalog::referencingColumns(const TableDef &table) const
{
    static const std::vector<int> none;
    auto it = m_referencingColumns.constFind(&table);
    return it == m_referencingColumns.constEnd() ? none : it.value();
}

// An unknown name makes value() return an empty shared pointer, and so nullptr here.
const TableDef *Catalog::table(const QString &name) const
{
    return m_tables.value(keyOf(name)).get();
}

const BizObjectDef *Catalog::bizObject(const QString &name) const
{
    return m_bizObjects.value(keyOf(name)).get();
}

// A filter on DOCTYPE decides when there is one; otherwise the part after the last underscore
// counts, so SL_IV gives IV. A name without an underscore is returned whole.
QString BizObjectDef::docType() const
{
    if (filter.column.compare(QLatin1String("DOCTYPE"), Qt::CaseInsensitive) == 0)
        return filter.value;
    return mainTable.section(QLatin1Char('_'), -1);
}

// Walks the sorted names, so each object is looked at once however many aliases it has. An empty
// table name would match the objects that have no mirror.
std::vector<const BizObjectDef *> Catalog::summaryOwners(const QString &table) const
{
    std::vector<const BizObjectDef *> owners;
    for (const QString &name : bizObjectNames()) {
        const BizObjectDef *biz = bizObject(name);
        if (biz->mirror.compare(table, Qt::CaseInsensitive) == 0)
            owners.push_back(biz);
    }
    return owners;
}

// Returns at once on the first match whose main table has the prefix, and otherwise the first
// match in name order. If two objects of type DO had main tables PH_DO and SL_DO, the prefix SL_
// would choose the second even though the first was remembered.
const BizObjectDef *Catalog::documentOfType(const QString &docType, const QString &ledgerPrefix) const
{
    const BizObjectDef *found = nullptr;
    for (const QString &name : bizObjectNames()) {
        const BizObjectDef *biz = bizObject(name);
        if (biz->docType().compare(docType.trimmed(), Qt::CaseInsensitive) != 0 || !biz->dataSet(QStringLiteral("cdsDocDetail")))
            continue;
        if (biz->mainTable.startsWith(ledgerPrefix, Qt::CaseInsensitive))
            return biz;
        if (!found)
            found = biz;
    }
    return found;
}

// Aliases lead to objects whose name is already listed, so the contains() test drops them. Sorting
// is needed because a QHash has no dependable order, and the callers that take the first match
// rely on it.
QStringList Catalog::bizObjectNames() const
{
    QStringList names;
    for (const auto &biz : m_bizObjects) {
        if (!names.contains(biz->name))
            names << biz->name;
    }
    names.sort();
    return names;
}

// Tables without an entry of their own share the general generator.
QString Catalog::keyGenerator(const QString &table) const
{
    return m_keyGenerators.value(keyOf(table), QStringLiteral("GEN_KESTRIX_KEY"));
}

// The entry for this table and column wins over the one for the column name alone. The pointer
// leads into a hash that is not changed after construction.
const ReferenceDef *Catalog::reference(const QString &table, const QString &column) const
{
    auto specific = m_tableReferences.constFind(keyOf(table + QLatin1Char('.') + column));
    if (specific != m_tableReferences.constEnd())
        return &specific.value();
    auto general = m_references.constFind(keyOf(column));
    return general == m_references.constEnd() ? nullptr : &general.value();
}
