#pragma once

#include "ColumnSplit.h"
#include "MemTable.h"
#include "ToolWindowSupport.h"

#include <QSet>
#include <QWidget>

class ImportHost;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;
class ResultColumnsModel;
class TfrSpinEditFromTo;

// The column tools: one window in one of three modes over a loaded file. It splits the lines of
// a memo column or a comma list into numbered columns, or turns the rows of a group into numbered
// columns of one row; the result can be exported. Nothing is read from or written to Kestrix.
class TfmSRToColumns : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSRToColumns(ImportHost &host, QWidget *parent = nullptr);
    ~TfmSRToColumns() override;

    // The mode the menu item of this window caption opens the window in (0 when none).
    static int modeForCaption(const QString &caption);
    void GetParameters(const QString &ACap, int AType);

    // "&1. Get File": an Access database straight from the file, anything else through the readers.
    void btnGetFileClick();
    void openFile(const QString &fileName);
    // "Get File 2...": a workbook or a text file through the readers, asking a text file's delimiter.
    void actGetFile2Click();
    void OpenSpreadsheetFile(const QString &fileName);
    void cxBtnGetDataClick();
    // "&5. Split..." / "&5. Convert..." on the grid's focused column.
    void cxBtnExecuteClick();
    void execute(const QString &column);
    void btnExportClick();

    ImportHost &host;
    ToolWindowSupport::Prompts prompts;
    ColumnSplit::Mode FType = ColumnSplit::Mode::SplitMemo;
    QString ACaption;
    QString xFileName;
    QString xChar;
    int AType = 0;
    int lMax = 0;
    MemTable cdsData;

    QToolButton *btnGetFile = nullptr;
    QAction *actGetFile2 = nullptr;
    QComboBox *cxCBTable = nullptr;
    QPushButton *cxBtnGetData = nullptr;
    TfrSpinEditFromTo *frSEFT = nullptr;
    QLabel *lbColumns = nullptr;
    QSpinBox *seColumns = nullptr;
    QLabel *lbStep4 = nullptr;
    QPushButton *cxBtnExecute = nullptr;
    QPushButton *btnExport = nullptr;
    QLabel *lbCount = nullptr;
    QTableView *DBTV = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void run(const std::function<void()> &work);
    void ClearData();
    void loadRows();
    void listTables(const QStringList &tables);
    void showCurrentRow();
    void fitColumns();

    ResultColumnsModel *m_model = nullptr;
};
