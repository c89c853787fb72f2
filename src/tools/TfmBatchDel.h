#pragma once

#include "TfmDataTool.h"

class CheckBoxDelegate;
class KxServer;
class LoadedRowsModel;
class MemoDelegate;
class QComboBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

// The batch delete: loads a file of document numbers, looks each document of the chosen type up
// in Kestrix and, after two questions, deletes the ticked ones that were found. The look-up and
// the deletion cannot be started twice, show their progress and stop at the next row on Cancel.
class TfmBatchDel : public TfmDataTool
{
    Q_OBJECT
public:
    explicit TfmBatchDel(ImportHost &host, QWidget *parent = nullptr);

    // "&1. Get File...": asks the file (and a text file's delimiter), then opens it as openFile does.
    void btnGetFileClick() override;
    void openFile(const QString &fileName);
    void cxBtnGetDataClick() override;
    void setDocType(int index); // the type list's entry
    void cxBtnVerifyClick();
    void cxBtnPostClick();
    void cancel();              // the running walk stops before its next row
    bool running() const { return m_running; }

    void MarkHighlighted1Click();
    void ClearHighlighted1Click();
    void MarkAll1Click();
    void ClearAll1Click();

    KxServer *ComServer = nullptr;

    QComboBox *cxDocType = nullptr;
    QPushButton *cxBtnVerify = nullptr;
    QPushButton *cxBtnPost = nullptr;
    QPushButton *btnCancel = nullptr;
    QProgressBar *cxPB = nullptr;
    QTableView *gvMain = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A close asked for while a walk runs stops it and happens once it has stopped.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void withdrawSteps() override;
    // A file of one sheet loads its rows before the list is offered.
    void listSheets(const QStringList &sheets) override;

private:
    void buildControls();
    void GetData2();
    // Runs a walk with the buttons locked, the progress bar and Cancel shown; errors reach the box.
    void runWalk(const std::function<void()> &walk);
    bool step(int row, int total);
    void mark(bool all, bool tick);
    void enableSteps();

    LoadedRowsModel *m_model = nullptr;
    CheckBoxDelegate *m_checkEditor = nullptr;
    MemoDelegate *m_statusEditor = nullptr;
    QList<int> m_editorColumns;
    bool m_running = false;
    bool m_cancel = false;
    bool m_closeAsked = false;
};
