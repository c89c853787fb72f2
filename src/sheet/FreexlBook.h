#pragma once

#include "SheetSource.h"

#include <QByteArray>

// Excel 97-2003 workbooks (.xls, BIFF5 and BIFF8) read through freexl, in this process, with the
// formula results freexl leaves out read from the workbook stream (BiffSheet). An Excel 97-2003
// (BIFF8) workbook that freexl gives up on is read from its stream alone. freexl can crash on
// hostile files, so the program reaches it only through the extract helper (XlsSource); this
// class is what the helper runs.
class FreexlBook
{
public:
    // Throws AppError when the file is not a workbook that can be read, naming why where it can.
    explicit FreexlBook(const QString &fileName);
    ~FreexlBook();
    FreexlBook(const FreexlBook &) = delete;
    FreexlBook &operator=(const FreexlBook &) = delete;

    QStringList sheetNames() const;
    void readRows(int sheet, const SheetSource::RowHandler &onRow);

private:
    void openStreamAlone(int freexlError);
    QByteArray &stream();

    const void *m_handle = nullptr;
    QByteArray m_stream;
    bool m_streamRead = false;
    QString m_fileName;
    QStringList m_names;
};
