#pragma once

#include "MemTable.h"
#include "ToolWindowSupport.h"

#include <QWidget>

class ImportHost;
class MemTableModel;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TfrSpinEditFromTo;

// The duplicate check: loads a table, sheet or text file, lets the user tick the columns that
// together form the key, and replaces the rows by every row whose key occurs more than once. The
// rows keep the Seq they were loaded with. Nothing is read from or written to Kestrix.
class TfmDuplicate : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDuplicate(ImportHost &host, QWidget *parent = nullptr);
    ~TfmDuplicate() override;

    // "&1. Get File": an Access database or a workbook read straight from the file.
    void btnGetFileClick();
    void openDirect(const QString &fileName);
    // "Get File 2...": a workbook or a delimited text file through the shared readers.
    void actGetFile2Click();
    void openThroughReaders(const QString &fileName);
    void cxBtnGetDataClick();
    void sbUpClick();
    void sbDownClick();
    void cxBtnVerifyClick();
    void exportGrid(const QString &extension); // asks for the file
    void setKey(const QString &column, bool ticked);

    ImportHost &host;
    ToolWindowSupport::Prompts prompts;
    QString ACaption;
    QString xFileName;
    QString xChar;
    int AType = 0;
    int lMax = 0;
    MemTable cdsSource;
    MemTable cdsData;

    QToolButton *btnGetFile = nullptr;
    QAction *actGetFile2 = nullptr;
    QComboBox *cxCBTable = nullptr;
    QPushButton *cxBtnGetData = nullptr;
    TfrSpinEditFromTo *frSEFT = nullptr;
    QTableView *cxGridSource = nullptr;
    QToolButton *sbUp = nullptr;
    QToolButton *sbDown = nullptr;
    QPushButton *cxBtnVerify = nullptr;
    QLabel *lbCount = nullptr;
    QTableView *DBTV = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void run(const std::function<void()> &work);
    void ClearData();
    void GetData();
    void GetData2();
    void afterLoad();
    void showRows();
    void move(bool up);

    MemTableModel *m_sourceModel = nullptr;
    MemTableModel *m_dataModel = nullptr;
};
