#pragma once

#include "SheetSource.h"

// Excel 97-2003 workbooks (.xls, BIFF5 and BIFF8) read through freexl, in this process. freexl
// can crash on hostile files, so the program reaches it only through the extract helper
// (XlsSource); this class is what the helper runs.
class FreexlBook
{
public:
    // Throws AppError when the file is not a workbook freexl can read.
    explicit FreexlBook(const QString &fileName);
    ~FreexlBook();
    FreexlBook(const FreexlBook &) = delete;
    FreexlBook &operator=(const FreexlBook &) = delete;

    QStringList sheetNames() const;
    void readRows(int sheet, const SheetSource::RowHandler &onRow);

private:
    const void *m_handle = nullptr;
    QString m_fileName;
    QStringList m_names;
};
