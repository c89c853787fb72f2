/*
 * Takes a batch deletion through its stages: load rows from a file, choose a document type, look
 * the documents up, delete the ticked ones. The base class opens the file and calls back
 * withdrawSteps and listSheets; GetData2 then readies the grid and the type list. Verify and
 * delete both pass through runWalk, and their row callback, step, serves events and carries the
 * wish to stop. m_running marks a walk in progress, m_cancel ends it between rows, and
 * m_closeAsked puts a close off until it is over.
 */
#include "TfmBatchDel.h"

#include "BatchDeleteList.h"
#include "ControlColumnDelegates.h"
#include "ImportHost.h"
#include "LoadedRowsModel.h"
#include "MessageLayer.h"
#include "TfrSpinEditFromTo.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfmBatchDel::TfmBatchDel(ImportHost &aHost, QWidget *parent)
    : TfmDataTool(aHost, parent)
{
    // This may be null; the verify and delete handlers then return without doing anything.
    ComServer = host.BizApp();
    buildControls();
    enterWindowList();
}

void TfmBatchDel::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    auto *steps = new QGridLayout;
    outer->addLayout(steps);

    // This creates the file controls that the grid layout places next, so it has to come first.
    buildFileSteps(GetFileButton::Plain);
    steps->addWidget(btnGetFile, 0, 0);
    steps->addWidget(cxCBTable, 0, 1);
    steps->addWidget(cxBtnGetData, 0, 2);
    steps->addWidget(frSEFT, 0, 3, 1, 2);

    cxDocType = new QComboBox(this);
    cxDocType->setObjectName(QStringLiteral("cxDocType"));
    for (const BatchDeleteList::DocType &type : BatchDeleteList::docTypes())
        cxDocType->addItem(type.text);
    cxDocType->setMinimumWidth(220);
    cxDocType->setEnabled(false);
    // Connected only after the entries are in: adding the first one to an empty list changes the
    // current index, and enableSteps would then touch buttons that do not exist yet.
    connect(cxDocType, &QComboBox::currentIndexChanged, this, [this] { enableSteps(); });
    steps->addWidget(cxDocType, 1, 0, 1, 2);
    cxBtnVerify = new QPushButton(QStringLiteral("&4. Verify"), this);
    cxBtnVerify->setObjectName(QStringLiteral("cxBtnVerify"));
    cxBtnVerify->setEnabled(false);
    connect(cxBtnVerify, &QPushButton::clicked, this, &TfmBatchDel::cxBtnVerifyClick);
    steps->addWidget(cxBtnVerify, 1, 2);
    cxBtnPost = new QPushButton(QStringLiteral("&5. Delete..."), this);
    cxBtnPost->setObjectName(QStringLiteral("cxBtnPost"));
    cxBtnPost->setEnabled(false);
    connect(cxBtnPost, &QPushButton::clicked, this, &TfmBatchDel::cxBtnPostClick);
    steps->addWidget(cxBtnPost, 1, 3);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setVisible(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfmBatchDel::cancel);
    steps->addWidget(btnCancel, 1, 4);
    steps->setColumnStretch(5, 1);

    cxPB = new QProgressBar(this);
    cxPB->setObjectName(QStringLiteral("cxPB"));
    cxPB->setVisible(false);
    outer->addWidget(cxPB);

    gvMain = new QTableView(this);
    gvMain->setObjectName(QStringLiteral("gvMain"));
    m_model = new LoadedRowsModel(&cdsData, gvMain);
    m_model->setEditable(true);
    gvMain->setModel(m_model);
    // The editors are made once here and set on columns in GetData2, since the column numbers are
    // known only after a load.
    m_checkEditor = new CheckBoxDelegate(gvMain);
    m_statusEditor = new MemoDelegate(gvMain);
    gvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gvMain->verticalHeader()->setDefaultSectionSize(22);
    gvMain->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(gvMain, 1);

    PopupMenu1 = new QMenu(gvMain);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const QList<QPair<QString, void (TfmBatchDel::*)()>> items = {
        {QStringLiteral("Mark Highlighted"), &TfmBatchDel::MarkHighlighted1Click},
        {QStringLiteral("Clear Highlighted"), &TfmBatchDel::ClearHighlighted1Click},
        {QStringLiteral("Mark All"), &TfmBatchDel::MarkAll1Click},
        {QStringLiteral("Clear All"), &TfmBatchDel::ClearAll1Click},
    };
    for (const auto &[text, handler] : items) {
        QAction *action = PopupMenu1->addAction(text);
        // "Mark Highlighted" gives the object name MarkHighlighted1.
        action->setObjectName(QString(text).remove(QLatin1Char(' ')) + QStringLiteral("1"));
        connect(action, &QAction::triggered, this, handler);
    }
    connect(gvMain, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!m_running)
            PopupMenu1->popup(gvMain->viewport()->mapToGlobal(at));
    });

    outer->addWidget(lbCount);
}

void TfmBatchDel::showEvent(QShowEvent *event)
{
    TfmDataTool::showEvent(event);
    // The entry goes into the menu of the surrounding MDI frame, which is the parent by the time
    // the window is shown. Repeated shows add it once.
    addOpenSelectedFile();
}

void TfmBatchDel::closeEvent(QCloseEvent *event)
{
    // The window is deleted on close, and a close can arrive from processEvents while the walk is
    // still on the stack. It is therefore refused here and asked for again at the end of runWalk.
    if (m_running) {
        m_cancel = true;
        m_closeAsked = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfmBatchDel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_running) {
        cancel();
        return;
    }
    // Return moves the focus on as Tab does, and Shift+Return moves it back.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(!event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmBatchDel::btnGetFileClick()
{
    if (!m_running)
        getFileThroughReaders(Delimiter::Asked);
}

void TfmBatchDel::openFile(const QString &fileName)
{
    run([this, &fileName] { openThroughReaders(fileName); });
}

void TfmBatchDel::withdrawSteps()
{
    cxDocType->setCurrentIndex(0);
    cxDocType->setEnabled(false);
    // Called directly because setting an index that is already 0 emits no signal, which would
    // leave the buttons as they were.
    enableSteps();
}

void TfmBatchDel::listSheets(const QStringList &sheets)
{
    cxCBTable->clear();
    cxCBTable->addItems(sheets);
    // GetData2 is called without another run, since opening the file already happens inside one.
    // If it raises, the list and Get Data stay disabled.
    if (sheets.size() == 1)
        GetData2();
    cxCBTable->setEnabled(true);
    cxBtnGetData->setEnabled(true);
}

void TfmBatchDel::cxBtnGetDataClick()
{
    if (m_running)
        return;
    run([this] { GetData2(); });
}

void TfmBatchDel::GetData2()
{
    readRows(BatchDeleteList::controlColumns());
    BatchDeleteList::tickAll(cdsData);

    // Checked first, Status second, the key hidden.
    QHeaderView *header = gvMain->horizontalHeader();
    // Section moves add up, so the order left by the previous load is dropped before the new
    // moves.
    header->reset();
    const int checked = cdsData.fieldIndex(QStringLiteral("Checked"));
    const int status = cdsData.fieldIndex(QStringLiteral("Status"));
    header->moveSection(header->visualIndex(checked), 0);
    // Moving Checked to the front shifts the sections that stood before it by one, so the place of
    // Status is asked for only after that move.
    header->moveSection(header->visualIndex(status), 1);
    // The editors stand on column numbers, which another file gives to other columns.
    for (int column : std::as_const(m_editorColumns))
        gvMain->setItemDelegateForColumn(column, nullptr);
    gvMain->setItemDelegateForColumn(checked, m_checkEditor);
    gvMain->setItemDelegateForColumn(status, m_statusEditor);
    // Remembered so that the next load can take the editors off these columns again.
    m_editorColumns = {checked, status};
    gvMain->setColumnHidden(cdsData.fieldIndex(QStringLiteral("DocKey")), true);
    gvMain->resizeColumnsToContents();
    cdsData.first();

    showCount();
    // lMax is set by showCount just above. The maximum is kept at 1 or more because a progress bar
    // with the range 0 to 0 shows a busy animation instead of progress.
    cxPB->setMaximum(qMax(lMax, 1));
    frSEFT->setToValue(lMax);
    cxDocType->setCurrentIndex(0);
    cxDocType->setEnabled(true);
    enableSteps();
}

void TfmBatchDel::setDocType(int index)
{
    cxDocType->setCurrentIndex(index);
}

void TfmBatchDel::enableSteps()
{
    const bool chosen = !cxDocType->currentText().trimmed().isEmpty();
    cxBtnVerify->setEnabled(chosen && !m_running);
    cxBtnPost->setEnabled(chosen && !m_running);
}

// Called by the walks for their rows; false tells them to stop. Serving events lets clicks in
// while a walk is running, which is how cancel gets to set m_cancel and why the handlers test
// m_running first.
bool TfmBatchDel::step(int row, int total)
{
    cxPB->setMaximum(qMax(total, 1));
    cxPB->setValue(row);
    // The bar, the log and Cancel are served between rows.
    QApplication::processEvents();
    return !m_cancel;
}

// Locks the window, runs the walk and unlocks it again. m_running is set before any event can be
// served, so a second click finds it true. The unlocking stands after run and therefore depends on
// run returning when the walk fails.
void TfmBatchDel::runWalk(const std::function<void()> &walk)
{
    if (m_running)
        return;
    m_running = true;
    m_cancel = false;
    const QList<QWidget *> locked = {btnGetFile, cxBtnGetData, cxCBTable, cxDocType};
    // The earlier states are kept rather than enabling everything afterwards: the type list, which
    // Verify disables before its walk, has to stay disabled.
    QList<bool> wasEnabled;
    for (QWidget *control : locked) {
        wasEnabled << control->isEnabled();
        control->setEnabled(false);
    }
    cxBtnVerify->setEnabled(false);
    cxBtnPost->setEnabled(false);
    m_model->setEditable(false);
    cxPB->setValue(0);
    cxPB->setVisible(true);
    btnCancel->setVisible(true);
    run(walk);
    btnCancel->setVisible(false);
    cxPB->setVisible(false);
    m_model->setEditable(true);
    for (qsizetype i = 0; i < locked.size(); ++i)
        locked.at(i)->setEnabled(wasEnabled.at(i));
    // This has to come before enableSteps, which keeps both buttons disabled while m_running is
    // true.
    m_running = false;
    enableSteps();
    gvMain->resizeColumnsToContents();
    // The close is queued, not called, because the click handler that started the walk still has
    // to finish and may write to the log.
    if (m_closeAsked)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfmBatchDel::cancel()
{
    if (m_running)
        m_cancel = true;
}

void TfmBatchDel::cxBtnVerifyClick()
{
    if (m_running || !ComServer)
        return;
    // The list was filled in the order of docTypes, so its index fits. An index out of range gives
    // a default entry, whose empty code ends the handler.
    const BatchDeleteList::DocType type = BatchDeleteList::docTypes().value(cxDocType->currentIndex());
    if (type.code.isEmpty())
        return;
    // The keys found belong to the type shown: it stays until the next load.
    cxDocType->setEnabled(false);
    // Stays false when the walk raises, so an error is not also logged as a cancellation.
    bool stopped = false;
    runWalk([this, &type, &stopped] {
        stopped = !BatchDeleteList::verify(*ComServer, cdsData, type.code, [this](const QString &line) { host.AddLog(line, 0); },
                                           [this](int row, int total) { return step(row, total); });
    });
    if (stopped)
        host.AddLog(QStringLiteral("Verification cancelled."), 0);
}

void TfmBatchDel::cxBtnPostClick()
{
    if (m_running || !ComServer)
        return;
    const BatchDeleteList::DocType type = BatchDeleteList::docTypes().value(cxDocType->currentIndex());
    if (type.code.isEmpty())
        return;
    const QString first = QStringLiteral("You are trying to batch delete the SELECTED Record(s) of ") + type.text + QLatin1Char('\n')
                          + QStringLiteral("The delete operation is permanent.") + QLatin1Char('\n')
                          + QStringLiteral("There is no way to rollback the delete operation.") + QLatin1Char('\n')
                          + QStringLiteral("Do you wanted to cancelled the delete operation?");
    // The question asks whether to cancel, so only No goes on; Yes is the default button and
    // stops.
    if (MessageLayer::question(this, first, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::No)
        return;
    // Here the sense is reversed: only Yes deletes.
    if (MessageLayer::question(this, QStringLiteral("Are you sure to delete the SELECTED Record(s) of ") + type.text + QLatin1Char('?'))
        != QMessageBox::Yes)
        return;
    bool stopped = false;
    runWalk([this, &type, &stopped] {
        stopped = !BatchDeleteList::deleteRows(*ComServer, cdsData, type, [this](const QString &line) { host.AddLog(line, 1); },
                                               [this](int row, int total) { return step(row, total); });
    });
    if (stopped)
        host.AddLog(QStringLiteral("Batch delete cancelled."), 0);
}

// Sets Checked to "T" or "F" in all rows or in the highlighted ones. Before the first load there
// is no active table, and during a walk the ticks must not change under it; both cases return.
void TfmBatchDel::mark(bool all, bool tick)
{
    if (m_running || !cdsData.active())
        return;
    const int checked = cdsData.fieldIndex(QStringLiteral("Checked"));
    const QString value = tick ? QStringLiteral("T") : QStringLiteral("F");
    run([&] {
        // The controls are held off while the cells change and released once after the last one.
        cdsData.disableControls();
        if (all) {
            for (int row = 0; row < cdsData.recordCount(); ++row)
                cdsData.setCell(row, checked, value);
        } else {
            for (const QModelIndex &index : gvMain->selectionModel()->selectedRows())
                cdsData.setCell(index.row(), checked, value);
        }
        cdsData.enableControls();
    });
}

void TfmBatchDel::MarkHighlighted1Click()
{
    mark(false, true);
}

void TfmBatchDel::ClearHighlighted1Click()
{
    mark(false, false);
}

void TfmBatchDel::MarkAll1Click()
{
    mark(true, true);
}

void TfmBatchDel::ClearAll1Click()
{
    mark(true, false);
}
