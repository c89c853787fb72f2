/*
 * Turns the attribute text of a packet into field definitions and typed row values. The caller
 * collects definitions with fieldFrom and duplicateOf, and then complete() derives the lists that
 * run parallel to defs. From there on a field is known by its index: find gives the index for an
 * attribute name, and setValue uses it to choose how the text is parsed and which setter of the
 * row builder takes the result. A fault is reported as a text, an invalid value or false, and it
 * is left to the caller to act on it.
 */
#include "DataPacketParts.h"

#include "CellValue.h"
#include "PacketTypes.h"
#include "XmlOut.h"

#include <QDateTime>
#include <QLocale>

namespace DataPacketParts {

namespace {

// Letter case matters for neither spelling; any other text is false, including the empty view of a
// missing attribute.
bool isTrue(QStringView v)
{
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// Checks the bounds itself, so callers can pass fixed offsets. On a short text or a non-digit,
// *value stays as it was. Signs and blanks are refused, which toInt would let through.
bool parseDigits(QStringView s, int from, int count, int *value)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (i >= s.size() || !s[i].isDigit())
            return false;
        v = v * 10 + s[i].digitValue();
    }
    *value = v;
    return true;
}

// Takes "20240229" at offsets 0, 4, 6 or "2024-02-29" at 0, 5, 8, told apart by length alone. A
// day that does not exist, such as 20230229, gives an invalid QDate, so callers test isValid().
QDate parseDate(QStringView s)
{
    int y, m, d;
    if (s.size() == 8 && parseDigits(s, 0, 4, &y) && parseDigits(s, 4, 2, &m) && parseDigits(s, 6, 2, &d))
        return QDate(y, m, d);
    if (s.size() == 10 && parseDigits(s, 0, 4, &y) && parseDigits(s, 5, 2, &m) && parseDigits(s, 8, 2, &d))
        return QDate(y, m, d);
    return {};
}

QTime parseTime(QStringView s)
{
    int h, n, sec, ms = 0;
    if (s.size() < 8 || !parseDigits(s, 0, 2, &h) || s[2] != QLatin1Char(':') || !parseDigits(s, 3, 2, &n)
        || s[5] != QLatin1Char(':') || !parseDigits(s, 6, 2, &sec))
        return {};
    // What follows the seconds is optional: "10:15:00" has 0 ms and "10:15:00.250" has 250. More
    // than three digits are refused.
    QStringView rest = s.mid(8);
    if (rest.startsWith(QLatin1Char('.')))
        rest = rest.mid(1);
    if (!rest.isEmpty() && (rest.size() > 3 || !parseDigits(rest, 0, int(rest.size()), &ms)))
        return {};
    return QTime(h, n, sec, ms);
}

} // namespace

// Appends to the lists, so it must run once per Schema, after defs is filled. Nested levels are
// completed on the way down.
void Schema::complete()
{
    for (size_t i = 0; i < defs.size(); ++i) {
        kinds.push_back(valueKindOf(defs[i].type));
        base64.push_back(PacketTypes::isBase64(defs[i].type));
        if (defs[i].type == FieldType::DataSet) {
            auto child = std::make_unique<Schema>();
            child->defs = defs[i].nested;
            child->complete();
            nested.push_back(std::move(child));
        } else {
            // The null entry keeps nested in step with defs, so one index serves all the lists.
            nested.push_back(nullptr);
        }
    }
}

int Schema::find(QStringView name) const
{
    // Filled once from defs, so the fields must not change after the first look-up. As this
    // happens inside a const method, two threads may not share a Schema without a lock.
    if (byName.isEmpty()) {
        for (size_t i = 0; i < defs.size(); ++i) {
            byName.insert(defs[i].name, int(i));
            byUpperName.insert(defs[i].name.toUpper(), int(i));
        }
    }
    const QString key = name.toString();
    int i = byName.value(key, -1);
    if (i < 0)
        i = byUpperName.value(key.toUpper(), -1);
    // Decoding comes last, so a field whose real name contains "_x" is found under that name
    // first.
    if (i < 0 && key.contains(QLatin1String("_x")))
        i = byUpperName.value(XmlName::decode(key).toUpper(), -1);
    return i;
}

// On a fault the definition comes back half filled, so the caller must look at *fault before using
// it. Success does not clear *fault; it has to be empty on entry.
FieldDef fieldFrom(const Attribute &attribute, QString *fault)
{
    FieldDef def;
    def.name = attribute(QLatin1StringView("attrname")).toString();
    if (def.name.isEmpty())
        def.name = attribute(QLatin1StringView("fieldname")).toString();
    if (def.name.isEmpty()) {
        *fault = QStringLiteral("a FIELD has no attrname");
        return def;
    }
    const QStringView fieldType = attribute(QLatin1StringView("fieldtype"));
    def.type = PacketTypes::typeOf(fieldType, attribute(QLatin1StringView("SUBTYPE")));
    if (def.type == FieldType::Unknown) {
        *fault = QStringLiteral("field '%1' has the unknown type '%2'").arg(def.name, fieldType.toString());
        return def;
    }
    QStringView width = attribute(QLatin1StringView("WIDTH"));
    if (width.isEmpty())
        width = attribute(QLatin1StringView("width"));
    // Without a width, def.size keeps its default; "12a" and "-1" are faults.
    if (!width.isEmpty()) {
        bool ok = false;
        def.size = width.toInt(&ok);
        if (!ok || def.size < 0) {
            *fault = QStringLiteral("field '%1' has the bad width '%2'").arg(def.name, width.toString());
            return def;
        }
    }
    def.required = isTrue(attribute(QLatin1StringView("required")));
    def.readOnly = isTrue(attribute(QLatin1StringView("readonly")));
    return def;
}

// Letter case is ignored because find falls back to upper-case names, where "Id" and "ID" would
// share one entry. Call it before def joins the list, or def matches itself.
QString duplicateOf(const std::vector<FieldDef> &defs, const FieldDef &def)
{
    for (const FieldDef &other : defs) {
        if (other.name.compare(def.name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("field '%1' is defined twice").arg(def.name);
    }
    return {};
}

// When it returns false, nothing has been set for the field. Empty text is a value for Text but a
// failure for numbers and dates.
bool setValue(RowStore::Builder &b, const Schema &schema, int f, QStringView v)
{
    bool ok = true;
    if (schema.base64[size_t(f)]) {
        // Aborting on a bad character refuses the value; the default decoding would skip the
        // character and give different bytes.
        const auto decoded = QByteArray::fromBase64Encoding(v.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(decoded);
        if (ok) {
            if (schema.kinds[size_t(f)] == ValueKind::Text)
                b.setText(f, QString::fromUtf8(*decoded));
            else
                b.setBytes(f, *decoded);
        }
        return ok;
    }
    switch (schema.kinds[size_t(f)]) {
    case ValueKind::Text:
        b.setText(f, v);
        break;
    case ValueKind::Bytes:
        b.setBytes(f, v.toUtf8());
        break;
    case ValueKind::Integer: {
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            b.setInteger(f, n);
        break;
    }
    case ValueKind::Float: {
        // The C locale keeps the decimal point a dot whatever the user's settings are.
        const double n = QLocale::c().toDouble(v, &ok);
        if (ok)
            b.setFloat(f, n);
        break;
    }
    case ValueKind::Boolean: {
        const bool t = CellValue::parseBoolean(v, &ok);
        if (ok)
            b.setBoolean(f, t);
        break;
    }
    case ValueKind::Date: {
        const QDate d = parseDate(v);
        ok = d.isValid();
        if (ok)
            b.setDateKey(f, RowStore::dateKey(d));
        break;
    }
    case ValueKind::Time: {
        const QTime t = parseTime(v);
        ok = t.isValid();
        if (ok)
            b.setDateKey(f, RowStore::timeKey(t));
        break;
    }
    case ValueKind::DateTime: {
        // "20240131T10:15:00" is split at the T; a date without a T means midnight. Both halves
        // must be valid.
        const qsizetype split = v.indexOf(QLatin1Char('T'));
        const QDate d = parseDate(split < 0 ? v : v.left(split));
        const QTime t = split < 0 ? QTime(0, 0) : parseTime(v.mid(split + 1));
        ok = d.isValid() && t.isValid();
        if (ok)
            b.setDateKey(f, RowStore::dateTimeKey(QDateTime(d, t)));
        break;
    }
    case ValueKind::Nested:
        break;
    }
    return ok;
}

} // namespace DataPacketParts
