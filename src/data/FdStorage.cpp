/*
 * Saves a MemTable as an XML storage document and reads such a document back. Writing puts one
 * table inside the FDBS, Manager and TableList elements, columns first and then rows; detail
 * tables repeat the same two lists inside their column and their row. Reading walks down the same
 * path, needs the columns before the rows because they give each value its type, and fills a
 * separate table that is swapped in at the very end. Errors go through in.fail, and the code after
 * such a call relies on it not returning.
 */
#include "FdStorage.h"

#include "CellValue.h"
#include "RowStore.h"
#include "TableFile.h"
#include "XmlIn.h"
#include "XmlOut.h"

#include <QHash>
#include <QLocale>

#include <functional>

namespace FdStorage {

namespace {

const QString What = QStringLiteral("storage document");
// Written to the root element; read() does not compare it.
const char *const StorageVersion = "16";

// DataType names of the storage format; SourceDataType carries our own type number, so that
// types sharing a name (Graphic and Blob, FixedChar and String) come back as they were.
struct TypeName
{
    FieldType type;
    const char *name;
};

// Both look-ups take the first match, so order matters: "AnsiString" reads as String and "Int32"
// as Integer because those entries stand before FixedChar and AutoInc. The entries under "read
// only" are not written, since each of their types has an earlier entry; a further spelling for
// reading belongs there too.
const TypeName typeNames[] = {
    {FieldType::String, "AnsiString"},     {FieldType::FixedChar, "AnsiString"},
    {FieldType::WideString, "WideString"}, {FieldType::FixedWideChar, "WideString"},
    {FieldType::SmallInt, "Int16"},        {FieldType::Integer, "Int32"},
    {FieldType::AutoInc, "Int32"},         {FieldType::Word, "UInt16"},
    {FieldType::LargeInt, "Int64"},        {FieldType::Float, "Double"},
    {FieldType::Currency, "Currency"},     {FieldType::BCD, "BCD"},
    {FieldType::FMTBcd, "FmtBCD"},         {FieldType::Boolean, "Boolean"},
    {FieldType::Date, "Date"},             {FieldType::Time, "Time"},
    {FieldType::DateTime, "DateTime"},     {FieldType::TimeStamp, "DateTimeStamp"},
    {FieldType::Memo, "Memo"},             {FieldType::WideMemo, "WideMemo"},
    {FieldType::FmtMemo, "Memo"},          {FieldType::Blob, "Blob"},
    {FieldType::Graphic, "Blob"},          {FieldType::Bytes, "ByteString"},
    {FieldType::VarBytes, "ByteString"},   {FieldType::DataSet, "RowSetRef"},
    // read only
    {FieldType::SmallInt, "SByte"},        {FieldType::Word, "Byte"},
    {FieldType::LargeInt, "UInt32"},       {FieldType::LargeInt, "UInt64"},
    {FieldType::Float, "Single"},          {FieldType::Float, "Extended"},
    {FieldType::DateTime, "TimeStamp"},    {FieldType::Blob, "HBlob"},
    {FieldType::Memo, "HMemo"},            {FieldType::WideMemo, "WideHMemo"},
};

const char *typeName(FieldType type)
{
    for (const TypeName &t : typeNames) {
        if (t.type == type)
            return t.name;
    }
    // A type without an entry is written as text, so callers get a usable name and no null.
    return "WideString";
}

// Guards the cast of a number from the document to FieldType: a number outside the table makes
// readColumns fall back to the type's name.
bool knownType(int number)
{
    for (const TypeName &t : typeNames) {
        if (int(t.type) == number)
            return true;
    }
    return false;
}

// Ignores letter case; a missing or unlisted name gives Unknown, which readColumns turns into an
// error.
FieldType typeFromName(QStringView name)
{
    for (const TypeName &t : typeNames) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    }
    return FieldType::Unknown;
}

// --- Writing ------------------------------------------------------------------------------------

void writeColumns(XmlOut &out, const std::vector<FieldDef> &defs)
{
    out.start("ColumnList");
    for (const FieldDef &def : defs) {
        out.start("Column");
        out.attribute("Name", def.name);
        out.attributeRaw("SourceDataType", QByteArray::number(int(def.type)));
        out.attributeRaw("DataType", typeName(def.type));
        // A size of 0 is left out, and readColumns then leaves the definition's default in place.
        if (def.size > 0)
            out.attributeRaw("Size", QByteArray::number(def.size));
        // FixedLen and AutoInc repeat what SourceDataType already says. They matter to a reader
        // that goes by DataType, where FixedChar and String share a name.
        if (def.type == FieldType::FixedChar || def.type == FieldType::FixedWideChar)
            out.attributeRaw("FixedLen", "True");
        if (def.type == FieldType::AutoInc)
            out.attributeRaw("AutoInc", "True");
        out.attributeRaw("AllowNull", def.required ? "False" : "True");
        if (def.readOnly)
            out.attributeRaw("ReadOnly", "True");
        // The detail's columns go inside the Column element, to any depth; readColumns looks for
        // them there.
        if (def.type == FieldType::DataSet)
            writeColumns(out, def.nested);
        out.end();
    }
    out.end();
}

// columnName is empty for the outermost table. For a detail it is the name of the field that holds
// it, by which readRows finds the column again. RowID counts from 0 within each list.
void writeRows(XmlOut &out, const MemTable &table, const QString &columnName)
{
    out.start("RowList");
    if (!columnName.isEmpty())
        out.attribute("Column", columnName);
    const std::vector<FieldDef> &defs = table.fieldDefs();
    // Field names may hold characters that an attribute name cannot, so they are encoded, once per
    // table and not once per row. The list shares its index with defs.
    std::vector<QByteArray> names;
    for (const FieldDef &def : defs)
        names.push_back(XmlName::encode(def.name));
    for (int r = 0; r < table.physicalCount(); ++r) {
        out.start("Row");
        out.attributeRaw("RowID", QByteArray::number(r));
        out.start("Original");
        for (size_t f = 0; f < defs.size(); ++f) {
            const FieldDef &def = defs[f];
            if (def.type == FieldType::DataSet)
                continue;
            const QVariant v = table.physicalValue(r, int(f));
            // Null is shown by leaving the attribute out, which keeps it apart from an empty text,
            // written as an attribute with an empty value.
            if (!v.isValid())
                continue;
            switch (valueKindOf(def.type)) {
            case ValueKind::Text:
                out.attribute(names[f], v.toString());
                break;
            case ValueKind::Bytes:
                // Base64 is plain ASCII, so the Latin-1 conversion loses nothing, and bytes that
                // XML cannot hold get through.
                out.attribute(names[f], QString::fromLatin1(v.toByteArray().toBase64()));
                break;
            case ValueKind::Integer:
                out.attribute(names[f], QString::number(v.toLongLong()));
                break;
            case ValueKind::Float:
                // The shortest form that still reads back as the same double: 0.1 is written
                // "0.1", with no rounding to a fixed number of digits.
                out.attribute(names[f], QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
                break;
            case ValueKind::Boolean:
                out.attribute(names[f], v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            case ValueKind::Date:
                out.attribute(names[f], v.toDate().toString(Qt::ISODate));
                break;
            case ValueKind::Time:
                // Milliseconds are part of the text, so they survive a save and a load.
                out.attribute(names[f], v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
                break;
            case ValueKind::DateTime:
                out.attribute(names[f], v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                break;
            case ValueKind::Nested:
                break;
            }
        }
        out.end();
        // Details are child elements, so they follow once the Original element with its attributes
        // is closed.
        for (size_t f = 0; f < defs.size(); ++f) {
            if (defs[f].type != FieldType::DataSet)
                continue;
            // A missing detail and one without rows are both left out, so after loading the row
            // has no nested table set for that field in either case.
            const MemTable *detail = table.nestedAt(r, int(f));
            if (detail && detail->physicalCount() > 0)
                writeRows(out, *detail, defs[f].name);
        }
        out.end();
    }
    out.end();
}

// --- Reading ------------------------------------------------------------------------------------

struct Columns
{
    std::vector<FieldDef> defs;
    QHash<QString, int> byUpperName;

    // Must run after defs is filled; until then find gives -1 for every name.
    void index()
    {
        for (size_t i = 0; i < defs.size(); ++i)
            byUpperName.insert(defs[i].name.toUpper(), int(i));
    }
    int find(QStringView name) const
    {
        // The name is tried as it stands and then decoded, so an encoded attribute name from
        // writeRows leads back to its field, and so does the plain name in a RowList's Column.
        // Letter case is ignored both times.
        const int i = byUpperName.value(name.toString().toUpper(), -1);
        return i >= 0 ? i : byUpperName.value(XmlName::decode(name).toUpper(), -1);
    }
};

// "1" does not count as true here. A missing attribute is false, which is why AllowNull needs its
// own test for presence.
bool isTrue(QStringView v)
{
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Expects the reader on a ColumnList element and returns once its children are used up. Each child
// has to be read or skipped to its end tag, or the next nextChild() would step into it and not on
// to its sibling.
std::vector<FieldDef> readColumns(XmlIn &in)
{
    QXmlStreamReader &r = in.reader();
    std::vector<FieldDef> defs;
    while (in.nextChild()) {
        if (r.name() != QLatin1String("Column")) {
            r.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = r.attributes();
        FieldDef def;
        def.name = a.value(QLatin1String("Name")).toString();
        if (def.name.isEmpty())
            in.fail(QStringLiteral("a Column has no Name"));
        bool ok = false;
        // The number wins over the name because it is exact; the name decides when the number is
        // missing, unreadable or not in the table.
        const int number = a.value(QLatin1String("SourceDataType")).toInt(&ok);
        if (ok && knownType(number)) {
            def.type = FieldType(number);
        } else {
            def.type = typeFromName(a.value(QLatin1String("DataType")));
            if (def.type == FieldType::Unknown)
                in.fail(QStringLiteral("column '%1' has the unknown type '%2'")
                            .arg(def.name, a.value(QLatin1String("DataType")).toString()));
            // The flags refine a type found by name: "Int32" with AutoInc becomes AutoInc,
            // "AnsiString" with FixedLen becomes FixedChar and "WideString" becomes FixedWideChar.
            // With a known number they are not looked at.
            if (isTrue(a.value(QLatin1String("AutoInc"))))
                def.type = FieldType::AutoInc;
            else if (isTrue(a.value(QLatin1String("FixedLen"))))
                def.type = def.type == FieldType::WideString ? FieldType::FixedWideChar : FieldType::FixedChar;
        }
        const QStringView size = a.value(QLatin1String("Size"));
        if (!size.isEmpty()) {
            def.size = size.toInt(&ok);
            if (!ok || def.size < 0)
                in.fail(QStringLiteral("column '%1' has the bad size '%2'").arg(def.name, size.toString()));
        }
        // Without AllowNull the column is optional. If it is there, anything but "True" makes the
        // column required.
        def.required = a.hasAttribute(QLatin1String("AllowNull")) && !isTrue(a.value(QLatin1String("AllowNull")));
        def.readOnly = isTrue(a.value(QLatin1String("ReadOnly")));
        // Runs for plain columns too, since it brings the reader to the end of this Column.
        while (in.nextChild()) {
            if (def.type == FieldType::DataSet && r.name() == QLatin1String("ColumnList"))
                def.nested = readColumns(in);
            else
                r.skipCurrentElement();
        }
        // Names that differ just in letter case count as duplicates, because Columns::find could
        // not tell them apart.
        for (const FieldDef &other : defs) {
            if (other.name.compare(def.name, Qt::CaseInsensitive) == 0)
                in.fail(QStringLiteral("column '%1' is defined twice").arg(def.name));
        }
        defs.push_back(def);
    }
    return defs;
}

// *ok tells whether the text is a value of the kind; the result is to be used just when it is
// true. An empty text is good for Text and for Bytes, where it decodes to no bytes, but not for
// numbers or dates.
QVariant parseValue(ValueKind kind, QStringView v, bool *ok)
{
    *ok = true;
    switch (kind) {
    case ValueKind::Text:
        return v.toString();
    case ValueKind::Bytes: {
        const auto decoded = QByteArray::fromBase64Encoding(v.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *ok = bool(decoded);
        return *ok ? QVariant(*decoded) : QVariant();
    }
    case ValueKind::Integer: {
        const qlonglong n = v.toLongLong(ok);
        return *ok ? QVariant(n) : QVariant();
    }
    case ValueKind::Float: {
        const double n = QLocale::c().toDouble(v, ok);
        return *ok ? QVariant(n) : QVariant();
    }
    case ValueKind::Boolean: {
        const bool b = CellValue::parseBoolean(v, ok);
        return *ok ? QVariant(b) : QVariant();
    }
    case ValueKind::Date: {
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        *ok = d.isValid();
        return d;
    }
    case ValueKind::Time: {
        // The form with milliseconds, which writeRows uses, is tried first; "10:15:00" is taken by
        // the second try.
        QTime t = QTime::fromString(v.toString(), QStringLiteral("HH:mm:ss.zzz"));
        if (!t.isValid())
            t = QTime::fromString(v.toString(), QStringLiteral("HH:mm:ss"));
        *ok = t.isValid();
        return t;
    }
    case ValueKind::DateTime: {
        const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        *ok = dt.isValid();
        // Rebuilt from its date and time so that an offset in the text is dropped without shifting
        // the clock: "2024-01-31T10:15:00+02:00" stays 10:15:00.
        return QDateTime(dt.date(), dt.time());
    }
    // Not reached from readRows, which refuses an attribute naming a DataSet column before it
    // parses the value.
    case ValueKind::Nested:
        return {};
    }
    return {};
}

// Expects the reader on a RowList whose columns are already set on the table, and appends its
// rows. Calls itself for the lists of detail rows; finishLoad is left to the caller.
void readRows(XmlIn &in, const std::vector<FieldDef> &defs, MemTable &table)
{
    QXmlStreamReader &r = in.reader();
    Columns cols;
    cols.defs = defs;
    cols.index();
    RowStore &rows = table.rowStore();
    RowStore::Builder b(rows);
    // Owns the row's detail tables while the builder holds plain pointers to them, so an error in
    // the middle of a row still frees them.
    std::vector<std::pair<int, std::unique_ptr<MemTable>>> details;
    int rowNo = 0;
    while (in.nextChild()) {
        if (r.name() != QLatin1String("Row")) {
            r.skipCurrentElement();
            continue;
        }
        // Counts from 1 and includes deleted rows, so the number in an error message is the row's
        // place in its list.
        ++rowNo;
        b.reset();
        // Also frees the details of a deleted row before, which were not handed over. It follows
        // b.reset(), so that the builder is cleared of them first.
        details.clear();
        // Taken now, as the next nextChild() moves the reader off the Row element. A deleted row
        // is still read in full, so a bad value in it is an error as well.
        const bool deleted = r.attributes().value(QLatin1String("RowState")).compare(QLatin1String("Deleted"), Qt::CaseInsensitive) == 0;
        bool haveCurrent = false;
        while (in.nextChild()) {
            const QStringView name = r.name();
            const bool current = name == QLatin1String("Current");
            // Once a Current has been seen, an Original fails this test and is skipped below, so
            // the current values win in whichever order the two stand.
            if ((current || name == QLatin1String("Original")) && !(haveCurrent && !current)) {
                // With Original A=1 B=2 followed by Current A=5, the row ends with A=5 and B Null,
                // because Current is a full set of values and not a list of changes. The reset
                // takes away the details as well, so those read so far are put back.
                if (current && !haveCurrent) {
                    b.reset(); // the current values replace the original ones
                    for (auto &[field, detail] : details)
                        b.setNested(field, detail.get());
                }
                haveCurrent = haveCurrent || current;
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    const int f = cols.find(a.name());
                    // An attribute without a column stops the load, so its data is not dropped
                    // silently. Detail rows come as elements, so an attribute naming a DataSet
                    // column is refused too.
                    if (f < 0 || defs[size_t(f)].type == FieldType::DataSet)
                        in.fail(QStringLiteral("a row has the attribute '%1', which names no column").arg(a.name().toString()));
                    bool ok = false;
                    const QVariant v = parseValue(valueKindOf(defs[size_t(f)].type), a.value(), &ok);
                    // The value is cut to 40 characters to keep the message short. Passing it and
                    // the column name in one arg() call means that a "%3" within the value is not
                    // taken for a placeholder.
                    if (!ok)
                        in.fail(QStringLiteral("row %1 has the bad value '%2' for column '%3'")
                                    .arg(rowNo)
                                    .arg(a.value().left(40).toString(), defs[size_t(f)].name));
                    b.setVariant(f, v);
                }
                r.skipCurrentElement();
            } else if (name == QLatin1String("RowList")) {
                const QString column = r.attributes().value(QLatin1String("Column")).toString();
                const int f = cols.find(column);
                if (f < 0 || defs[size_t(f)].type != FieldType::DataSet)
                    in.fail(QStringLiteral("a row holds rows of '%1', which names no nested column").arg(column));
                // The detail is filled and its load completed before the builder gets it; the list
                // then keeps it alive until the row is appended.
                auto detail = std::make_unique<MemTable>(defs[size_t(f)].name);
                detail->setFieldDefs(defs[size_t(f)].nested);
                readRows(in, defs[size_t(f)].nested, *detail);
                detail->finishLoad();
                b.setNested(f, detail.get());
                details.emplace_back(f, std::move(detail));
            } else {
                r.skipCurrentElement();
            }
        }
        if (deleted)
            continue;
        // The append comes before the releases, so if it throws, the details are still owned here.
        rows.append(b);
        for (auto &detail : details)
            (void)detail.second.release(); // the row owns them now
    }
}

} // namespace

QByteArray write(const MemTable &table)
{
    XmlOut out(true);
    out.declaration("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out.start("FDBS");
    out.attributeRaw("Version", StorageVersion);
    out.start("Manager");
    out.start("TableList");
    out.start("Table");
    // A table without a name is written as "Table"; the name is not read back.
    out.attribute("Name", table.name().isEmpty() ? QStringLiteral("Table") : table.name());
    // Left out at 1 or below; read() then passes 0 to finishLoad.
    if (table.nextAutoIncValue() > 1)
        out.attributeRaw("AutoIncValue", QByteArray::number(table.nextAutoIncValue()));
    writeColumns(out, table.fieldDefs());
    writeRows(out, table, QString());
    // Closes Table, TableList, Manager and FDBS, one end for each start above.
    out.end();
    out.end();
    out.end();
    out.end();
    return out.take();
}

void read(MemTable &table, const QByteArray &xml)
{
    XmlIn in(xml, What);
    QXmlStreamReader &r = in.reader();
    in.openRoot(QLatin1StringView("FDBS"));

    // Everything is read into this table under the caller's name. An error on the way leaves the
    // caller's table as it was.
    MemTable fresh(table.name());
    bool haveTable = false;
    qint64 autoInc = 0;
    // FDBS > Manager > TableList > Table: the first table is the one we hold.
    std::function<void(int)> walk = [&](int depth) {
        while (in.nextChild()) {
            const QStringView name = r.name();
            // Depth 0 looks for Manager, 1 for TableList and 2 for Table; any other element is
            // skipped with all it holds. The std::function is there because the lambda has to call
            // itself.
            if (depth < 2 && (name == QLatin1String(depth == 0 ? "Manager" : "TableList"))) {
                walk(depth + 1);
            } else if (depth == 2 && name == QLatin1String("Table") && !haveTable) {
                // Set at once, so that a second Table falls through to the skip.
                haveTable = true;
                // A missing or unreadable number gives 0.
                autoInc = r.attributes().value(QLatin1String("AutoIncValue")).toLongLong();
                std::vector<FieldDef> defs;
                bool haveColumns = false;
                while (in.nextChild()) {
                    if (r.name() == QLatin1String("ColumnList")) {
                        defs = readColumns(in);
                        if (defs.empty())
                            in.fail(QStringLiteral("it defines no columns"));
                        // The definitions have to be in place before readRows makes a row builder
                        // on this table's store.
                        fresh.setFieldDefs(defs);
                        haveColumns = true;
                    } else if (r.name() == QLatin1String("RowList")) {
                        if (!haveColumns)
                            in.fail(QStringLiteral("its rows come before its columns"));
                        readRows(in, defs, fresh);
                    } else {
                        r.skipCurrentElement();
                    }
                }
                // Catches a Table without a ColumnList, even one without rows. Columns without a
                // RowList are accepted and give an empty table.
                if (!haveColumns)
                    in.fail(QStringLiteral("it defines no columns"));
            } else {
                r.skipCurrentElement();
            }
        }
    };
    walk(0);
    // Reads on past the root's end, so that broken XML there is reported by checkError before the
    // caller's table is touched.
    while (in.next()) {
    }
    in.checkError();
    if (!haveTable)
        in.fail(QStringLiteral("it holds no table"));
    // The load is completed first and the swap comes last, after everything that can refuse the
    // document.
    fresh.finishLoad(autoInc);
    table.swapContents(fresh);
}

void saveToFile(const MemTable &table, const QString &path)
{
    // The whole document is built in memory before the file is touched, so an error in write()
    // leaves the file alone.
    TableFile::save(path, write(table));
}

void loadFromFile(MemTable &table, const QString &path)
{
    // If loading or parsing fails, the swap in read() is not reached and the table keeps its
    // contents.
    read(table, TableFile::load(path));
}

} // namespace FdStorage
