/*
 * Lists and reads the sheets of an .xls workbook through a helper process: one run when the object
 * is made fetches the names, and each readRows starts another that sends rows until it ends or the
 * handler returns false.
 */
#include "XlsSource.h"

#include "AppError.h"
#include "ExtractProcess.h"

XlsSource::XlsSource(const QString &fileName) : m_fileName(fileName)
{
    ExtractProcess helper({QStringLiteral("xls"), QStringLiteral("names"), fileName}, fileName);
    while (helper.next() != ExtractProcess::Frame::Done)
        m_names = helper.names;
}

QStringList XlsSource::sheetNames()
{
    return m_names;
}

void XlsSource::readRows(int sheet, const RowHandler &onRow)
{
    if (sheet < 0 || sheet >= m_names.size())
        throw AppError(QStringLiteral("The workbook has no sheet number %1.").arg(sheet + 1));
    // The helper counts sheets from 0, the message above from 1.
    ExtractProcess helper({QStringLiteral("xls"), QStringLiteral("rows"), m_fileName, QString::number(sheet)}, m_fileName);
    QStringList cells;
    while (helper.next() == ExtractProcess::Frame::Row) {
        cells.clear();
        for (const QVariant &value : std::as_const(helper.values))
            cells << value.toString();
        if (!onRow(helper.row, cells)) {
            helper.stop();
            return;
        }
    }
}
