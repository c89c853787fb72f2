#pragma once

#include "SheetSource.h"

#include <QByteArray>

// A delimited text file seen as one sheet: one row per line, values split at one separator
// character; a value in double quotes may hold the separator, line breaks and doubled quotes.
class TextSource : public SheetSource
{
public:
    // Throws AppError when the file cannot be read.
    TextSource(const QString &fileName, QChar separator);
    TextSource(const QByteArray &bytes, const QString &name, QChar separator);

    QStringList sheetNames() override;
    void readRows(int sheet, const RowHandler &onRow) override;
    void readRowsUtf8(int sheet, const Utf8RowHandler &onRow) override;
    // The whole text: the rows kept between reading the widths and loading refer to their plain
    // values in it rather than copy them.
    QByteArrayView lastingText() const override { return m_text; }

    // UTF-8 or UTF-16 after a byte-order mark, UTF-8 without one when the bytes are valid UTF-8,
    // otherwise Windows-1252 (the code page the files were written in on their way here). Bytes
    // that hold UTF-8 characters beyond ASCII but are not valid UTF-8 throw AppError naming the
    // first line that is not (name: the file's, for the message): read as Windows-1252 every
    // other character beyond ASCII would change. So does UTF-16 holding half of a surrogate pair.
    static QString decode(const QByteArray &bytes, const QString &name);

private:
    static QByteArray toUtf8(const QByteArray &bytes, const QString &name); // decode() as UTF-8

    QByteArray m_text; // UTF-8
    QString m_name;
    QByteArray m_separator; // UTF-8
};
