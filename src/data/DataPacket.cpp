/*
 * Writes a MemTable as an XML data packet and reads such a packet back. A packet is written as
 * head, rows and tail: write does this in one go, while PacketHead keeps a finished head from
 * which each RowWriter starts its own packet. Reading tries DataPacketQuick first and otherwise
 * walks the XML, where the fields have to come before the rows because the schema tells RowReader
 * what each attribute is. Both ways fill a fresh table and swap it in at the end, so an error
 * raised on the way leaves the caller's table as it was.
 */
#include "DataPacket.h"

#include "CellValue.h"
#include "DataPacketParts.h"
#include "DataPacketQuick.h"
#include "PacketTypes.h"
#include "RowStore.h"
#include "TableFile.h"
#include "XmlIn.h"
#include "XmlOut.h"

#include <QHash>
#include <QLocale>

#include <set>

namespace DataPacket {

namespace {

const QString What = QStringLiteral("data packet");

// --- Values as the packet writes them -----------------------------------------------------------

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Digits only, with the year padded to four places: 5 March 2024 becomes "20240305".
QByteArray dateText(const QDate &d)
{
    return QStringLiteral("%1%2%3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(twoDigits(d.month()), twoDigits(d.day())).toLatin1();
}

// The milliseconds follow the seconds with no separator and with three digits in each case:
// 9:05:07 and 30 ms becomes "09:05:07030".
QByteArray timeText(const QTime &t)
{
    return QStringLiteral("%1:%2:%3%4")
        .arg(twoDigits(t.hour()), twoDigits(t.minute()), twoDigits(t.second()))
        .arg(t.msec(), 3, 10, QLatin1Char('0'))
        .toLatin1();
}

// Adds one field to the start tag that is open in out. Because Null writes nothing, an empty
// string, which is written as an empty attribute, stays distinct from it.
void writeValue(XmlOut &out, const QByteArray &name, const FieldDef &def, const QVariant &v)
{
    if (!v.isValid())
        return; // Null is an absent attribute
    const char *n = name.constData();
    // Checked before the kind, since raw bytes may hold characters that XML does not allow; a
    // string value is turned into UTF-8 bytes first.
    if (PacketTypes::isBase64(def.type)) {
        const QByteArray bytes = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        out.attributeRaw(n, bytes.toBase64());
        return;
    }
    switch (valueKindOf(def.type)) {
    case ValueKind::Text:
        out.attribute(name, v.toString());
        break;
    case ValueKind::Integer:
        out.attributeRaw(n, QByteArray::number(v.toLongLong()));
        break;
    case ValueKind::Float:
        // The shortest form that reads back as the same double. The 15 digits of CellValue::toText
        // are meant for display and can lose the last bits.
        out.attributeRaw(n, QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        break;
    case ValueKind::Boolean:
        out.attributeRaw(n, v.toBool() ? "TRUE" : "FALSE");
        break;
    case ValueKind::Date:
        out.attributeRaw(n, dateText(v.toDate()));
        break;
    case ValueKind::Time:
        out.attributeRaw(n, timeText(v.toTime()));
        break;
    case ValueKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        out.attributeRaw(n, dateText(dt.date()) + 'T' + timeText(dt.time()));
        break;
    }
    case ValueKind::Bytes:
    case ValueKind::Nested:
        break;
    }
}

// Calls itself for a DataSet field, so the fields of a detail table stand inside the FIELD element
// of their parent, to any depth.
void writeFields(XmlOut &out, const std::vector<FieldDef> &defs)
{
    out.start("FIELDS");
    for (const FieldDef &def : defs) {
        const PacketTypes::Name type = PacketTypes::nameOf(def.type);
        out.start("FIELD");
        out.attribute("attrname", def.name);
        // fromRawData wraps the characters without copying them, so they have to stay in place
        // while the call runs.
        out.attributeRaw("fieldtype", QByteArray::fromRawData(type.fieldType.data(), type.fieldType.size()));
        if (def.required)
            out.attributeRaw("required", "true");
        if (def.readOnly)
            out.attributeRaw("readonly", "true");
        if (!type.subType.isEmpty())
            out.attributeRaw("SUBTYPE", QByteArray::fromRawData(type.subType.data(), type.subType.size()));
        if (def.size > 0 && def.type != FieldType::DataSet)
            out.attributeRaw("WIDTH", QByteArray::number(def.size));
        if (def.type == FieldType::DataSet) {
            writeFields(out, def.nested);
            out.start("PARAMS");
            out.end();
        }
        out.end();
    }
    out.end();
}

// Encodes the names once for a whole table instead of once per row. The result has the order of
// defs, so names[f] belongs to defs[f].
std::vector<QByteArray> attributeNames(const std::vector<FieldDef> &defs)
{
    std::vector<QByteArray> names;
    for (const FieldDef &def : defs)
        names.push_back(XmlName::encode(def.name));
    return names;
}

void writeRows(XmlOut &out, const MemTable &table, const QByteArray &rowName)
{
    const std::vector<FieldDef> &defs = table.fieldDefs();
    const std::vector<QByteArray> names = attributeNames(defs);
    for (int r = 0; r < table.physicalCount(); ++r) {
        out.start(rowName);
        for (size_t f = 0; f < defs.size(); ++f) {
            if (defs[f].type != FieldType::DataSet)
                writeValue(out, names[f], defs[f], table.physicalValue(r, int(f)));
        }
        // Nested fields need a second pass: XML attributes belong to the start tag, so they all
        // have to be written before the first child element.
        for (size_t f = 0; f < defs.size(); ++f) {
            if (defs[f].type != FieldType::DataSet)
                continue;
            const MemTable *detail = table.nestedAt(r, int(f));
            // A row without detail rows gets no element for the field, and on reading the field is
            // then not set for that row.
            if (!detail || detail->physicalCount() == 0)
                continue;
            out.start(names[f]);
            // A field "Lines" gives a Lines element holding ROWLines elements. The name is the
            // encoded one, which matches readRows, as that puts "ROW" before the element name it
            // finds.
            writeRows(out, *detail, "ROW" + names[f]);
            out.end();
        }
        out.end();
    }
}

// Looks at the given fields only and does not go into the fields of a nested table.
bool hasAutoInc(const std::vector<FieldDef> &defs)
{
    for (const FieldDef &def : defs) {
        if (def.type == FieldType::AutoInc)
            return true;
    }
    return false;
}

// --- Reading ------------------------------------------------------------------------------------

using DataPacketParts::Schema;
using DataPacketParts::duplicateOf;
using DataPacketParts::fieldFrom;

std::vector<FieldDef> readFields(XmlIn &in)
{
    std::vector<FieldDef> defs;
    QXmlStreamReader &r = in.reader();
    while (in.nextChild()) {
        if (r.name() != QLatin1String("FIELD")) {
            r.skipCurrentElement();
            continue;
        }
        // Taken before the loop over the children, because the reader holds the attributes of its
        // current element only.
        const QXmlStreamAttributes a = r.attributes();
        QString fault;
        FieldDef def = fieldFrom([&a](QLatin1StringView name) { return a.value(name); }, &fault);
        if (!fault.isEmpty())
            in.fail(fault);
        while (in.nextChild()) {
            if (def.type == FieldType::DataSet && r.name() == QLatin1String("FIELDS"))
                def.nested = readFields(in);
            else
                r.skipCurrentElement();
        }
        if (const QString twice = duplicateOf(defs, def); !twice.isEmpty())
            in.fail(twice);
        defs.push_back(def);
    }
    return defs;
}

// The change log and row states mark rows that are no longer current: the original of a
// modified row (state 1, or the second number of a log triple), a deleted row (state 2, or the
// first number of a triple of kind 2) and an unused slot (state 32).
std::set<int> supersededRows(QStringView changeLog)
{
    std::set<int> out;
    std::vector<int> numbers;
    for (const QStringView part : changeLog.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // The set is still empty at this point, as it is filled only after all the parts have been
        // read as numbers.
        if (!ok)
            return out; // a log we cannot read: keep every row
        numbers.push_back(n);
    }
    // Reads the log as triples of entry, original and kind. In "5 2 8 3 0 2" the first triple
    // drops row 2 and keeps row 5, since 8 has no bit 2; the second has no original and drops row
    // 3. One or two numbers left at the end are ignored.
    for (size_t i = 0; i + 2 < numbers.size(); i += 3) {
        const int entry = numbers[i], original = numbers[i + 1], kind = numbers[i + 2];
        if (original > 0)
            out.insert(original);
        if (kind & 2)
            out.insert(entry);
    }
    return out;
}

// Fills a table from its row elements and calls itself for the detail tables inside a row. All
// levels share one XmlIn, so each call has to use up its own element before the outer one goes on.
class RowReader
{
public:
    RowReader(XmlIn &in, std::set<int> dropped) : m_in(in), m_dropped(std::move(dropped)) {}

    void readRows(const Schema &schema, MemTable &table, const QString &rowName, bool topLevel)
    {
        QXmlStreamReader &r = m_in.reader();
        RowStore &rows = table.rowStore();
        RowStore::Builder b(rows);
        std::vector<std::unique_ptr<MemTable>> details;
        int rowNo = 0;
        while (m_in.nextChild()) {
            if (r.name() != rowName) {
                r.skipCurrentElement();
                continue;
            }
            ++rowNo;
            // One builder serves all the rows, so it is reset each time; otherwise a field whose
            // attribute is absent, meaning Null, could keep the value of the row before.
            b.reset();
            details.clear();
            int state = 0;
            const QXmlStreamAttributes attrs = r.attributes();
            // The field expected next. Attributes that follow the field order match by one
            // comparison, and the lookup is needed only after a gap: with fields A, B, C and B
            // absent, A matches at 0, then C is not B, so find returns 2 and expect becomes 3.
            int expect = 0;
            for (const QXmlStreamAttribute &a : attrs) {
                const QStringView name = a.name();
                int f = -1;
                if (expect < int(schema.defs.size()) && name == schema.defs[size_t(expect)].name)
                    f = expect;
                else if (name == QLatin1String("RowState")) {
                    // Text that is not a number gives 0, so such a row is kept.
                    state = a.value().toInt();
                    continue;
                } else
                    f = schema.find(name);
                // The lines below use f as an index, so fail must not return here.
                if (f < 0 || schema.kinds[size_t(f)] == ValueKind::Nested)
                    m_in.fail(QStringLiteral("a row has the attribute '%1', which names no field").arg(name.toString()));
                expect = f + 1;
                setValue(b, schema, f, a.value(), rowNo);
            }
            while (m_in.nextChild()) {
                const int f = schema.find(r.name());
                if (f < 0 || !schema.nested[size_t(f)]) {
                    m_in.fail(QStringLiteral("a row holds the element '%1', which names no nested field")
                                  .arg(r.name().toString()));
                }
                const QString fieldName = schema.defs[size_t(f)].name;
                // details owns the table until the row is accepted, and the builder gets a plain
                // pointer. The detail is read in full even for a row that is then dropped, as the
                // reader only moves forward.
                auto detail = std::make_unique<MemTable>(fieldName);
                detail->setFieldDefs(schema.nested[size_t(f)]->defs);
                readRows(*schema.nested[size_t(f)], *detail, QStringLiteral("ROW") + r.name().toString(), false);
                detail->finishLoad();
                details.push_back(std::move(detail));
                b.setNested(f, details.back().get());
            }
            // The log counts top-level rows, while the count in a detail table starts again at 1,
            // so its numbers are applied at the top level only. rowNo also counts dropped rows,
            // which keeps it in step with the log.
            const bool superseded = (state & (1 | 2 | 32)) || (topLevel && m_dropped.count(rowNo));
            if (superseded)
                continue; // its detail tables go with `details`
            // Comes before the release, so that details still frees the tables if append throws.
            rows.append(b);
            for (auto &detail : details)
                (void)detail.release(); // the row owns them now
        }
    }

private:
    void setValue(RowStore::Builder &b, const Schema &schema, int f, QStringView v, int rowNo)
    {
        if (!DataPacketParts::setValue(b, schema, f, v)) {
            // The value and the field name go in with one arg call, so a "%3" inside the value is
            // not taken for the place of the name. The cut to 40 characters keeps a long value
            // from filling the message.
            m_in.fail(QStringLiteral("row %1 has the bad value '%2' for field '%3'")
                          .arg(rowNo)
                          .arg(v.left(40).toString(), schema.defs[size_t(f)].name));
        }
    }

    XmlIn &m_in;
    std::set<int> m_dropped;
};

} // namespace

// Everything before the rows; autoInc: the next auto-increment value, when a field has one.
void writeHead(XmlOut &out, const std::vector<FieldDef> &defs, qint64 autoInc)
{
    out.declaration("<?xml version=\"1.0\" standalone=\"yes\"?>");
    out.start("DATAPACKET");
    out.attributeRaw("Version", "2.0");
    out.start("METADATA");
    writeFields(out, defs);
    out.start("PARAMS");
    if (hasAutoInc(defs))
        out.attributeRaw("AUTOINCVALUE", QByteArray::number(autoInc));
    out.end();
    out.end();
    // Left open inside DATAPACKET so that rows can follow; writeTail closes both.
    out.start("ROWDATA");
}

// Closes ROWDATA and then DATAPACKET, so each row element has to be ended before this call.
QByteArray writeTail(XmlOut &out)
{
    out.end();
    out.end();
    return out.take();
}

QByteArray write(const MemTable &table, Layout layout)
{
    XmlOut out(layout == Layout::Indented);
    writeHead(out, table.fieldDefs(), table.nextAutoIncValue());
    // The 3 is the length of the literal, which is wrapped without a copy.
    writeRows(out, table, QByteArray::fromRawData("ROW", 3));
    return writeTail(out);
}

struct PacketHead::Impl
{
    std::vector<FieldDef> fields;
    std::vector<QByteArray> names;
    XmlOut out{false}; // the packet so far, to be taken on by each writer
};

PacketHead::PacketHead(std::vector<FieldDef> fields)
    : d(std::make_unique<Impl>())
{
    d->fields = std::move(fields);
    // Uses d->fields because the parameter has been moved from; the names have to match the stored
    // fields by position.
    d->names = attributeNames(d->fields);
    writeHead(d->out, d->fields, 1);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
PacketHead::~PacketHead() = default;

// The head is held by reference, so the PacketHead has to outlive its writers. out is a copy of
// the head's output, so writers made from one head do not disturb each other.
struct RowWriter::Impl
{
    const PacketHead::Impl &head;
    XmlOut out;
};

RowWriter::RowWriter(const PacketHead &head)
    : d(std::make_unique<Impl>(Impl{*head.d, head.d->out}))
{
}

RowWriter::~RowWriter() = default;

// Values are matched to fields by position. A short list leaves the remaining fields Null, since
// value() returns an invalid QVariant past the end, and surplus values are ignored. A DataSet
// field normalises to Null and so writes nothing. A value that does not convert raises AppError.
void RowWriter::row(const QVariantList &values)
{
    d->out.start("ROW");
    for (size_t f = 0; f < d->head.fields.size(); ++f) {
        const FieldDef &def = d->head.fields[f];
        writeValue(d->out, d->head.names[f], def, CellValue::normalise(valueKindOf(def.type), values.value(qsizetype(f)), def.name));
    }
    d->out.end();
}

QByteArray RowWriter::take()
{
    return writeTail(d->out);
}

void read(MemTable &table, const QByteArray &xml)
{
    {
        // The quick attempt gets a table of its own, so whatever it filled in before giving up is
        // thrown away and the full reader starts from an empty one.
        MemTable fresh(table.name());
        if (DataPacketQuick::read(fresh, xml)) {
            table.swapContents(fresh);
            return;
        }
    }
    XmlIn in(xml, What);
    QXmlStreamReader &r = in.reader();
    in.openRoot(QLatin1StringView("DATAPACKET"));

    MemTable fresh(table.name());
    Schema schema;
    bool haveFields = false;
    bool haveRows = false;
    qint64 autoInc = 0;
    std::set<int> dropped;
    while (in.nextChild()) {
        if (r.name() == QLatin1String("METADATA")) {
            // A second definition would meet rows laid out for the first.
            if (haveFields)
                in.fail(QStringLiteral("it has two METADATA parts"));
            while (in.nextChild()) {
                if (r.name() == QLatin1String("FIELDS")) {
                    schema.defs = readFields(in);
                    haveFields = true;
                } else if (r.name() == QLatin1String("PARAMS")) {
                    const QXmlStreamAttributes a = r.attributes();
                    // FIELDS and PARAMS may come in either order, but the log has to be known
                    // before the rows, as RowReader drops rows while it reads.
                    dropped = supersededRows(a.value(QLatin1String("CHANGE_LOG")));
                    // A missing or unreadable number gives 0, which is passed to finishLoad.
                    autoInc = a.value(QLatin1String("AUTOINCVALUE")).toLongLong();
                    r.skipCurrentElement();
                } else {
                    r.skipCurrentElement();
                }
            }
            if (!haveFields || schema.defs.empty())
                in.fail(QStringLiteral("it defines no fields"));
            // Done before the first row is read, because RowReader works from the schema's kinds
            // and nested parts.
            schema.complete();
            fresh.setFieldDefs(schema.defs);
        } else if (r.name() == QLatin1String("ROWDATA")) {
            if (!haveFields)
                in.fail(QStringLiteral("its rows come before its fields"));
            if (haveRows)
                in.fail(QStringLiteral("it has two ROWDATA parts"));
            haveRows = true;
            // Moving dropped is possible because a second ROWDATA is refused above, so the set is
            // needed once.
            RowReader rows(in, std::move(dropped));
            rows.readRows(schema, fresh, QStringLiteral("ROW"), true);
        } else {
            r.skipCurrentElement();
        }
    }
    // Reads on to the end of the input, so that broken markup after the last part is still found
    // by checkError.
    while (in.next()) {
    }
    in.checkError();
    // Only the fields are required: a packet without ROWDATA gives an empty table with its fields
    // defined.
    if (!haveFields)
        in.fail(QStringLiteral("it has no METADATA"));
    fresh.finishLoad(autoInc);
    table.swapContents(fresh);
}

void saveToFile(const MemTable &table, const QString &path, Layout layout)
{
    // The whole packet is built in memory before save is called, so an error while writing it out
    // comes before the file is touched.
    TableFile::save(path, write(table, layout));
}

void loadFromFile(MemTable &table, const QString &path)
{
    read(table, TableFile::load(path));
}

} // namespace DataPacket
