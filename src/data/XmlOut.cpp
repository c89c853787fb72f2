#include "XmlOut.h"


void XmlOut::declaration(const char *text)
{
    m_out += text;
}

void XmlOut::newline(int depth)
{
    if (!m_indent)
        return;
    m_out += "\r\n";
    m_out.append(depth * 2, ' ');
}

void XmlOut::closeStartTag()
{
    if (m_startTagOpen) {
        m_out += '>';
        m_startTagOpen = false;
    }
}

void XmlOut::start(const QByteArray &name)
{
    closeStartTag();
    if (m_indent && (!m_out.isEmpty()))
        newline(int(m_open.size()));
    m_out += '<';
    m_out += name;
    m_open.push_back(name);
    m_startTagOpen = true;
    m_hadChildren = false;
}

void XmlOut::attribute(const char *name, QStringView value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    escape(m_out, value);
    m_out += '"';
}

void XmlOut::attribute(const QByteArray &name, QStringView value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    escape(m_out, value);
    m_out += '"';
}

void XmlOut::attributeRaw(const char *name, const QByteArray &value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    m_out += value;
    m_out += '"';
}

void XmlOut::end()
{
    const QByteArray name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out += "/>";
        m_startTagOpen = false;
    } else {
        newline(int(m_open.size()));
        m_out += "</";
        m_out += name;
        m_out += '>';
    }
}

QByteArray XmlOut::take()
{
    if (m_indent)
        m_out += "\r\n";
    return std::move(m_out);
}

void XmlOut::escape(QByteArray &out, QStringView text)
{
    // Characters XML 1.0 cannot carry even as references (other C0 controls) are left out, so
    // that the document stays readable.
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x3f || (c != '&' && c != '<' && c != '>' && c != '"' && c >= 0x20))
            continue;
        flush(i);
        plainFrom = i + 1;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#013;"; break;
        case '\n': out += "&#010;"; break;
        case '\t': out += "&#009;"; break;
        default: break;
        }
    }
    flush(text.size());
}
