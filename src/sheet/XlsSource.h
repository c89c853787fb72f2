#pragma once

#include "SheetSource.h"

// Excel 97-2003 workbooks (.xls, BIFF5 and BIFF8), read through freexl in the extract helper.
class XlsSource : public SheetSource
{
public:
    // Throws AppError when the file is not a workbook that can be read.
    explicit XlsSource(const QString &fileName);

    QStringList sheetNames() override;
    void readRows(int sheet, const RowHandler &onRow) override;

private:
    QString m_fileName;
    QStringList m_names;
};
