#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The records of an .xls workbook stream (BIFF5 and BIFF8) and what its workbook part says, read
// with bounds on every length the file gives.
namespace Biff {

enum Record : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

quint16 u16(QByteArrayView bytes, qsizetype at);
quint32 u32(QByteArrayView bytes, qsizetype at);
double f64(QByteArrayView bytes, qsizetype at);
// The bytes from at on (none when at is past the end).
QByteArrayView from(QByteArrayView bytes, qsizetype at);

// The records of a stream one at a time.
class Records
{
public:
    explicit Records(const QByteArray &stream) : m_stream(stream) {}

    bool seek(qint64 at);
    // False at the end of the stream or where a record claims more than is left.
    bool next();
    // Takes the CONTINUE record right after the current one, if there is one.
    bool continuation(QByteArrayView &out);

    quint16 type = 0;
    QByteArrayView body;

private:
    bool take(quint16 &takenType, QByteArrayView &takenBody);

    const QByteArray &m_stream;
    qint64 m_next = 0;
};

struct Sheet
{
    QString name;
    qint64 offset = 0; // of the sheet's BOF record in the stream
    quint8 kind = 0;   // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

// What the workbook part says.
struct Globals
{
    bool valid = false; // the stream starts with a workbook's BOF
    bool biff8 = true;
    bool date1904 = false;
    bool encrypted = false;
    int codePage = 1252;
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    std::vector<Sheet> sheets;
    QStringList sharedStrings;
    // The shared texts whose characters go on from one record into the next.
    QSet<quint32> spanningStrings;

    // A number as a cell of the given XF shows it.
    QString numberText(double value, int xf) const;
    // Per XF, whether its cells show elapsed times ([h]:mm:ss...); empty when none does.
    std::vector<bool> elapsedXfs() const;
    // A BIFF5 text: its length in lengthBytes, then bytes of the workbook's code page.
    QString byteText(QByteArrayView body, int lengthBytes) const;
};

// Reads the workbook part, from the stream's start to its EOF; the shared strings only when asked.
Globals readGlobals(Records &records, bool withSharedStrings);

// A BIFF8 text at the start of body: count of characters, flags, then the characters (one byte
// each, or two), going on in the CONTINUE records after the current one when records is given,
// each piece with flags of its own.
QString text8(QByteArrayView body, Records *records = nullptr);

// The text a spreadsheet program shows for an error code, or null for a code it does not have.
const char *errorText(quint8 code);

} // namespace Biff
