/*
 * Reads the records of a BIFF workbook stream and the settings, names and strings that the whole
 * workbook shares. Records walks the stream record by record and hands out views into it instead
 * of copies, and continuation lets a reader take the CONTINUE records that carry a body on.
 * readGlobals uses both to fill a Globals, whose methods then turn a cell's number and XF, or its
 * byte text, into text. The number readers give 0 outside the body, so a short record needs no
 * check of its own.
 */
#include "BiffRecords.h"

#include "CellText.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace Biff {

quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return at >= 0 && at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.data() + at) : 0;
}

quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.data() + at) : 0;
}

double f64(QByteArrayView bytes, qsizetype at)
{
    const quint64 bits = at >= 0 && at + 8 <= bytes.size() ? qFromLittleEndian<quint64>(bytes.data() + at) : 0;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArrayView from(QByteArrayView bytes, qsizetype at)
{
    return at >= 0 && at < bytes.size() ? bytes.sliced(at) : QByteArrayView();
}

bool Records::seek(qint64 at)
{
    // The position is stored even when it is out of range; next then fails as well, since take
    // checks it again.
    m_next = at;
    return at >= 0 && at < m_stream.size();
}

bool Records::next()
{
    return take(type, body);
}

bool Records::continuation(QByteArrayView &out)
{
    // Looks one record ahead and steps back when it is not a CONTINUE, so the caller's next call
    // to next still gets it. out counts only when this returns true.
    const qint64 at = m_next;
    quint16 nextType = 0;
    if (take(nextType, out) && nextType == kContinue)
        return true;
    m_next = at;
    return false;
}

bool Records::take(quint16 &takenType, QByteArrayView &takenBody)
{
    // Four bytes of type and length come before each body. A record cut off by the end of the
    // stream ends the reading and leaves m_next where it was.
    if (m_next < 0 || m_next + 4 > m_stream.size())
        return false;
    const quint16 length = qFromLittleEndian<quint16>(m_stream.constData() + m_next + 2);
    if (m_next + 4 + length > m_stream.size())
        return false;
    takenType = qFromLittleEndian<quint16>(m_stream.constData() + m_next);
    // The view points into m_stream and is valid only as long as those bytes stay in place.
    takenBody = QByteArrayView(m_stream.constData() + m_next + 4, length);
    m_next += 4 + length;
    return true;
}

namespace {

// Characters of a BIFF8 text from at in piece: one byte each (Latin-1) or two (UTF-16).
void appendChars(QString &out, QByteArrayView piece, qsizetype at, qsizetype count, bool wide)
{
    // The caller must have cut count to what piece holds: the one-byte branch reads without a
    // check.
    if (wide) {
        for (qsizetype i = 0; i < count; ++i)
            out.append(QChar(u16(piece, at + i * 2)));
    } else {
        out.append(QLatin1StringView(piece.data() + at, count));
    }
}

// The shared strings: one record and the CONTINUE records after it, read as one run of bytes
// except that a text's characters that go on into the next record start there with new flags.
class SharedStrings
{
public:
    explicit SharedStrings(std::vector<QByteArrayView> pieces) : m_pieces(std::move(pieces)) {}

    void read(QStringList &texts, QSet<quint32> &spanning)
    {
        quint32 count = 0;
        if (!number(count, 4) || !skip(4))
            return;
        // Each text takes at least three bytes: a count larger than that is damage.
        texts.reserve(qsizetype(std::min<quint64>(count, quint64(remaining()) / 3)));
        for (quint32 i = 0; i < count; ++i) {
            QString text;
            const size_t first = m_piece;
            // Damage ends the list here, but the texts before it keep their numbers.
            if (!string(text))
                break;
            // A changed piece number means that reading this text moved on to a later record.
            if (m_piece != first)
                spanning.insert(i);
            texts.append(text);
        }
    }

private:
    qint64 remaining() const
    {
        qint64 left = 0;
        for (size_t i = m_piece; i < m_pieces.size(); ++i)
            left += m_pieces[i].size() - (i == m_piece ? m_at : 0);
        return left;
    }

    // Moves to the next piece when this one is used up; false at the end.
    bool available()
    {
        // A loop and not a single step, because a piece may be empty.
        while (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].size()) {
            ++m_piece;
            m_at = 0;
        }
        return m_piece < m_pieces.size();
    }

    bool number(quint32 &out, int bytes)
    {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            if (!available())
                return false;
            // Byte by byte, lowest first, because a number may begin in one record and end in the
            // next: 34 then 12 (hex) gives 0x1234.
            out |= quint32(quint8(m_pieces[m_piece][m_at++])) << (8 * i);
        }
        return true;
    }

    bool skip(qint64 bytes)
    {
        while (bytes > 0) {
            if (!available())
                return false;
            const qint64 step = std::min<qint64>(bytes, m_pieces[m_piece].size() - m_at);
            m_at += step;
            bytes -= step;
        }
        return true;
    }

    bool string(QString &text)
    {
        quint32 count = 0;
        quint32 flags = 0;
        quint32 runs = 0;
        quint32 extra = 0;
        if (!number(count, 2) || !number(flags, 1) || ((flags & 0x08) && !number(runs, 2)) || ((flags & 0x04) && !number(extra, 4)))
            return false;
        text.reserve(count);
        bool wide = flags & 0x01;
        while (text.size() < qsizetype(count)) {
            // Only characters get new flags after a record break; the numbers before them and the
            // bytes skipped at the end run straight on.
            if (m_at >= m_pieces[m_piece].size()) {
                // Characters that go on in the next record: it starts with their flags.
                quint32 next = 0;
                if (!available() || !number(next, 1))
                    return false;
                wide = next & 0x01;
            }
            const QByteArrayView piece = m_pieces[m_piece];
            // With 10 one-byte characters to read and 4 bytes left in the piece, 4 are taken now
            // and 6 after the next flags, which may switch to two bytes each.
            const qsizetype fits = std::min<qsizetype>(count - text.size(), (piece.size() - m_at) / (wide ? 2 : 1));
            // A single byte left for a two-byte character would otherwise keep the loop running
            // for ever.
            if (fits == 0)
                return false;
            appendChars(text, piece, m_at, fits, wide);
            m_at += fits * (wide ? 2 : 1);
        }
        // The formatting runs and the extra data follow the characters and must be passed over, or
        // the next text would start in the middle of them.
        return skip(qint64(runs) * 4 + extra);
    }

    std::vector<QByteArrayView> m_pieces;
    size_t m_piece = 0;
    qsizetype m_at = 0;
};

// A BIFF8 sheet name: one byte of count, flags, then the characters.
QString shortText8(QByteArrayView body)
{
    if (body.size() < 2)
        return QString();
    const qsizetype count = quint8(body[0]);
    const bool wide = body[1] & 0x01;
    QString out;
    // A count larger than the body is cut to the characters that are there.
    appendChars(out, body, 2, std::min<qsizetype>(count, (body.size() - 2) / (wide ? 2 : 1)), wide);
    return out;
}

} // namespace

QString text8(QByteArrayView body, Records *records)
{
    if (body.size() < 3)
        return QString();
    const quint16 count = u16(body, 0);
    quint8 flags = quint8(body[2]);
    // The optional sizes stand between the flags and the characters: with both bits set the
    // characters start at 3 + 2 + 4 = 9.
    qsizetype at = 3 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
    QString out;
    out.reserve(count);
    QByteArrayView piece = body;
    while (true) {
        const qsizetype wide = flags & 0x01 ? 2 : 1;
        const qsizetype fits = std::min<qsizetype>(count - out.size(), std::max<qsizetype>(0, piece.size() - at) / wide);
        appendChars(out, piece, at, fits, wide == 2);
        at += fits * wide;
        // Without records the text ends with its body. With them it goes on as long as CONTINUE
        // records follow, and a text cut short is returned as far as it got.
        if (out.size() >= count || !records || !records->continuation(piece) || piece.isEmpty())
            break;
        flags = quint8(piece[0]);
        at = 1;
    }
    return out;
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
        // Callers have to expect a null pointer for a code that is not listed.
        return nullptr;
    }
}

namespace {

// A format the workbook writes out is read from its code, whatever number it has.
CellText::NumberKind kindOfFormat(const QHash<int, QString> &formats, int format)
{
    const auto code = formats.constFind(format);
    return code == formats.cend() ? CellText::kindOfFormat(format, QString()) : CellText::kindOfFormat(-1, *code);
}

} // namespace

QString Globals::numberText(double value, int xf) const
{
    // An XF the workbook does not define gives the plain number.
    if (xf < 0 || size_t(xf) >= xfFormats.size())
        return CellText::number(value);
    return CellText::serial(value, kindOfFormat(formats, xfFormats[size_t(xf)]), date1904);
}

std::vector<bool> Globals::elapsedXfs() const
{
    // Workbooks hold thousands of XFs over a few formats: each format is looked at once.
    QHash<int, bool> elapsedFormats;
    std::vector<bool> elapsed(xfFormats.size());
    bool any = false;
    for (size_t xf = 0; xf < xfFormats.size(); ++xf) {
        const int format = xfFormats[xf];
        auto known = elapsedFormats.constFind(format);
        if (known == elapsedFormats.cend())
            known = elapsedFormats.insert(format, kindOfFormat(formats, format) == CellText::NumberKind::Elapsed);
        elapsed[xf] = *known;
        any = any || *known;
    }
    // The result is empty when no XF shows elapsed time, so its size has to be checked before an
    // XF is looked up in it.
    return any ? elapsed : std::vector<bool>();
}

QString Globals::byteText(QByteArrayView body, int lengthBytes) const
{
    // The count in front of the text takes one byte or two, as lengthBytes says, and is cut below
    // to the bytes present.
    const qsizetype count = lengthBytes == 1 ? (body.isEmpty() ? 0 : quint8(body[0])) : u16(body, 0);
    const QByteArrayView rest = from(body, lengthBytes);
    // Code page 1252 asks for "windows-1252"; a name Qt has no decoder for falls back to Latin-1.
    QStringDecoder decoder(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    return decoder(rest.first(std::min<qsizetype>(count, rest.size())));
}

Globals readGlobals(Records &records, bool withSharedStrings)
{
    Globals g;
    // A stream that does not start with a BOF gives a Globals whose valid is not set here.
    if (!records.next() || records.type != kBof)
        return g;
    g.valid = true;
    // The version must be known before the other records, because it decides how formats and sheet
    // names are read.
    g.biff8 = u16(records.body, 0) == 0x0600;
    while (records.next() && records.type != kEof) {
        const QByteArrayView body = records.body;
        switch (records.type) {
        case kFilePass:
            // What follows is encrypted.
            g.encrypted = true;
            // The result is still valid, with encrypted set and whatever came before this record.
            return g;
        case kDateMode:
            g.date1904 = u16(body, 0) == 1;
            break;
        case kCodePage:
            // byteText uses the code page known at that moment, so this counts for the names read
            // after it.
            g.codePage = u16(body, 0);
            break;
        case kFormat:
            g.formats.insert(u16(body, 0), g.biff8 ? text8(from(body, 2)) : g.byteText(from(body, 2), 1));
            break;
        case kXf:
            // The position in this list is the XF number that numberText and elapsedXfs go by, so
            // no XF record may be skipped.
            g.xfFormats.push_back(u16(body, 2));
            break;
        case kBoundSheet:
            g.sheets.push_back({g.biff8 ? shortText8(from(body, 6)) : g.byteText(from(body, 6), 1), u32(body, 0),
                                body.size() > 5 ? quint8(body[5]) : quint8(0)});
            break;
        case kSst:
            if (withSharedStrings && g.biff8) {
                std::vector<QByteArrayView> pieces{body};
                QByteArrayView piece;
                // The record after the last CONTINUE stays unread for the outer loop. When the
                // strings are not wanted, that loop passes over the CONTINUE records itself.
                while (records.continuation(piece))
                    pieces.push_back(piece);
                SharedStrings(std::move(pieces)).read(g.sharedStrings, g.spanningStrings);
            }
            break;
        default:
            break;
        }
    }
    return g;
}

} // namespace Biff
