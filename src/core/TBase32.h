#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Bytes held as Base32 5-bit values (0 to 31), most significant bits first, as RFC 4648 cuts them.
struct TBase32
{
    std::vector<quint8> Data;

    static TBase32 Create(const QByteArray &Src); // n bytes give ceil(8n / 5) values
    // The text's bytes in the ANSI code page (Windows-1252), or its UTF-16 little-endian bytes
    // when it holds a character that code page cannot represent.
    static TBase32 Create(const QString &Src);

    QByteArray DecodeAsBytes() const; // m values give floor(5m / 8) bytes
};

// True when the text cannot be written in the ANSI code page (Windows-1252) without loss.
bool HasNonAnsiChars(const QString &text);
