#pragma once

#include "MemTable.h"
#include "TfmDataTool.h"

class MemTableModel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

// The duplicate check: loads a table, sheet or text file, lets the user tick the columns that
// together form the key, and replaces the rows by every row whose key occurs more than once. The
// rows keep the Seq they were loaded with. Nothing is read from or written to Kestrix.
class TfmDuplicate : public TfmDataTool
{
    Q_OBJECT
public:
    explicit TfmDuplicate(ImportHost &host, QWidget *parent = nullptr);
    ~TfmDuplicate() override;

    // "&1. Get File": an Access database or a workbook read straight from the file.
    void btnGetFileClick() override;
    // "Get File 2...": a workbook or a delimited text file through the shared readers.
    void actGetFile2Click();
    void cxBtnGetDataClick() override;
    void sbUpClick();
    void sbDownClick();
    void cxBtnVerifyClick();
    void exportGrid(const QString &extension); // asks for the file
    void setKey(const QString &column, bool ticked);

    MemTable cdsSource;

    QTableView *cxGridSource = nullptr;
    QToolButton *sbUp = nullptr;
    QToolButton *sbDown = nullptr;
    QPushButton *cxBtnVerify = nullptr;
    QTableView *DBTV = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void ClearData() override;
    void withdrawSteps() override;

private:
    void buildControls();
    void afterLoad();
    void showRows();
    void move(bool up);

    MemTableModel *m_sourceModel = nullptr;
    MemTableModel *m_dataModel = nullptr;
};
