#include "DataPacketQuick.h"

#include "DataPacketParts.h"
#include "MemTable.h"

#include <QStringDecoder>

#include <cstring>

namespace DataPacketQuick {

namespace {

using DataPacketParts::Schema;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A character XML lets a reference stand for.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Invalid UTF-8 and the two characters XML forbids outright are left to the full reader.
bool isPlainUtf8(const QByteArray &xml)
{
    bool ascii = true;
    for (const char c : xml) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return true;
    if (xml.contains("\xEF\xBF\xBE") || xml.contains("\xEF\xBF\xBF"))
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)QString(decoder(xml));
    return !decoder.hasError();
}

struct Attribute
{
    QByteArrayView name;
    QByteArrayView raw; // as it stands between the quotes
    bool plain = true;  // ASCII without references: the raw bytes are the value
};

// The value an attribute's text stands for; false for a reference the plain form does not use.
bool decode(const Attribute &a, QString &out)
{
    if (a.plain) {
        out = QString::fromLatin1(a.raw);
        return true;
    }
    out.clear();
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = a.raw.indexOf('&', from);
        out += QString::fromUtf8(a.raw.sliced(from, (amp < 0 ? a.raw.size() : amp) - from));
        if (amp < 0)
            return true;
        const qsizetype semi = a.raw.indexOf(';', amp);
        if (semi < 0)
            return false;
        const QByteArrayView ref = a.raw.sliced(amp + 1, semi - amp - 1);
        from = semi + 1;
        if (ref == "amp")
            out += QLatin1Char('&');
        else if (ref == "lt")
            out += QLatin1Char('<');
        else if (ref == "gt")
            out += QLatin1Char('>');
        else if (ref == "quot")
            out += QLatin1Char('"');
        else if (ref == "apos")
            out += QLatin1Char('\'');
        else if (ref.size() >= 2 && ref.size() <= 8 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
            char32_t code = 0;
            for (const char c : digits) {
                const int d = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f'   ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                                    : -1;
                if (d < 0)
                    return false;
                code = code * (hex ? 16 : 10) + char32_t(d);
            }
            if (digits.isEmpty() || !isXmlChar(code))
                return false;
            const char32_t one[1] = {code};
            out += QString::fromUcs4(one, 1);
        } else {
            return false;
        }
    }
}

class Scanner
{
public:
    enum class Next { Attribute, Empty, Open, Other };

    explicit Scanner(QByteArrayView xml) : m_p(xml.begin()), m_end(xml.end()) {}

    bool take(QByteArrayView literal)
    {
        if (m_end - m_p < literal.size() || std::memcmp(m_p, literal.data(), size_t(literal.size())) != 0)
            return false;
        m_p += literal.size();
        return true;
    }

    // An end tag, or a whole element without attributes, after the blanks before it.
    bool tag(QByteArrayView literal)
    {
        skipBlanks();
        return take(literal);
    }

    // "<name", after the blanks before it, followed by what may follow a name.
    bool startTag(QByteArrayView name)
    {
        skipBlanks();
        const char *at = m_p;
        if (take("<") && take(name) && m_p < m_end && (isBlank(*m_p) || *m_p == '/' || *m_p == '>'))
            return true;
        m_p = at;
        return false;
    }

    // The next attribute of the start tag, or its end: "/>" (Empty) or ">" (Open).
    Next next(Attribute &a)
    {
        const char *before = m_p;
        skipBlanks();
        if (m_p == m_end)
            return Next::Other;
        if (*m_p == '/')
            return ++m_p, take(">") ? Next::Empty : Next::Other;
        if (*m_p == '>')
            return ++m_p, Next::Open;
        if (m_p == before || !isNameStart(*m_p))
            return Next::Other;
        const char *name = m_p;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        a.name = QByteArrayView(name, m_p);
        if (!take("=\""))
            return Next::Other;
        const char *value = m_p;
        a.plain = true;
        for (; m_p < m_end && *m_p != '"'; ++m_p) {
            const auto c = static_cast<unsigned char>(*m_p);
            // XML turns a raw line break or tab in a value into a blank; the plain form never has one.
            if (c == '<' || c < 0x20)
                return Next::Other;
            if (c == '&' || c >= 0x80)
                a.plain = false;
        }
        if (m_p == m_end)
            return Next::Other;
        a.raw = QByteArrayView(value, m_p++);
        return Next::Attribute;
    }

    bool atEnd()
    {
        skipBlanks();
        return m_p == m_end;
    }

private:
    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    const char *m_p;
    const char *m_end;
};

// The attributes of one start tag up to "/>"; false for a repeated name or anything else.
bool emptyElementAttributes(Scanner &in, std::vector<Attribute> &attributes)
{
    attributes.clear();
    Attribute a;
    for (;;) {
        switch (in.next(a)) {
        case Scanner::Next::Empty:
            return true;
        case Scanner::Next::Open:
        case Scanner::Next::Other:
            return false;
        case Scanner::Next::Attribute:
            for (const Attribute &other : attributes) {
                if (other.name == a.name)
                    return false;
            }
            attributes.push_back(a);
            break;
        }
    }
}

bool readFields(Scanner &in, std::vector<FieldDef> &defs)
{
    std::vector<Attribute> attributes;
    std::vector<QString> values;
    while (in.startTag("FIELD")) {
        if (!emptyElementAttributes(in, attributes))
            return false;
        values.resize(attributes.size());
        for (size_t i = 0; i < attributes.size(); ++i) {
            if (!decode(attributes[i], values[i]))
                return false;
        }
        const auto attribute = [&](QLatin1StringView name) -> QStringView {
            for (size_t i = 0; i < attributes.size(); ++i) {
                if (attributes[i].name == QByteArrayView(name.data(), name.size()))
                    return values[i];
            }
            return {};
        };
        QString fault;
        FieldDef def = DataPacketParts::fieldFrom(attribute, &fault);
        if (!fault.isEmpty() || def.type == FieldType::DataSet || !DataPacketParts::duplicateOf(defs, def).isEmpty())
            return false;
        defs.push_back(std::move(def));
    }
    return !defs.empty();
}

// The table's parameters: none, or only the next automatic number.
bool readParams(Scanner &in, qint64 &autoInc)
{
    std::vector<Attribute> attributes;
    if (!in.startTag("PARAMS") || !emptyElementAttributes(in, attributes))
        return false;
    QString value;
    for (const Attribute &a : attributes) {
        if (a.name != "AUTOINCVALUE" || !decode(a, value))
            return false;
        autoInc = value.toLongLong(); // as the XML reader takes it: 0 when unreadable
    }
    return true;
}

// The field an attribute of a row names, as the full reader finds it when the name is the
// field's own: -1 for any other name (letter case, encoded characters, "RowState").
int fieldOf(const Schema &schema, QByteArrayView name, int expect)
{
    const QLatin1StringView text(name.data(), name.size());
    const int count = int(schema.defs.size());
    if (expect < count && schema.defs[size_t(expect)].name == text)
        return expect;
    if (text == QLatin1StringView("RowState"))
        return -1;
    for (int f = 0; f < count; ++f) {
        if (schema.defs[size_t(f)].name == text)
            return f;
    }
    return -1;
}

bool readRows(Scanner &in, const Schema &schema, MemTable &table)
{
    RowStore &rows = table.rowStore();
    RowStore::Builder b(rows);
    std::vector<Attribute> attributes;
    QString value;
    while (in.startTag("ROW")) {
        if (!emptyElementAttributes(in, attributes))
            return false;
        b.reset();
        int expect = 0;
        for (const Attribute &a : attributes) {
            const int f = fieldOf(schema, a.name, expect);
            if (f < 0 || schema.kinds[size_t(f)] == ValueKind::Nested)
                return false;
            expect = f + 1;
            if (a.plain && schema.kinds[size_t(f)] == ValueKind::Text && !schema.base64[size_t(f)]) {
                b.setUtf8(f, a.raw); // ASCII: already the UTF-8 the row keeps
                continue;
            }
            if (!decode(a, value) || !DataPacketParts::setValue(b, schema, f, value))
                return false;
        }
        rows.append(b);
    }
    return true;
}

} // namespace

bool read(MemTable &fresh, const QByteArray &xml)
{
    if (!isPlainUtf8(xml))
        return false;
    Scanner in(xml);
    Schema schema;
    qint64 autoInc = 0;
    if (!in.take("<?xml version=\"1.0\" standalone=\"yes\"?>") || !in.tag("<DATAPACKET Version=\"2.0\">")
        || !in.tag("<METADATA>") || !in.tag("<FIELDS>") || !readFields(in, schema.defs) || !in.tag("</FIELDS>")
        || !readParams(in, autoInc) || !in.tag("</METADATA>"))
        return false;
    schema.complete();
    fresh.setFieldDefs(schema.defs);
    if (!in.tag("<ROWDATA/>")) {
        if (!in.tag("<ROWDATA>") || !readRows(in, schema, fresh) || !in.tag("</ROWDATA>"))
            return false;
    }
    if (!in.tag("</DATAPACKET>") || !in.atEnd())
        return false;
    fresh.finishLoad(autoInc);
    return true;
}

} // namespace DataPacketQuick
