#pragma once

#include <QString>

// Text helpers shared by the windows: captions, delimited lists, column names.

// The text, or its middle replaced by "..." when it is longer than maxLength: the first
// maxLength / 2 - 2 and the last maxLength / 2 - 1 characters stay. Never longer than maxLength:
// below 4 the text is just cut to maxLength characters.
QString ShortenText(const QString &text, int maxLength);

// A value as a log line or message quotes it: whole up to maxLength characters, else its first
// maxLength characters, "..." and its full length, so one huge cell cannot flood a log.
QString CutValue(const QString &value, int maxLength = 200);

// The index-th field (from 0) of the text split at the delimiter, the empty text when there are
// fewer. Only the delimiter splits and empty fields count; a field that begins with a double
// quote runs to its closing quote ("" inside stands for one quote) and loses its quotes.
QString GetDelimitedField(const QString &text, int index, QChar delimiter);

// GetDelimitedField with ";" as the delimiter, trimmed of blanks at both ends.
QString GetSemicolonField(const QString &text, int index);

// The text without spaces (tabs stay).
QString RemoveBlanks(const QString &text);

// The text without line feeds, carriage returns and the characters " ( ) * - / : < > ? \ |.
QString StripSpecialChars(const QString &text);

// The whole number the text holds (blanks around it allowed); anything else raises AppError
// "'<text>' is not a valid integer value", the message users know from stored settings.
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
