#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A small UTF-8 XML writer for the table documents. QXmlStreamWriter would do, but the packet
// format wants CR, LF and TAB in attribute values as "&#013;", "&#010;" and "&#009;", and a
// 100,000-row packet is written several times faster straight into one buffer.
class XmlOut
{
public:
    explicit XmlOut(bool indent) : m_indent(indent)
    {
        m_out.reserve(1024);
        m_open.reserve(8); // a packet nests four deep, a nested table three more
    }

    void declaration(const char *text);
    void start(const QByteArray &name); // "<name": attributes follow
    // A literal name is kept without a copy until its end tag.
    template <qsizetype N>
    void start(const char (&name)[N])
    {
        start(QByteArray::fromRawData(name, N - 1));
    }
    void attribute(const char *name, QStringView value);
    void attribute(const QByteArray &name, QStringView value);
    void attributeRaw(const char *name, const QByteArray &value); // text that needs no escaping
    void end(); // closes the innermost element: "/>" when it got no children

    QByteArray take();

    static void escape(QByteArray &out, QStringView text);

private:
    void closeStartTag();
    void newline(int depth);

    QByteArray m_out;
    std::vector<QByteArray> m_open;
    bool m_startTagOpen = false;
    bool m_hadChildren = false;
    bool m_indent;
};

// Field names as XML names: characters a name may not hold are written "_xHHHH_" (the common
// convention), so a column headed "Item Code" stays readable; readers decode it back.
namespace XmlName {
QByteArray encode(const QString &name);
QString decode(QStringView name);
} // namespace XmlName
