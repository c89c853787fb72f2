#pragma once

#include "ColumnSplit.h"
#include "TfmDataTool.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class ResultColumnsModel;

// The column tools: one window in one of three modes over a loaded file. It splits the lines of
// a memo column or a comma list into numbered columns, or turns the rows of a group into numbered
// columns of one row; the result can be exported. Nothing is read from or written to Kestrix.
class TfmSRToColumns : public TfmDataTool
{
    Q_OBJECT
public:
    explicit TfmSRToColumns(ImportHost &host, QWidget *parent = nullptr);

    // The mode the menu item of this window caption opens the window in (0 when none).
    static int modeForCaption(const QString &caption);
    void GetParameters(const QString &ACap, int AType);

    // "&1. Get File": an Access database straight from the file, anything else through the readers.
    void btnGetFileClick() override;
    void openFile(const QString &fileName);
    // "Get File 2...": a workbook or a text file through the readers, asking a text file's delimiter.
    void actGetFile2Click();
    void cxBtnGetDataClick() override;
    // "&5. Split..." / "&5. Convert..." on the grid's focused column.
    void cxBtnExecuteClick();
    void execute(const QString &column);
    void btnExportClick();

    ColumnSplit::Mode FType = ColumnSplit::Mode::SplitMemo;

    QLabel *lbColumns = nullptr;
    QSpinBox *seColumns = nullptr;
    QLabel *lbStep4 = nullptr;
    QPushButton *cxBtnExecute = nullptr;
    QPushButton *btnExport = nullptr;
    QTableView *DBTV = nullptr;

protected:
    void withdrawSteps() override;
    // A file of one table or sheet loads its rows at once.
    void listSheets(const QStringList &tables) override;

private:
    void buildControls();
    void loadRows();
    void showCurrentRow();
    void fitColumns();

    ResultColumnsModel *m_model = nullptr;
};
