#include "TableReader.h"

#include "AccessTableReader.h"
#include "AppError.h"
#include "JsonTableReader.h"
#include "SheetTableReader.h"
#include "TextSource.h"
#include "XlsSource.h"
#include "XlsxSource.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<TableReader> TableReader::open(const QString &fileName, const QString &delimiter)
{
    // Only spaces count as "no delimiter": a tab is the delimiter of tab-separated files.
    if (!QString(delimiter).remove(QLatin1Char(' ')).isEmpty())
        return std::make_unique<SheetTableReader>(std::make_unique<TextSource>(fileName, delimiter.at(0)), true);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb"))
        return std::make_unique<AccessTableReader>(fileName);
    if (suffix == QLatin1String("json"))
        return std::make_unique<JsonTableReader>(fileName);
    // Workbooks are told by their content: files are often saved under the other extension.
    if (head.startsWith("PK\x03\x04"))
        return std::make_unique<SheetTableReader>(std::make_unique<XlsxSource>(fileName), false);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return std::make_unique<SheetTableReader>(std::make_unique<XlsSource>(fileName), false);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("tsv"))
        throw AppError(QStringLiteral("%1 is a text file: choose its delimiter with \"Get File 2...\".").arg(fileName));
    throw AppError(QStringLiteral("%1 is not a workbook that can be read.").arg(fileName));
}
