#pragma once

#include <QByteArrayView>
#include <QString>

// Text forms of cell values as the import windows receive them: numbers in general form with a
// "." decimal point, dates as dd/MM/yyyy, times as HH:mm:ss, elapsed times as their hours in
// all, then :mm:ss ("255:10:10", "-01:30:00"), booleans as TRUE or FALSE.
namespace CellText {

// Elapsed: a time of a format that counts past a day ([h]:mm:ss, [mm]:ss, [ss]).
enum class NumberKind { Number, Date, Time, DateTime, Elapsed };

QString number(double value);
// The general form of a stored number: its own text when that is a plain decimal of at most 15
// significant digits (the common case, and much faster), otherwise number(value).
QString general(const QString &stored, double value);
QString boolean(bool value);
// A serial day number of the workbook's date system (1900 or 1904) shown as the given kind; a null
// text for a date or date-time past 31/12/9999, which no calendar form of ours shows.
QString serial(double value, NumberKind kind, bool date1904);
// serial() for a date, time, date-time or elapsed kind written as ASCII into out (room for 19 characters);
// returns the length, or -1 when serial() gives the number form instead.
int serialAscii(double value, NumberKind kind, bool date1904, char *out);
// True when general(stored, value) is the stored text itself, read from its UTF-8 bytes.
bool isGeneralForm(QByteArrayView stored);
// What kind of value a number format code shows; builtinId is the format's number.
NumberKind kindOfFormat(int builtinId, const QString &code);
// The reference of a cell, rows and columns from 0 ("B3").
QString cellName(int row, int column);
// ISO texts YYYY-MM-DD, YYYY-MM-DD HH:MM:SS[.fff] or HH:MM:SS in the program's form.
QString fromIso(const QString &iso);

} // namespace CellText
