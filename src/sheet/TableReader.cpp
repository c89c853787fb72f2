#include "TableReader.h"

#include "AccessTableReader.h"
#include "AppError.h"
#include "CompoundDirectory.h"
#include "JsonTableReader.h"
#include "SheetTableReader.h"
#include "TextSource.h"
#include "XlsSource.h"
#include "XlsxSource.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Workbooks up to this size are read whole when they are opened.
constexpr qint64 kReadWhole = 4 << 20;

// Compound files hold more than Excel 97-2003 workbooks; the streams tell a password-protected
// Office Open XML workbook, which the .xls reader would only call damaged.
bool hasStream(const QStringList &streams, const char *name)
{
    return streams.contains(QLatin1String(name), Qt::CaseInsensitive);
}

std::unique_ptr<TableReader> openCompoundFile(const QString &fileName)
{
    const QStringList streams = CompoundDirectory::streamNames(fileName);
    if (hasStream(streams, "EncryptionInfo") && hasStream(streams, "EncryptedPackage"))
        throw AppError(QStringLiteral("The workbook %1 cannot be read: it is protected by a password. Remove the password "
                                      "in the spreadsheet program, save the workbook and load it again.")
                           .arg(fileName));
    return std::make_unique<SheetTableReader>(std::make_unique<XlsSource>(fileName));
}

} // namespace

std::unique_ptr<TableReader> TableReader::open(const QString &fileName, const QString &delimiter)
{
    // Only spaces count as "no delimiter": a tab is the delimiter of tab-separated files.
    if (!QString(delimiter).remove(QLatin1Char(' ')).isEmpty())
        return std::make_unique<SheetTableReader>(std::make_unique<TextSource>(fileName, delimiter.at(0)), delimiter.at(0));
    // Unbuffered: the head is a few bytes and the rest, when wanted, is read whole in one go.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    const QByteArray head = file.read(8);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool workbook = head.startsWith("PK\x03\x04") && suffix != QLatin1String("mdb") && suffix != QLatin1String("accdb")
                          && suffix != QLatin1String("json");
    // A small workbook is read whole while it is open here: its entries then come from memory
    // instead of the file being opened and searched again (an unattended run of many one-row files).
    // The rest is read by the size just asked: readAll() would ask the size once more.
    const qint64 size = workbook ? file.size() : 0;
    const QByteArray whole = workbook && size <= kReadWhole ? head + file.read(qMax<qint64>(0, size - head.size())) : QByteArray();
    file.close();
    if (suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb"))
        return std::make_unique<AccessTableReader>(fileName);
    if (suffix == QLatin1String("json"))
        return std::make_unique<JsonTableReader>(fileName);
    // Workbooks are told by their content: files are often saved under the other extension.
    if (workbook && !whole.isEmpty())
        return std::make_unique<SheetTableReader>(std::make_unique<XlsxSource>(fileName, whole));
    if (workbook)
        return std::make_unique<SheetTableReader>(std::make_unique<XlsxSource>(fileName));
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openCompoundFile(fileName);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("tsv"))
        throw AppError(QStringLiteral("%1 is a text file: choose its delimiter with \"Get File 2...\".").arg(fileName));
    throw AppError(QStringLiteral("%1 is not a workbook that can be read.").arg(fileName));
}
