#pragma once

#include "ZipArchive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A small pull scanner for the sheet XML of a workbook, the one part that can be hundreds of
// megabytes: it walks the inflated UTF-8 bytes in chunks without building strings for markup,
// which a general XML reader does at several times the cost. It checks what a reader of cell data
// relies on (tags closed in order, attribute quoting, entities, the end of the document) and
// refuses document type declarations. Names are compared without their namespace prefix.
class SheetXmlScanner
{
public:
    enum class Token { Start, End, Text, EndOfDocument };

    SheetXmlScanner(ZipArchive::Entry &entry, const QString &partName);
    // Reads the XML through read(data, maxSize), which works like ZipArchive::Entry::read.
    SheetXmlScanner(std::function<qint64(char *, qint64)> read, const QString &partName);

    // The attributes of a cell element read whole by nextCell(); views valid until the next call.
    struct Cell
    {
        QByteArrayView ref, type, style;
        bool inlineText = false; // the text came from an inline string (<is>)
    };

    // Throws AppError on malformed XML.
    Token next();
    // At a cell element (<c>) of a common form - empty, one <v>, or one inline string of one plain
    // <t> - reads it whole, makes its text the current Text (see appendUtf8) and returns true.
    // Otherwise moves nothing and returns false, and next() takes the element token by token.
    bool nextCell(Cell &cell);
    // At a shared string item (<si>) of the common form - one plain <t> - reads it whole, makes its
    // text the current Text and returns true. Otherwise moves nothing and returns false, and next()
    // takes the element token by token.
    bool nextStringItem();
    // Local name of the current Start or End element.
    QByteArrayView name() const { return m_name; }
    // True when the current element's local name is the given one (cheaper than comparing views).
    template<qsizetype N>
    bool is(const char (&literal)[N]) const
    {
        return m_name.size() == N - 1 && std::memcmp(m_name.data(), literal, N - 1) == 0;
    }
    // Raw value of an attribute of the current Start element (by local name); empty when absent.
    template<qsizetype N>
    QByteArrayView attribute(const char (&localName)[N]) const
    {
        for (const auto &[attrName, value] : m_attributes) {
            if (attrName.size() == N - 1 && std::memcmp(attrName.data(), localName, N - 1) == 0)
                return value;
        }
        return {};
    }
    // Appends the current Text token, entities resolved, to out as UTF-8. A text that is not
    // UTF-8 is damage the caller names (the sheet and the cell): false, and nothing is appended.
    [[nodiscard]] bool appendUtf8(std::string &out) const;
    // The text as a general XML reader gives it, for parts that one read before: line ends
    // (CR LF, a lone CR) become LF. False, and nothing appended, for a text that is not UTF-8.
    [[nodiscard]] bool appendXmlText(std::string &out) const;
    // Skips to the end of the current Start element.
    void skipElement();
    [[noreturn]] void fail(const QString &why) const;

private:
    bool refill();
    qsizetype findTagEnd(qsizetype from, QByteArrayView terminator);
    void parseStart(qsizetype begin, qsizetype end);
    QByteArray resolveEntities(QByteArrayView text) const;

    std::function<qint64(char *, qint64)> m_read;
    QString m_part;
    QByteArray m_buf;
    qsizetype m_chunk = 0; // what the next refill asks for: small at first, a few times larger each time
    bool m_short = false; // the last refill got less than it asked for
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_pendingEnd = false;
    bool m_cdata = false;
    QByteArrayView m_name;
    QByteArray m_text;
    QByteArrayView m_textView;
    bool m_textPlain = false; // m_textView is known to be ASCII without entities
    std::string m_endName;
    std::vector<std::pair<QByteArrayView, QByteArrayView>> m_attributes;
    std::vector<std::string> m_stack;
    bool m_sawRoot = false;
};
