#pragma once

#include "SheetSource.h"

// Excel 97-2003 workbooks (.xls, BIFF5 and BIFF8) read through freexl.
class XlsSource : public SheetSource
{
public:
    // Throws AppError when the file is not a workbook freexl can read.
    explicit XlsSource(const QString &fileName);
    ~XlsSource() override;

    QStringList sheetNames() override;
    void readRows(int sheet, const RowHandler &onRow) override;

private:
    const void *m_handle = nullptr;
    QString m_fileName;
    QStringList m_names;
};
