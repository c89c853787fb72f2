/*
 * Turns a table in memory into an Excel 97-2003 workbook with one sheet and saves it.
 * workbookStream goes over the cells once, putting their records into a buffer of their own while
 * it collects the distinct texts. The globals are built after that, because they hold the finished
 * string table, and the sheet with the buffered cells follows them. write then puts the stream
 * into a compound file and has it saved. Cells refer to strings and formats by position, so the
 * order in which those are written matters.
 */
#include "XlsWriter.h"

#include "AppError.h"
#include "CompoundFile.h"
#include "MemTable.h"
#include "TableFile.h"
#include "WriterSupport.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>

namespace {

// The header row takes one of these, so a table may have 65,535 records.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
// The largest body of one record, its four header bytes not counted. Only the string table can
// outgrow it.
constexpr int kMaxRecord = 8224;
// Positions of the XF records that workbookStream writes: 15 style records take 0 to 14, then come
// general, date, date-time and time cells. A change of that order has to be made here too.
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kXfTime = 18;

// Builds a record's body in little-endian order. A value too large for its field loses its high
// bits, so ranges are checked before it gets here.
class Bytes
{
public:
    QByteArray data;
    void u8(int v) { data.append(char(v)); }
    void u16(int v)
    {
        char b[2];
        qToLittleEndian(quint16(v), b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data.append(b, 8);
    }
    // Writes the code units alone: the caller puts the length, and any option byte, in front.
    void utf16(QStringView text)
    {
        for (const QChar c : text)
            u16(c.unicode());
    }
};

// Appends the type, the body's length and the body. The length has 16 bits and nothing is split
// here, so the caller keeps the body within kMaxRecord.
void record(QByteArray &out, int type, const QByteArray &body)
{
    Bytes r;
    r.u16(type);
    r.u16(int(body.size()));
    out.append(r.data).append(body);
}

QByteArray bof(int kind)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0x00000041);
    b.u32(0x00000006);
    return b.data;
}

QByteArray font()
{
    Bytes b;
    b.u16(200);
    b.u16(0);
    b.u16(0x7FFF);
    b.u16(400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    // The length of the name appended below; another font name needs its own count.
    b.u8(5);
    b.u8(0);
    b.data.append("Arial");
    return b.data;
}

// The count is in UTF-16 units, and the 1 after it says that each takes two bytes.
QByteArray format(int id, const QString &code)
{
    Bytes b;
    b.u16(id);
    b.u16(int(code.size()));
    b.u8(1);
    b.utf16(code);
    return b.data;
}

QByteArray xf(bool style, int formatId)
{
    Bytes b;
    b.u16(0);
    b.u16(formatId);
    b.u16(style ? 0xFFF5 : 0x0001);
    b.u8(0x20);
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0 : (formatId ? 0x04 : 0));
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);
    return b.data;
}

// A text that is too long stops the export instead of being cut. This also keeps its length within
// the 16 bits sst() gives it.
void checkText(const QString &text)
{
    if (text.size() > WriterSupport::kMaxCellText)
        throw AppError(QStringLiteral("A text of %1 characters does not fit into a workbook cell (at most %2).")
                           .arg(text.size())
                           .arg(WriterSupport::kMaxCellText));
}

// The shared-string table, split into CONTINUE records where it outgrows one record; a string cut
// in two (only one too long for a record of its own) carries its option byte again at the start
// of the continuation.
void sst(QByteArray &out, const QStringList &strings, quint32 total)
{
    // Only the first record starts with the two counts: cells that use a string, and distinct
    // strings. Cells reading A, B, A give 3 and 2.
    Bytes rec;
    rec.u32(total);
    rec.u32(quint32(strings.size()));
    int type = 0x00FC;
    auto flush = [&] {
        record(out, type, rec.data);
        rec.data.clear();
        type = 0x003C;
    };
    for (const QString &text : strings) {
        // Latin-1 texts go in one byte per character, the others in UTF-16.
        const bool wide = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
        const int width = wide ? 2 : 1;
        // A string that fits into a record of its own starts one rather than being cut: freexl
        // misreads some strings that continue in the next record.
        const qsizetype bytes = 3 + text.size() * width;
        // The first test keeps the three header bytes together with at least one character, so a
        // header is never parted from its text.
        if (rec.data.size() + 3 + width > kMaxRecord || (rec.data.size() + bytes > kMaxRecord && bytes <= kMaxRecord))
            flush();
        rec.u16(int(text.size()));
        rec.u8(wide ? 1 : 0);
        QStringView left(text);
        while (!left.isEmpty()) {
            // A wide text of 5000 characters needs 10,003 bytes and must be cut. After the counts
            // and its header (11 bytes) there is room for 8213 / 2 = 4106 characters; the byte
            // left over holds none, so the next round flushes, and the other 894 follow a new
            // option byte.
            const qsizetype room = (kMaxRecord - rec.data.size()) / width;
            if (room == 0) {
                flush();
                rec.u8(wide ? 1 : 0);
                continue;
            }
            const qsizetype n = std::min(room, left.size());
            if (wide) {
                rec.utf16(left.left(n));
            } else {
                for (const QChar c : left.left(n))
                    rec.u8(c.unicode());
            }
            left = left.mid(n);
        }
    }
    flush();
}

} // namespace

QByteArray XlsWriter::workbookStream(const MemTable &table, const QString &sheetName)
{
    const std::vector<int> fields = WriterSupport::writtenFields(table);
    const int rows = table.recordCount();
    if (rows + 1 > kMaxRows)
        throw AppError(QStringLiteral("An Excel 97-2003 workbook holds at most %1 rows; the table has %2 rows. Save it as .xlsx.")
                           .arg(kMaxRows - 1)
                           .arg(rows));
    if (fields.size() > size_t(kMaxColumns))
        throw AppError(QStringLiteral("An Excel 97-2003 workbook holds at most %1 columns; the table has %2.")
                           .arg(kMaxColumns)
                           .arg(fields.size()));

    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 stringTotal = 0;
    // Gives the text's place in the string table, adding it at its first use. Each call raises the
    // total, repeats too, so it must be called once for each text cell written.
    auto stringId = [&](const QString &text) {
        checkText(text);
        ++stringTotal;
        auto it = stringIndex.constFind(text);
        if (it != stringIndex.constEnd())
            return *it;
        const quint32 id = quint32(strings.size());
        stringIndex.insert(text, id);
        strings << text;
        return id;
    };

    QByteArray cells;
    auto label = [&](int row, int col, const QString &text) {
        Bytes b;
        b.u16(row);
        b.u16(col);
        b.u16(kXfGeneral);
        b.u32(stringId(text));
        record(cells, 0x00FD, b.data);
    };
    auto number = [&](int row, int col, double value, quint16 xfIndex) {
        Bytes b;
        b.u16(row);
        b.u16(col);
        b.u16(xfIndex);
        b.f64(value);
        record(cells, 0x0203, b.data);
    };
    // The field names fill row 0, which is why records go to r + 1. Columns count the written
    // fields, not all the fields of the table.
    for (size_t c = 0; c < fields.size(); ++c)
        label(0, int(c), table.fieldDef(fields[c]).name);
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < fields.size(); ++c) {
            const QVariant value = table.cell(r, fields[c]);
            // A null value writes no record at all, which leaves the cell empty.
            if (!value.isValid() || value.isNull())
                continue;
            const ValueKind kind = valueKindOf(table.fieldDef(fields[c]).type);
            switch (kind) {
            case ValueKind::Integer:
            case ValueKind::Float:
                number(r + 1, int(c), value.toDouble(), kXfGeneral);
                break;
            case ValueKind::Boolean: {
                Bytes b;
                b.u16(r + 1);
                b.u16(int(c));
                b.u16(kXfGeneral);
                b.u8(value.toBool() ? 1 : 0);
                b.u8(0);
                record(cells, 0x0205, b.data);
                break;
            }
            case ValueKind::Date:
            case ValueKind::DateTime:
            case ValueKind::Time: {
                const double serial = WriterSupport::serialOf(value, kind);
                // A negative serial cannot stand as a date number here, so the cell gets the
                // table's own text for the value.
                if (serial < 0) {
                    label(r + 1, int(c), table.cellText(r, fields[c]));
                    break;
                }
                number(r + 1, int(c), serial,
                       kind == ValueKind::Date ? kXfDate : kind == ValueKind::Time ? kXfTime : kXfDateTime);
                break;
            }
            default: {
                const QString text = value.toString();
                if (!text.isEmpty())
                    label(r + 1, int(c), text);
            }
            }
        }
    }

    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes b;
        b.u16(1200);
        record(globals, 0x0042, b.data);
    }
    {
        Bytes b;
        for (int v : {0, 0, 0x3000, 0x1E00, 0x0038, 0, 0, 1, 0x0258})
            b.u16(v);
        record(globals, 0x003D, b.data);
    }
    {
        Bytes b;
        b.u16(0);
        record(globals, 0x0022, b.data);
    }
    for (int i = 0; i < 4; ++i)
        record(globals, 0x0031, font());
    // The ids 164 to 166 are those the last three xf() calls below refer to.
    record(globals, 0x041E, format(164, QStringLiteral("dd/mm/yyyy")));
    record(globals, 0x041E, format(165, QStringLiteral("dd/mm/yyyy hh:mm:ss")));
    record(globals, 0x041E, format(166, QStringLiteral("hh:mm:ss")));
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(true, 0));
    record(globals, 0x00E0, xf(false, 0));
    record(globals, 0x00E0, xf(false, 164));
    record(globals, 0x00E0, xf(false, 165));
    record(globals, 0x00E0, xf(false, 166));
    {
        Bytes b;
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        record(globals, 0x0293, b.data);
    }
    // Excel allows 31 characters in a sheet name.
    const QString name = sheetName.left(31);
    // Where the sheet's offset will lie: behind the four header bytes of the record added next. It
    // is written as 0 for now.
    const qsizetype boundSheetAt = globals.size() + 4;
    {
        Bytes b;
        b.u32(0);
        b.u8(0);
        b.u8(0);
        b.u8(int(name.size()));
        b.u8(1);
        b.utf16(name);
        record(globals, 0x0085, b.data);
    }
    sst(globals, strings, stringTotal);
    record(globals, 0x000A, QByteArray());
    // The sheet follows the globals directly, so their final size is its offset in the stream. It
    // is known only now that the string table and the closing record are in.
    qToLittleEndian(quint32(globals.size()), globals.data() + boundSheetAt);

    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        Bytes b;
        b.u32(0);
        // One more than the records because of the header row: 10 records in 3 fields give 11 and
        // 3.
        b.u32(quint32(rows + 1));
        b.u16(0);
        b.u16(int(fields.size()));
        b.u16(0);
        record(sheet, 0x0200, b.data);
    }
    sheet.append(cells);
    {
        Bytes b;
        for (int v : {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0})
            b.u16(v);
        record(sheet, 0x023E, b.data);
    }
    record(sheet, 0x000A, QByteArray());
    return globals + sheet;
}

void XlsWriter::write(const MemTable &table, const QString &fileName, const QString &sheetName)
{
    const QByteArray file = CompoundFile::build(QStringLiteral("Workbook"), workbookStream(table, sheetName));
    TableFile::save(fileName, file);
}
