/*
 * Provides what the data tool windows share for getting rows from a file into cdsData: the file
 * controls, the file questions, and the reading of the chosen sheet. openDirect and
 * openThroughReaders record the way of reading in AType and the file in xFileName; readRows later
 * branches on AType, so a file has to be opened before its rows are read. Both hand the sheet
 * names to listSheets, which a derived window may override to load at once.
 */
#include "TfmDataTool.h"

#include "FileDialogs.h"
#include "ImportHost.h"
#include "ImportServices.h"
#include "MdiChildFit.h"
#include "MessageLayer.h"
#include "SourceLoad.h"
#include "TextDelimiter.h"
#include "TextUtils.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The system-menu command of "Open Selected File...", as the import windows number it.
constexpr int kOpenSelectedFileCommand = 544594;

const QString kCountText = QStringLiteral("Record Count : ");

} // namespace

TfmDataTool::TfmDataTool(ImportHost &aHost, QWidget *parent)
    : QWidget(parent)
    , host(aHost)
{
    // The windows ask through these functions, so replacing one changes the question everywhere it
    // is used. The open dialog ignores the third argument, the extension; the save dialog passes
    // it on.
    prompts.openFile = [this](const QString &title, const QString &filter, const QString &) {
        return FileDialogs::openFileName(this, title, filter, QStringLiteral("."));
    };
    prompts.saveFile = [this](const QString &title, const QString &filter, const QString &extension) {
        return FileDialogs::saveFileName(this, title, filter, extension, QStringLiteral("."));
    };
    prompts.input = [this](const QString &title, const QString &label, const QString &initial) {
        return FileDialogs::askText(this, title, label, initial);
    };
    cdsData.setName(QStringLiteral("cdsData"));
    // Kept apart from the window title, so each file's caption is built on the plain one and file
    // names do not pile up.
    ACaption = host.lCaption();
}

// Members are destroyed before QWidget deletes its children, so a grid left to the base class
// would outlive cdsData.
TfmDataTool::~TfmDataTool()
{
    host.removeWindow(this);
    // The grids go before the loaded rows they show.
    qDeleteAll(findChildren<QTableView *>());
}

QString TfmDataTool::fileCaption(const QString &caption, const QString &fileName)
{
    return ShortenText(caption + QStringLiteral(" - ") + fileName, 200);
}

void TfmDataTool::buildFileSteps(GetFileButton button)
{
    if (button == GetFileButton::WithGetFile2) {
        auto *getFile = new QToolButton(this);
        getFile->setText(QStringLiteral("&1. Get File"));
        getFile->setPopupMode(QToolButton::MenuButtonPopup);
        auto *menu = new QMenu(getFile);
        actGetFile2 = menu->addAction(QStringLiteral("Get File 2..."));
        actGetFile2->setObjectName(QStringLiteral("actGetFile2"));
        getFile->setMenu(menu);
        btnGetFile = getFile;
    } else {
        btnGetFile = new QPushButton(QStringLiteral("&1. Get File..."), this);
    }
    btnGetFile->setObjectName(QStringLiteral("btnGetFile"));
    // Both kinds of button are QAbstractButtons, so one connection serves them. The handler is
    // virtual, and the derived window's version runs.
    connect(btnGetFile, &QAbstractButton::clicked, this, &TfmDataTool::btnGetFileClick);

    cxCBTable = new QComboBox(this);
    cxCBTable->setObjectName(QStringLiteral("cxCBTable"));
    cxCBTable->setMinimumWidth(180);
    // The list and Get Data stay disabled until listSheets has something to offer.
    cxCBTable->setEnabled(false);

    cxBtnGetData = new QPushButton(QStringLiteral("&2. Get Data"), this);
    cxBtnGetData->setObjectName(QStringLiteral("cxBtnGetData"));
    cxBtnGetData->setEnabled(false);
    connect(cxBtnGetData, &QPushButton::clicked, this, &TfmDataTool::cxBtnGetDataClick);

    frSEFT = new TfrSpinEditFromTo(this);
    frSEFT->setObjectName(QStringLiteral("frSEFT"));

    lbCount = new QLabel(this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
}

void TfmDataTool::enterWindowList()
{
    // Closing deletes the window, and its destructor then takes it off the host's list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ACaption);
    setMinimumSize(800, 480);
    host.addWindow(ACaption, this);
}

void TfmDataTool::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    MdiChildFit::keepMaximisedInClientArea(qobject_cast<QMdiSubWindow *>(parentWidget()));
}

void TfmDataTool::addOpenSelectedFile()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || !frame->systemMenu())
        return;
    QMenu *menu = frame->systemMenu();
    for (const QAction *action : menu->actions()) {
        // An entry added by an earlier show is recognised by its number. Actions without data give
        // 0 and do not match.
        if (action->data().toInt() == kOpenSelectedFileCommand)
            return;
    }
    menu->addSeparator();
    QAction *item = menu->addAction(QStringLiteral("Open Selected File..."));
    item->setData(kOpenSelectedFileCommand);
    // xFileName is read when the entry is chosen, so it opens the file opened last, not the one
    // current when the entry was added.
    connect(item, &QAction::triggered, this, [this] { host.services().OpnSelectedFile(xFileName); });
}

QString TfmDataTool::askDirectFile()
{
    return prompts.openFile(QStringLiteral("Open Microsoft Access or Excel File"),
                            QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Microsoft Access File (*.mdb,*.accdb)|*.mdb;*.accdb|All File (*.*)|*.*"),
                            QStringLiteral("xls"));
}

void TfmDataTool::getFileThroughReaders(Delimiter delimiter)
{
    const QString fileName = prompts.openFile(QStringLiteral("Open Microsoft Excel File"),
                                              QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Texts Files (*.txt, *.csv)|*.txt;*.csv|All File (*.*)|*.*"),
                                              QStringLiteral("xls"));
    // An empty name means the dialog was cancelled; the window keeps its present rows.
    if (fileName.isEmpty())
        return;
    // The delimiter is asked before the work starts, because openThroughReaders looks it up for
    // this file.
    if (delimiter == Delimiter::Asked)
        TextDelimiter::askFor(host.sOptionPath(), fileName, prompts.input);
    run([this, &fileName] { openThroughReaders(fileName); });
}

void TfmDataTool::run(const std::function<void()> &work)
{
    MessageLayer::runAction(this, [this, &work] { host.ShowWait(work); });
}

void TfmDataTool::openDirect(const QString &fileName)
{
    // Listing comes first: a file that is refused or cannot be read raises here, before the
    // caption, the name and the rows change.
    const QStringList tables = SourceLoad::directTables(fileName);
    AType = 0;
    xFileName = fileName;
    setWindowTitle(fileCaption(ACaption, fileName));
    ClearData();
    listSheets(tables);
}

// Unlike openDirect, this clears the window before the file is read, so a failure leaves no rows
// and no enabled step from the previous file.
void TfmDataTool::openThroughReaders(const QString &fileName)
{
    AType = 1;
    xFileName = fileName;
    setWindowTitle(fileCaption(ACaption, fileName));
    ClearData();
    cxCBTable->clear();
    cxCBTable->setEnabled(false);
    cxBtnGetData->setEnabled(false);
    withdrawSteps();
    lbCount->clear();
    xChar = TextDelimiter::of(host.sOptionPath(), fileName);
    // Last on purpose: an override may read rows at once and needs AType, xFileName and xChar set.
    listSheets(host.GetNewXlsSheet(fileName, xChar));
}

void TfmDataTool::listSheets(const QStringList &tables)
{
    cxCBTable->clear();
    cxCBTable->addItems(tables);
    cxCBTable->setEnabled(true);
    cxBtnGetData->setEnabled(true);
}

void TfmDataTool::readRows(const std::vector<FieldDef> &ownColumns)
{
    ClearData();
    // An empty list has the current index -1, which is read as the first sheet.
    const int index = qMax(0, cxCBTable->currentIndex());
    if (AType == 1) {
        host.GetNewXlsFldDef(xFileName, cdsData, index);
        // The window's own columns follow the file's and have to be defined before createDataSet;
        // the rows are read after it.
        for (const FieldDef &column : ownColumns)
            cdsData.addField(column);
        SourceLoad::requireColumns(cdsData, xFileName);
        cdsData.createDataSet();
        host.GetNewXlsData2(xFileName, cdsData, index, frSEFT->fromValue(), frSEFT->toValue(), frSEFT->limited());
    } else {
        // Without the split box every record is read, as if it were not ticked.
        const bool split = frSEFT->SplitRecord && frSEFT->SplitRecord->isChecked();
        SourceLoad::loadDirect(xFileName, index, cdsData, split, frSEFT->fromValue(), frSEFT->toValue(), ownColumns);
    }
}

void TfmDataTool::showCount()
{
    // lMax keeps the count for the derived window, so showCount has to follow each load.
    lMax = cdsData.recordCount();
    lbCount->setText(kCountText + QString::number(lMax));
}

void TfmDataTool::ClearData()
{
    cdsData.clear();
    // The name is set again after the clearing, the same as in the constructor.
    cdsData.setName(QStringLiteral("cdsData"));
}
