/*
 * Builds sample tables that cover the field types and compares two tables down through their
 * nested sets. The sample has three levels: a main row holds detail lines, and a line holds its
 * own units. Fields are defined first, then the data set is created, then rows are appended with
 * values in field order, so definitions and rows must be changed together. The comparison works on
 * any two tables, calls itself for nested sets and reports the first difference as text.
 */
#include "TableSamples.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace TableSamples {

namespace {

// The innermost level, used as the nested definition of sdsUOM in detailFields().
std::vector<FieldDef> leafFields()
{
    std::vector<FieldDef> defs(2);
    defs[0].name = QStringLiteral("UOM");
    defs[0].type = FieldType::WideString;
    defs[0].size = 10;
    defs[1].name = QStringLiteral("Rate");
    defs[1].type = FieldType::Float;
    return defs;
}

std::vector<FieldDef> detailFields()
{
    std::vector<FieldDef> defs(3);
    defs[0].name = QStringLiteral("Line");
    defs[0].type = FieldType::Integer;
    defs[0].required = true;
    defs[1].name = QStringLiteral("Note");
    defs[1].type = FieldType::Memo;
    defs[2].name = QStringLiteral("sdsUOM");
    defs[2].type = FieldType::DataSet;
    // Puts a nested set inside a nested set, so that code handling only one level of detail is
    // caught.
    defs[2].nested = leafFields();
    return defs;
}

} // namespace

void addPlainFields(MemTable &t)
{
    // The order of these calls is the order of the values in the rows of fillAllTypes(). There Seq
    // comes first, so Code is value 1 and WideNote value 24; a field added in the middle shifts
    // every value after it.
    t.addField(QStringLiteral("Code"), FieldType::String, 20, true);
    t.addField(QStringLiteral("Fixed"), FieldType::FixedChar, 3);
    t.addField(QStringLiteral("Wide"), FieldType::WideString, 100);
    t.addField(QStringLiteral("FixedWide"), FieldType::FixedWideChar, 4);
    t.addField(QStringLiteral("Small"), FieldType::SmallInt);
    t.addField(QStringLiteral("Whole"), FieldType::Integer);
    t.addField(QStringLiteral("Unsigned"), FieldType::Word);
    t.addField(QStringLiteral("Big"), FieldType::LargeInt);
    t.addField(QStringLiteral("Ratio"), FieldType::Float);
    t.addField(QStringLiteral("Amount"), FieldType::Currency);
    t.addField(QStringLiteral("Bcd"), FieldType::BCD, 18);
    t.addField(QStringLiteral("FmtBcd"), FieldType::FMTBcd, 18);
    t.addField(QStringLiteral("Flag"), FieldType::Boolean);
    t.addField(QStringLiteral("Day"), FieldType::Date);
    t.addField(QStringLiteral("Clock"), FieldType::Time);
    t.addField(QStringLiteral("Moment"), FieldType::DateTime);
    t.addField(QStringLiteral("Stamp"), FieldType::TimeStamp);
    t.addField(QStringLiteral("Raw"), FieldType::Bytes, 4);
    t.addField(QStringLiteral("VarRaw"), FieldType::VarBytes, 16);
    t.addField(QStringLiteral("Content"), FieldType::Blob);
    t.addField(QStringLiteral("Status"), FieldType::Memo);
    t.addField(QStringLiteral("Picture"), FieldType::Graphic);
    t.addField(QStringLiteral("Rich"), FieldType::FmtMemo);
    t.addField(QStringLiteral("WideNote"), FieldType::WideMemo);
}

void fillAllTypes(MemTable &t)
{
    t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    addPlainFields(t);
    FieldDef nested;
    nested.name = QStringLiteral("sdsLines");
    nested.type = FieldType::DataSet;
    nested.nested = detailFields();
    // The nested set is added last, so the value lists below can stop at WideNote and its rows are
    // filled in through detail().
    t.addField(nested);
    t.createDataSet();

    // Values chosen to show losses. 2147483647 and 65535 are the largest signed 32-bit and
    // unsigned 16-bit numbers, and 9007199254740993 is 2^53 + 1, which a double would turn into
    // 9007199254740992. Byte arrays get an explicit length because a zero byte would otherwise end
    // them: Raw starts with one and would be empty.
    t.appendRecord({QVariant(), QStringLiteral("ITEM-1"), QStringLiteral("ABC"), QStringLiteral("Grüße 日本"),
                    QStringLiteral("WXYZ"), -12, 2147483647, 65535, Q_INT64_C(9007199254740993), 3.141592653589793,
                    1234.5678, 0.1, 12345678.9, true, QDate(2024, 1, 31), QTime(13, 45, 7, 123),
                    QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 1)), QDateTime(QDate(1999, 12, 31), QTime(0, 0)),
                    QByteArray("\x00\x01\xfe\xff", 4), QByteArray("bytes\0with zero", 15), QByteArray("\x89PNG\r\n", 6),
                    QStringLiteral("Ok"), QByteArray("GIF89a"), QStringLiteral("{\\rtf1 x}"), QStringLiteral("Ünïcode memo")});
    // detail() works on the current record, so the row just added is made current before its lines
    // are filled in.
    t.last();
    MemTable &lines = t.detail(QStringLiteral("sdsLines"));
    lines.appendRecord({1, QStringLiteral("first line\r\nsecond line\tTab")});
    lines.detail(QStringLiteral("sdsUOM")).appendRecord({QStringLiteral("UNIT"), 1.0});
    lines.detail(QStringLiteral("sdsUOM")).appendRecord({QStringLiteral("BOX"), 12.0});
    lines.appendRecord({2, QVariant()});

    t.appendRecord({QVariant(), QStringLiteral("ITEM-2")}); // every other field Null

    // Empty and zero values as opposed to Null: an empty QString or QByteArray still makes a valid
    // QVariant, while Stamp and Picture get an invalid one. The text in Wide mixes all three kinds
    // of line break with a tab, quotes and markup characters, which XML has to escape or would
    // otherwise normalise.
    t.appendRecord({QVariant(), QStringLiteral("ITEM-3"), QString(), QStringLiteral("line 1\r\nline 2\nline 3\rend\t\"q\" <&> 'a'"),
                    QString(), 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, false, QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1900, 1, 1), QTime(0, 0)),
                    QVariant(), QByteArray(), QByteArray(), QByteArray(), QString(), QVariant(), QString(), QString()});
}

namespace {

// Shows a value for a failure message. Bytes are given in hex because they need not be readable,
// for example "bytes 0001feff"; other values carry their type name, so that an int '1' and a
// QString '1' can be told apart.
QString describe(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("Null");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("bytes ") + QString::fromLatin1(v.toByteArray().toHex());
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(v.typeName()), v.toString());
}

} // namespace

// Stops at the first difference. Definitions are compared first, then the row counts, then the
// values, so the loops below can use one field index and one row number for both tables.
QString difference(const MemTable &e, const MemTable &a)
{
    const auto &de = e.fieldDefs();
    const auto &da = a.fieldDefs();
    if (de.size() != da.size())
        return QStringLiteral("%1 fields instead of %2").arg(da.size()).arg(de.size());
    for (size_t f = 0; f < de.size(); ++f) {
        // Nested definitions are compared here by their number of fields only. Their names, types
        // and sizes are compared by the recursive call below, which runs for rows that hold detail
        // records.
        if (de[f].name != da[f].name || de[f].type != da[f].type || de[f].size != da[f].size
            || de[f].required != da[f].required || de[f].nested.size() != da[f].nested.size())
            return QStringLiteral("field %1 (%2) differs: got %3 type %4 size %5")
                .arg(f)
                .arg(de[f].name, da[f].name)
                .arg(int(da[f].type))
                .arg(da[f].size);
    }
    if (e.physicalCount() != a.physicalCount())
        return QStringLiteral("%1 rows instead of %2").arg(a.physicalCount()).arg(e.physicalCount());
    for (int r = 0; r < e.physicalCount(); ++r) {
        for (size_t f = 0; f < de.size(); ++f) {
            if (de[f].type == FieldType::DataSet) {
                const MemTable *ne = e.nestedAt(r, int(f));
                const MemTable *na = a.nestedAt(r, int(f));
                // A set that is not there counts as one without rows, so the two are equal. Past
                // the count check, a count above zero means that both pointers are set and can be
                // dereferenced.
                const int ce = ne ? ne->physicalCount() : 0;
                const int ca = na ? na->physicalCount() : 0;
                if (ce != ca)
                    return QStringLiteral("row %1 %2: %3 detail rows instead of %4").arg(r).arg(de[f].name).arg(ca).arg(ce);
                if (ce) {
                    const QString inner = difference(*ne, *na);
                    // Each level puts its own place in front, which gives a path such as "row 0
                    // sdsLines: row 0 sdsUOM: 1 detail rows instead of 2".
                    if (!inner.isEmpty())
                        return QStringLiteral("row %1 %2: %3").arg(r).arg(de[f].name, inner);
                }
                continue;
            }
            const QVariant ve = e.physicalValue(r, int(f));
            const QVariant va = a.physicalValue(r, int(f));
            // Null equals only Null, so an empty text that comes back as Null is reported as "Null
            // instead of QString ''". Both descriptions go into one arg() call, so that a "%1"
            // inside a value is not taken for a place marker.
            if (ve.isValid() != va.isValid() || (ve.isValid() && ve != va))
                return QStringLiteral("row %1 field %2: %3 instead of %4").arg(r).arg(de[f].name, describe(va), describe(ve));
        }
    }
    return {};
}

} // namespace TableSamples
