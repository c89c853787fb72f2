/*
 * Chooses the workbook format from the file name's extension alone, ignoring case; no file is
 * opened here.
 */
#include "TableWriter.h"

#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QFileInfo>

std::unique_ptr<TableWriter> TableWriter::forFile(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return std::make_unique<XlsWriter>();
    return std::make_unique<XlsxWriter>();
}
