#include "XlsFormulaResults.h"

#include "AppError.h"
#include "CellText.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

enum Record : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kString = 0x0207,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Records that may stand between a formula and the record holding its text result.
bool belongsToFormula(quint16 type)
{
    return type == 0x04BC /* shared formula */ || type == 0x0221 /* array */ || type == 0x0236 /* table */;
}

const char *errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return nullptr;
    }
}

// The records of a workbook stream, one at a time, each with the CONTINUE records after it.
class Records
{
public:
    explicit Records(const QByteArray &stream) : m_stream(stream) {}

    bool seek(qint64 at)
    {
        m_next = at;
        return at >= 0 && at < m_stream.size();
    }
    // False at the end of the stream or where a record claims more than is left.
    bool next() { return take(type, body); }
    // Takes the CONTINUE record right after the current one, if there is one.
    bool continuation(QByteArrayView &out)
    {
        const qint64 at = m_next;
        quint16 nextType = 0;
        if (take(nextType, out) && nextType == kContinue)
            return true;
        m_next = at;
        return false;
    }

    quint16 type = 0;
    QByteArrayView body;

private:
    bool take(quint16 &takenType, QByteArrayView &takenBody)
    {
        if (m_next + 4 > m_stream.size())
            return false;
        const quint16 length = qFromLittleEndian<quint16>(m_stream.constData() + m_next + 2);
        if (m_next + 4 + length > m_stream.size())
            return false;
        takenType = qFromLittleEndian<quint16>(m_stream.constData() + m_next);
        takenBody = QByteArrayView(m_stream.constData() + m_next + 4, length);
        m_next += 4 + length;
        return true;
    }

    const QByteArray &m_stream;
    qint64 m_next = 0;
};

// The bytes from at on (none when at is past the end).
QByteArrayView from(QByteArrayView bytes, qsizetype at)
{
    return at < bytes.size() ? bytes.sliced(at) : QByteArrayView();
}

quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.data() + at) : 0;
}

quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.data() + at) : 0;
}

// What the workbook part says that the sheet's results need.
struct Globals
{
    bool biff8 = true;
    bool date1904 = false;
    bool encrypted = false;
    int codePage = 1252;
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    std::vector<std::pair<qint64, quint8>> sheets; // offset of the sheet's records, kind of sheet
};

class Reader
{
public:
    Reader(const QByteArray &stream) : m_records(stream) {}

    Globals readGlobals()
    {
        Globals g;
        if (!m_records.next() || m_records.type != kBof)
            return g;
        g.biff8 = u16(m_records.body, 0) == 0x0600;
        while (m_records.next() && m_records.type != kEof) {
            const QByteArrayView body = m_records.body;
            switch (m_records.type) {
            case kFilePass:
                // What follows is encrypted; freexl refuses such a workbook itself.
                g.encrypted = true;
                return g;
            case kDateMode:
                g.date1904 = u16(body, 0) == 1;
                break;
            case kCodePage:
                g.codePage = u16(body, 0);
                break;
            case kFormat:
                g.formats.insert(u16(body, 0), g.biff8 ? text8(from(body, 2)) : byteText(from(body, 2), 1, g));
                break;
            case kXf:
                g.xfFormats.push_back(u16(body, 2));
                break;
            case kBoundSheet:
                g.sheets.emplace_back(u32(body, 0), body.size() > 5 ? quint8(body[5]) : 0);
                break;
            default:
                break;
            }
        }
        return g;
    }

    Records &records() { return m_records; }

    // A BIFF8 text: count of characters, flags, then the characters (one byte each, or two), in
    // pieces across the CONTINUE records after the current one, each piece with flags of its own.
    QString text8(QByteArrayView body, bool withContinue = false)
    {
        const quint16 count = u16(body, 0);
        if (body.size() < 3)
            return QString();
        quint8 flags = quint8(body[2]);
        qsizetype at = 3 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
        QString out;
        out.reserve(count);
        QByteArrayView piece = body;
        while (out.size() < count) {
            const qsizetype wide = flags & 0x01 ? 2 : 1;
            const qsizetype fits = std::min<qsizetype>(count - out.size(), std::max<qsizetype>(0, piece.size() - at) / wide);
            if (wide == 2) {
                for (qsizetype i = 0; i < fits; ++i)
                    out.append(QChar(u16(piece, at + i * 2)));
            } else {
                out.append(QLatin1StringView(piece.data() + at, fits));
            }
            if (out.size() >= count || !withContinue || !m_records.continuation(piece) || piece.isEmpty())
                break;
            flags = quint8(piece[0]);
            at = 1;
        }
        return out;
    }

    // A BIFF5 text: its length in lengthBytes, then bytes of the workbook's code page.
    static QString byteText(QByteArrayView body, int lengthBytes, const Globals &g)
    {
        const qsizetype count = lengthBytes == 1 ? (body.isEmpty() ? 0 : quint8(body[0])) : u16(body, 0);
        const QByteArrayView bytes = from(body, lengthBytes).first(std::min<qsizetype>(count, from(body, lengthBytes).size()));
        QStringDecoder decoder(QStringLiteral("windows-%1").arg(g.codePage).toLatin1().constData());
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Latin1);
        return decoder(bytes);
    }

private:
    Records m_records;
};

QString numberText(double value, int xf, const Globals &g)
{
    if (xf < 0 || size_t(xf) >= g.xfFormats.size())
        return CellText::number(value);
    const int format = g.xfFormats[size_t(xf)];
    // A format the workbook writes out is read from its code, whatever number it has.
    return CellText::serial(value, CellText::kindOfFormat(g.formats.contains(format) ? -1 : format, g.formats.value(format)),
                            g.date1904);
}

} // namespace

XlsFormulaResults::XlsFormulaResults(const QByteArray &workbook, int sheet, const QString &sheetName)
{
    Reader reader(workbook);
    const Globals g = reader.readGlobals();
    if (g.encrypted || sheet < 0 || size_t(sheet) >= g.sheets.size())
        return;
    const auto [offset, kind] = g.sheets[size_t(sheet)];
    if (kind == 2) {
        m_chart = true;
        return;
    }
    Records &records = reader.records();
    if (!records.seek(offset) || !records.next() || records.type != kBof)
        return;
    const auto noResult = [&](int row, int column) {
        throw AppError(QStringLiteral("The sheet \"%1\" cannot be read: cell %2 holds a formula without a stored result. "
                                      "Open the workbook in the spreadsheet program, save it and load it again.")
                           .arg(sheetName, CellText::cellName(row, column)));
    };
    // Charts and other objects drawn on the sheet come as sheets of their own inside it.
    int depth = 1;
    int pendingRow = -1;
    int pendingColumn = 0;
    while (depth > 0 && records.next()) {
        const quint16 type = records.type;
        const QByteArrayView body = records.body;
        if (type == kBof) {
            ++depth;
            continue;
        }
        if (type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (pendingRow >= 0) {
            if (type == kString) {
                m_results.insert(key(pendingRow, pendingColumn),
                                 g.biff8 ? reader.text8(body, true) : Reader::byteText(body, 2, g));
                pendingRow = -1;
                continue;
            }
            if (!belongsToFormula(type))
                noResult(pendingRow, pendingColumn);
        }
        if (type != kFormula || body.size() < 14)
            continue;
        const int row = u16(body, 0);
        const int column = u16(body, 2);
        const int xf = u16(body, 4);
        if (u16(body, 12) != 0xFFFF) {
            const quint64 bits = qFromLittleEndian<quint64>(body.data() + 6);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            m_results.insert(key(row, column), numberText(value, xf, g));
            continue;
        }
        const quint8 resultType = quint8(body[6]);
        if (resultType == 0) {
            pendingRow = row;
            pendingColumn = column;
        } else if (resultType == 1) {
            m_results.insert(key(row, column), CellText::boolean(body[8] != 0));
        } else if (resultType == 2 && errorText(quint8(body[8]))) {
            m_results.insert(key(row, column), QString::fromLatin1(errorText(quint8(body[8]))));
        } else if (resultType == 3) {
            m_results.insert(key(row, column), QString());
        } else {
            noResult(row, column);
        }
    }
    if (pendingRow >= 0)
        noResult(pendingRow, pendingColumn);
}
