/*
 * Loads a workbook, text, Access or JSON file into a grid, pairs its columns with the fields of a
 * business object, checks the rows and saves the ticked ones as records. Three in-memory tables
 * hold the state: cdsSource lists the file's columns, cdsTarget pairs target fields with a mapped
 * column and a default, and cdsData holds the rows followed by the window's control columns.
 * Control runs from opening a file through loading and verifying to posting, and loading a file
 * resets the mappings and the buttons of the later steps. While a verify or post loop walks the
 * rows, m_step marks the window as busy, and the loop lets events through so that it can be
 * cancelled. AutoPost drives the same steps for pending files without a user, with CanMove and
 * m_stopped deciding what happens to each file.
 */
#include "TfmImportWindow.h"

#include "AccessTableReader.h"
#include "ControlColumnDelegates.h"
#include "FileDialogs.h"
#include "GridTools.h"
#include "ImportServices.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "LikelyDelimiter.h"
#include "LoadedRowsModel.h"
#include "MappingDrop.h"
#include "MappingTemplate.h"
#include "MdiChildFit.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "MustMapMessage.h"
#include "OptionStore.h"
#include "PendingFileMatch.h"
#include "PostOutcome.h"
#include "SaveValueCheck.h"
#include "SetLookup.h"
#include "SourceColumnNames.h"
#include "TextDelimiter.h"
#include "TextUtils.h"
#include "TfrSpinEditFromTo.h"
#include "TitleChangeHold.h"
#include "ViewRows.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

const QSize kSmallestWindow(240, 160);
// A whole message of Kestrix (which quotes values cut already) in a log line or the Status column.
constexpr int kMessageLength = 500;
// A default with this text is a flag, not a value. Preverify refuses an unmapped field that
// carries it, verifyRows leaves it out of the value check, and writeValue throws when a mapped
// cell is blank and this is all that is left. It is compared exactly after trimming, so whatever
// fills DefaultValue has to use the same wording.
const QString kMustMapMarker = QStringLiteral("Mapping Field can't be empty");
// Checked holds the text "T" or "F", and the row filters compare with these same letters. The
// names spelled here are used to write cells and to match the settings' control columns, where the
// comparison is exact.
const QString kChecked = QStringLiteral("Checked");
const QString kStatus = QStringLiteral("Status");
const QString kAction = QStringLiteral("Action");
// The same control columns as the data table keeps their names, for the look-ups of every file.
const QString kCheckedKept = QStringLiteral("CHECKED");
const QString kStatusKept = QStringLiteral("STATUS");
const QString kActionKept = QStringLiteral("ACTION");
// The mapping lists' columns spelled as a table keeps its names: looked up for every file, they are
// found without an upper-cased copy of the name each time.
const QString kTargetColumn = QStringLiteral("TARGETFIELD");
const QString kMappedColumn = QStringLiteral("MAPPEDFIELD");
const QString kDefaultColumn = QStringLiteral("DEFAULTVALUE");

// A log format filled in one pass, so that a value holding "%2" stays as it is and a format may
// leave any of its values out.
QString formatLog(const QString &format, const QStringList &values)
{
    // With the format "%1: %2" and the values "AR" and "50%1" the result is "AR: 50%1", because
    // text put in is not scanned again. One digit is read, so "%12" gives the first value followed
    // by "2". "%0" and a number beyond the list stay in the text as they are.
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size() && format.at(i + 1).isDigit()) {
            const int index = format.at(i + 1).digitValue() - 1;
            if (index >= 0 && index < values.size()) {
                out += values.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// Builds the controls and the default prompts. The window is not ready for use yet: the tables get
// their fields and the server is fetched in FormCreate, which has to be called next. The prompts
// are replaceable functions, and the defaults ask startFolder() at each call, so they follow the
// folder remembered last.
TfmImportWindow::TfmImportWindow(ImportHost &aHost, ImportWindowSettings settings, QWidget *parent)
    : QWidget(parent)
    , host(aHost)
    , m_settings(std::move(settings))
{
    // Closing the window deletes it, so a pointer to it must not be used after a close. This is
    // also why a close asked for during a running step has to be put off.
    setAttribute(Qt::WA_DeleteOnClose);
    cdsSource.setName(QStringLiteral("cdsSource"));
    cdsTarget.setName(QStringLiteral("cdsTarget"));
    cdsData.setName(QStringLiteral("cdsData"));
    openFilePrompt = [this](const QString &title, const QString &filter, const QString &) {
        return FileDialogs::openFileName(this, title, filter, startFolder());
    };
    saveFilePrompt = [this](const QString &title, const QString &filter, const QString &extension) {
        return FileDialogs::saveFileName(this, title, filter, extension, startFolder());
    };
    inputPrompt = [this](const QString &title, const QString &label, const QString &initial) {
        return FileDialogs::askText(this, title, label, initial);
    };
    buildControls();
}

TfmImportWindow::~TfmImportWindow()
{
    // FormCreate entered this window in the host's list. It is taken out first, before any part of
    // the window is torn down.
    host.removeWindow(this);
    // The grids and models go before the tables they show, which are members of this window.
    delete m_scroll;
    // The models are children of this window as well. Left to Qt they would be deleted by the base
    // class destructor, which runs after the member tables are gone. The scroll area went first
    // and took the grids with it, so no view still uses a model here.
    delete m_dataModel;
    delete m_sourceModel;
    delete m_targetModel;
}

// The second half of construction, and its order matters. The kind is set before autoReplaceOption
// builds a key from it, ComServer before PrepareXML looks up the business object through it, and
// the menu is completed once buildDataGridMenu has left its insertion mark.
void TfmImportWindow::FormCreate()
{
    ACaption = host.lCaption();
    setWindowTitle(ACaption);
    lBizType = host.lBizType();
    ComServer = host.BizApp();
    addGridTools(PopupMenu1);
    host.addWindow(ACaption, this);
    // Below its minimum the window scrolls its controls rather than squeezing them.
    m_content->setMinimumSize(m_settings.minimumSize);
    setMinimumSize(kSmallestWindow);
    PrepareXML();
    // Only the exact text "T" switches the option on. QAction::setChecked does not raise
    // triggered, so edAutoReplaceClick does not run and write the option back. For the same reason
    // the button's caption has to be set here as well.
    if (m_settings.hasAutoReplace && ReadOption(host.sOptionPath(), autoReplaceOption()) == QLatin1String("T")) {
        edAutoReplace->setChecked(true);
        cxBtnPost->setText(postCaption(true));
    }
    afterCreate();
}

// --- controls --------------------------------------------------------------------------------

void TfmImportWindow::buildControls()
{
    // Nests three splitters: the mapping lists side by side, above the loaded rows, and the step
    // panel to the right of both. The order of creation counts in places, since models have to be
    // set before their selection models are connected and withNavigator looks at DBTV.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    auto *contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, m_content);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    contentLayout->addWidget(cxSplitter1);
    m_scroll->setWidget(m_content);

    auto *grids = new QSplitter(Qt::Vertical, cxSplitter1);
    grids->setObjectName(QStringLiteral("cxSplitterGrids"));
    cxSplitterGrids = grids;
    auto *lists = new QSplitter(Qt::Horizontal, grids);
    lists->setChildrenCollapsible(false);
    cxGridSource = new ImportGridView(MappingDrop::Grid::Source, lists);
    cxGridSource->setObjectName(QStringLiteral("cxGridSource"));
    m_sourceModel = new MemTableModel(&cdsSource, this);
    cxGridSource->setModel(m_sourceModel);
    cxGridSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridSource->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridSource->horizontalHeader()->setStretchLastSection(true);
    cxGridTarget = new ImportGridView(MappingDrop::Grid::Target);
    cxGridTarget->setObjectName(QStringLiteral("cxGridTarget"));
    lists->addWidget(withNavigator(cxGridTarget, cdsTarget, QStringLiteral("cxGridTargetNavigator")));
    m_targetModel = new MemTableModel(&cdsTarget, this);
    m_targetModel->setEditable(true);
    // Of the four columns PrepareXML defines, this leaves DefaultValue for typing. MappedField
    // changes through the drop handlers, the automatic mapping and the templates.
    m_targetModel->setReadOnlyFields({QStringLiteral("TargetField"), QStringLiteral("MappedField"), QStringLiteral("Seq")});
    cxGridTarget->setModel(m_targetModel);
    cxGridTarget->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridTarget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Which columns are hidden is kept by the view under their number. A reset may bring other
    // fields, for example from a template, so the hiding is worked out again by name each time.
    connect(m_targetModel, &QAbstractItemModel::modelReset, this, &TfmImportWindow::configureTargetGrid);
    lists->setStretchFactor(0, 1);
    lists->setStretchFactor(1, 3);

    // withNavigator compares the grid it is given with DBTV to decide whether to add the
    // "Columns..." button. The member therefore has to be assigned before DBTV is wrapped below.
    DBTV = new ImportGridView(MappingDrop::Grid::Data);
    DBTV->setObjectName(QStringLiteral("DBTV"));
    auto *dataPanel = new QWidget(grids);
    dataPanel->setObjectName(QStringLiteral("Panel2"));
    auto *dataLayout = new QVBoxLayout(dataPanel);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(2);
    dataLayout->addWidget(withNavigator(DBTV, cdsData, QStringLiteral("DBTVNavigator")), 1);
    lbStatusDetail = new QLabel(dataPanel);
    lbStatusDetail->setObjectName(QStringLiteral("lbStatusDetail"));
    lbStatusDetail->setWordWrap(true);
    lbStatusDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbStatusDetail->setTextFormat(Qt::PlainText);
    dataLayout->addWidget(lbStatusDetail);
    // The loaded rows get twice the mapping lists' share of the height.
    grids->setStretchFactor(0, 1);
    grids->setStretchFactor(1, 2);
    m_dataModel = new LoadedRowsModel(&cdsData, this);
    m_dataModel->setEditable(true);
    DBTV->setModel(m_dataModel);
    DBTV->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBTV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBTV->setContextMenuPolicy(Qt::CustomContextMenu);
    // Made once and handed out again by column name in layOutDataGrid, which can then see that a
    // column already has the right editor. A view does not take ownership of a column's delegate,
    // so DBTV as the parent is what frees them.
    m_checkedEditor = new CheckBoxDelegate(DBTV);
    m_statusEditor = new MemoDelegate(DBTV);
    m_actionEditor = new ActionDelegate(DBTV);
    // A reset drops the view's current index, so the focus is noted just before it, and
    // rebuildDataGrid puts it back. The column is kept by name because its number may be another
    // one after the reset.
    connect(m_dataModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_focusColumn = focusedColumnName();
        m_focusRow = DBTV->currentIndex().row();
    });
    connect(m_dataModel, &QAbstractItemModel::modelReset, this, &TfmImportWindow::rebuildDataGrid);
    // Held, the model tells the grid of no new columns: the user's layout is let go here instead.
    connect(&cdsData, &MemTable::structureChanged, this, [this] {
        if (m_dataModel->held())
            followGridFields();
    });
    connect(m_dataModel, &QAbstractItemModel::modelReset, this, &TfmImportWindow::updateStatusDetail);
    connect(m_dataModel, &QAbstractItemModel::dataChanged, this, &TfmImportWindow::updateStatusDetail);
    connect(&cdsData, &MemTable::currentChanged, this, &TfmImportWindow::updateStatusDetail);
    DBTV->horizontalHeader()->setSectionsMovable(true);
    DBTV->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBTV->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        columnCustomisationMenu()->popup(DBTV->horizontalHeader()->mapToGlobal(at));
    });
    // layOutDataGrid moves sections too. The flag tells its moves from a drag by the user, which
    // alone may become the remembered order.
    connect(DBTV->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_applyingLayout)
            rememberColumnLayout();
    });
    if (m_settings.recordCounterOnScroll) {
        connect(&cdsData, &MemTable::currentChanged, this, [this] {
            lbCount->setText(QStringLiteral("Record %1 of %2 ").arg(cdsData.recNo()).arg(cdsData.recordCount()));
        });
    }
    grids->setStretchFactor(0, 1);
    grids->setStretchFactor(1, 1);
    grids->setChildrenCollapsible(false);

    connect(cxGridTarget, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsTarget, row); });
    });
    connect(DBTV, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsData, row); });
    });
    connect(cxGridSource, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int) { cxGridSourceDragDrop(); });
    connect(cxGridTarget, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int row) { cxGridTargetDragDrop(row); });
    // The current row of each grid drives the cursor of its table. Views count rows from 0 and the
    // tables count records from 1, hence the + 1 here and the - 1 wherever a recNo becomes a row.
    // setModel gives a view a new selection model, so these connections have to come after it.
    connect(cxGridTarget->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsTarget.active())
            cdsTarget.setRecNo(index.row() + 1);
    });
    connect(cxGridSource->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsSource.active())
            cdsSource.setRecNo(index.row() + 1);
    });
    connect(DBTV->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsData.active())
            cdsData.setRecNo(index.row() + 1);
    });

    Panel1 = new QWidget(cxSplitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *panel = new QVBoxLayout(Panel1);

    btnGetFile = new QToolButton(Panel1);
    btnGetFile->setObjectName(QStringLiteral("btnGetFile"));
    btnGetFile->setText(QStringLiteral("&1. Get File..."));
    btnGetFile->setPopupMode(QToolButton::MenuButtonPopup);
    btnGetFile->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *popupMenu2 = new QMenu(btnGetFile);
    popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    actGetFile2 = popupMenu2->addAction(QStringLiteral("Get File 2..."));
    actGetFile2->setObjectName(QStringLiteral("actGetFile2"));
    btnGetFile->setMenu(popupMenu2);
    btnGetFile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel->addWidget(btnGetFile);
    connect(btnGetFile, &QToolButton::clicked, this, [this] { runAction([this] { btnGetFileClick(); }); });
    connect(actGetFile2, &QAction::triggered, this, [this] { runAction([this] { actGetFile2Click(); }); });

    cxCBTable = new QComboBox(Panel1);
    cxCBTable->setObjectName(QStringLiteral("cxCBTable"));
    cxCBTable->setEnabled(false);
    panel->addWidget(cxCBTable);

    cxBtnGetData = new QPushButton(QStringLiteral("&2. Get Data"), Panel1);
    cxBtnGetData->setObjectName(QStringLiteral("cxBtnGetData"));
    cxBtnGetData->setEnabled(false);
    panel->addWidget(cxBtnGetData);
    connect(cxBtnGetData, &QPushButton::clicked, this, [this] { runAction([this] { cxBtnGetDataClick(); }); });

    frSEFT = new TfrSpinEditFromTo(Panel1);
    frSEFT->setObjectName(QStringLiteral("frSEFT"));
    panel->addWidget(frSEFT);

    cxBtnVerify = new QToolButton(Panel1);
    cxBtnVerify->setObjectName(QStringLiteral("cxBtnVerify"));
    cxBtnVerify->setText(QStringLiteral("&3. Verify"));
    cxBtnVerify->setPopupMode(QToolButton::MenuButtonPopup);
    cxBtnVerify->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cxBtnVerify->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cxBtnVerify->setEnabled(false);
    auto *popupMenu = new QMenu(cxBtnVerify);
    popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    LoadSetting = popupMenu->addAction(QStringLiteral("&A. Load Setting..."));
    LoadSetting->setObjectName(QStringLiteral("LoadSetting"));
    cxBtnVerify->setMenu(popupMenu);
    panel->addWidget(cxBtnVerify);
    connect(cxBtnVerify, &QToolButton::clicked, this, [this] { runAction([this] { cxBtnVerifyClick(); }); });
    connect(LoadSetting, &QAction::triggered, this, [this] { runAction([this] { LoadSettingClick(); }); });

    // In a window without this step the button exists but stays hidden, so the code that enables
    // it needs no test of its own. postCaption then numbers the Post button 3 instead of 4.
    cxBtnVerify->setVisible(m_settings.hasVerifyStep);
    cxBtnPost = new QPushButton(postCaption(false), Panel1);
    cxBtnPost->setObjectName(QStringLiteral("cxBtnPost"));
    cxBtnPost->setEnabled(false);
    panel->addWidget(cxBtnPost);
    connect(cxBtnPost, &QPushButton::clicked, this, [this] { runAction([this] { cxBtnPostClick(); }); });

    lbCount = new QLabel(Panel1);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->addWidget(lbCount);
    lbError = new QLabel(Panel1);
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbError->hide();
    panel->addWidget(lbError);
    panel->addStretch(1);
    cxPB = new QProgressBar(Panel1);
    cxPB->setObjectName(QStringLiteral("cxPB"));
    cxPB->hide();
    panel->addWidget(cxPB);
    btnCancelStep = new QPushButton(QStringLiteral("Cancel"), Panel1);
    btnCancelStep->setObjectName(QStringLiteral("btnCancelStep"));
    btnCancelStep->setToolTip(QStringLiteral("Stops verifying or posting after the current row (Esc)"));
    btnCancelStep->hide();
    panel->addWidget(btnCancelStep);
    // Connected directly and not through runAction, which drops what arrives while a step runs.
    // That is exactly when this button has to work.
    connect(btnCancelStep, &QPushButton::clicked, this, &TfmImportWindow::cancelStep);

    PopupMenu4 = new QMenu(Panel1);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    edAutoReplace = PopupMenu4->addAction(QStringLiteral("&Auto Replace for Duplicate..."));
    edAutoReplace->setObjectName(QStringLiteral("edAutoReplace"));
    edAutoReplace->setCheckable(true);
    edAutoReplace->setVisible(m_settings.hasAutoReplace);
    connect(edAutoReplace, &QAction::triggered, this, [this] { runAction([this] { edAutoReplaceClick(); }); });
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu4->popup(Panel1->mapToGlobal(at)); });

    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setStretchFactor(1, 0);
    cxSplitter1->setCollapsible(1, true);
    // The rows of all three grids are made as low as their headers allow, which fits more of them
    // on the screen.
    for (QTableView *grid : {static_cast<QTableView *>(cxGridSource), static_cast<QTableView *>(cxGridTarget), static_cast<QTableView *>(DBTV)})
        grid->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->minimumSectionSize());
    buildDataGridMenu();
}

// Builds the fixed part of the rows' menu: marking, then the filters, then a separator, then the
// export. The separator is kept in m_gridToolsStart because addGridTools later puts the tools
// right behind it. "Copy Cell Value..." stands either first here or among those tools, depending
// on copyCellFirst, and never in both places.
void TfmImportWindow::buildDataGridMenu()
{
    PopupMenu1 = new QMenu(DBTV);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const QString &name, const QString &text, const std::function<void()> &handler) {
        QAction *action = PopupMenu1->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { runAction(handler); });
        return action;
    };
    if (m_settings.copyCellFirst && (m_settings.gridTools & ImportWindowSettings::CopyCell))
        add(QStringLiteral("actCellCopy"), QStringLiteral("Copy Cell Value..."), [this] { actCellCopyClick(); });
    if (m_settings.hasMarking) {
        add(QStringLiteral("MarkHighlighted1"), QStringLiteral("Mark Highlighted"), [this] { MarkHighlighted1Click(); });
        add(QStringLiteral("ClearHighlighted1"), QStringLiteral("Clear Highlighted"), [this] { ClearHighlighted1Click(); });
        add(QStringLiteral("MarkAll1"), QStringLiteral("Mark All"), [this] { MarkAll1Click(); });
        add(QStringLiteral("ClearAll1"), QStringLiteral("Clear All"), [this] { ClearAll1Click(); });
        PopupMenu1->addSeparator();
    }
    // An action group is exclusive by default, so choosing one filter unticks the others. ShowAll1
    // is a member because the end of a posting has to tick it when it clears the filter itself.
    auto *group = new QActionGroup(PopupMenu1);
    QAction *checkedOnly = add(QStringLiteral("ShowCheckedOnly1"), QStringLiteral("Show Checked Only"), [this] { ShowCheckedOnly1Click(); });
    QAction *uncheckedOnly = add(QStringLiteral("ShowUnCheckedOnly1"), QStringLiteral("Show UnChecked Only"), [this] { ShowUnCheckedOnly1Click(); });
    QList<QAction *> filters {checkedOnly, uncheckedOnly};
    // The two codes are those verifyRows writes: RR for a duplicate that posting may replace, and
    // IM for a row without messages where okResetsAction is set.
    if (m_settings.hasActionFilters) {
        filters << add(QStringLiteral("ShowImportOnly1"), QStringLiteral("Show Import Only"),
                       [this] { setFilter(QStringLiteral("Action='IM' ")); });
        filters << add(QStringLiteral("ShowReplaceOnly1"), QStringLiteral("Show Replace Only"),
                       [this] { setFilter(QStringLiteral("Action='RR' ")); });
    }
    ShowAll1 = add(QStringLiteral("ShowAll1"), QStringLiteral("Show All"), [this] { ShowAll1Click(); });
    filters << ShowAll1;
    for (QAction *action : filters) {
        action->setCheckable(true);
        group->addAction(action);
    }
    ShowAll1->setChecked(true);
    m_gridToolsStart = PopupMenu1->addSeparator();
    addGridExport(PopupMenu1);
    connect(DBTV, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBTV->viewport()->mapToGlobal(at)); });
}

void TfmImportWindow::addGridTools(QMenu *menu)
{
    // The tools follow the filters, ahead of whatever the window put there while it was built.
    const QList<QAction *> actions = menu->actions();
    // QList::value returns null past the end of the list, and QWidget::insertAction appends when
    // given null, so a menu that ends with the separator works too. If the separator were not in
    // this menu, indexOf would give -1 and the tools would go to the top.
    QAction *before = actions.value(actions.indexOf(m_gridToolsStart) + 1);
    auto add = [this, menu, before](const QString &name, const QString &text, const std::function<void()> &handler) {
        auto *action = new QAction(text, menu);
        action->setObjectName(name);
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, [this, handler] { runAction(handler); });
        return action;
    };
    const int tools = m_settings.gridTools;
    using S = ImportWindowSettings;
    if (tools & S::ReverseSign)
        add(QStringLiteral("actRevAll"), QStringLiteral("* -1 All Data..."), [this] { actRevAllClick(); })
            ->setToolTip(QStringLiteral("* -1 All Data for Selected Column..."));
    if (tools & S::ConvertDate)
        add(QStringLiteral("actConvertDate"), QStringLiteral("Convert YYYYMMDD to DD/MM/YYYY..."), [this] { actConvertDateClick(); });
    if (tools & S::TruncateString)
        add(QStringLiteral("actTruncStr"), QStringLiteral("Truncate String..."), [this] { actTruncStrClick(); });
    if ((tools & S::CopyCell) && !m_settings.copyCellFirst)
        add(QStringLiteral("actCellCopy"), QStringLiteral("Copy Cell Value..."), [this] { actCellCopyClick(); });
}

void TfmImportWindow::addGridExport(QMenu *menu)
{
    const int tools = m_settings.gridTools;
    using S = ImportWindowSettings;
    if (!(tools & (S::ExportXls | S::ExportXlsx)))
        return;
    menu->addSeparator();
    QMenu *exportMenu = menu->addMenu(QStringLiteral("Grid Export..."));
    exportMenu->setObjectName(QStringLiteral("GridExport1"));
    if (tools & S::ExportXls) {
        QAction *xls = exportMenu->addAction(QStringLiteral("Excel 97 - 2003 File (*.xls)"));
        xls->setObjectName(QStringLiteral("actExcel1997Data"));
        connect(xls, &QAction::triggered, this, [this] { runAction([this] { actExcel1997DataClick(); }); });
    }
    if (tools & S::ExportXlsx) {
        QAction *xlsx = exportMenu->addAction(QStringLiteral("Excel 2007 File (*.xlsx)"));
        xlsx->setObjectName(QStringLiteral("actExcel2007Data"));
        connect(xlsx, &QAction::triggered, this, [this] { runAction([this] { actExcel2007DataClick(); }); });
    }
}

// The answer given here leaves the decision to hiddenControlColumns. layOutDataGrid and the column
// menu ask both, and either one can keep a column from the user.
bool TfmImportWindow::controlColumnShown(const QString &) const
{
    return true;
}

QStringList TfmImportWindow::gridFrontColumns() const
{
    return m_settings.gridFrontColumns;
}

void TfmImportWindow::tuneDataGrid()
{
    rebuildDataGrid();
}

void TfmImportWindow::configureTargetGrid()
{
    // While AutoPost holds the views this does nothing. catchUpViews calls it once when they are
    // released, so a skipped call is not lost.
    if (m_viewsHeld)
        return;
    // A field that is not in the list has a negative index, which equals no column number, so
    // nothing is hidden on its account. The -1 for showsDefaults uses the same effect to leave
    // DefaultValue visible.
    const int seq = cdsTarget.fieldIndex(QStringLiteral("Seq"));
    const int preset = m_settings.showsDefaults ? -1 : cdsTarget.fieldIndex(kDefaultColumn);
    for (int column = 0; column < cdsTarget.fieldCount(); ++column)
        cxGridTarget->setColumnHidden(column, column == seq || column == preset);
    // Field names and the defaults (the must-map marker above all) are read whole at first sight.
    cxGridTarget->fitColumns();
}

// Wraps a grid in a box with a strip of buttons below it and returns the box, which has no parent
// until the caller puts it into a layout or splitter. The table is taken by reference and captured
// by the button's handler, so it has to outlive the box, as the member tables do.
QWidget *TfmImportWindow::withNavigator(ImportGridView *grid, MemTable &table, const QString &name)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid, 1);
    auto *navigator = new QWidget(box);
    navigator->setObjectName(name);
    auto *buttons = new QHBoxLayout(navigator);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *remove = new QToolButton(navigator);
    remove->setObjectName(name + QStringLiteral("Delete"));
    remove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    remove->setText(QStringLiteral("Delete"));
    remove->setToolTip(QStringLiteral("Delete record (Ctrl+Del)"));
    remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    remove->setAutoRaise(true);
    buttons->addWidget(remove);
    if (grid == DBTV) {
        auto *columns = new QToolButton(navigator);
        columns->setObjectName(name + QStringLiteral("Columns"));
        columns->setText(QStringLiteral("Columns..."));
        columns->setToolTip(QStringLiteral("Choose the columns shown (also on the column headers' menu); drag a header to move its column"));
        columns->setAutoRaise(true);
        buttons->addWidget(columns);
        connect(columns, &QToolButton::clicked, this,
                [this, columns] { columnCustomisationMenu()->popup(columns->mapToGlobal(QPoint(0, columns->height()))); });
    }
    buttons->addStretch(1);
    layout->addWidget(navigator);
    // The row is taken from the grid, or from the table's own cursor when the grid has no current
    // cell. An empty table can give a row below 0, which deleteRow turns away. The row is fixed
    // before the action starts, so the question and the deletion concern the same one.
    connect(remove, &QToolButton::clicked, this, [this, grid, &table] {
        const QModelIndex current = grid->currentIndex();
        const int row = current.isValid() ? current.row() : table.recNo() - 1;
        runAction([this, &table, row] { deleteRow(table, row); });
    });
    return box;
}

// Runs after each reset of the rows' model. followGridFields comes first because it throws away
// the user's order and hidden columns when the file has other fields. Done the other way round, an
// old layout would be applied to new columns.
void TfmImportWindow::rebuildDataGrid()
{
    followGridFields();
    if (!m_viewsHeld)
        layOutDataGrid();
    // A tool that rewrites the rows keeps the user on the column it worked on.
    const int focusColumn = m_focusColumn.isEmpty() ? -1 : cdsData.fieldIndex(m_focusColumn);
    // The old row is held within what is left: row 9 noted and 5 records now gives row 4. Setting
    // the index also moves cdsData's cursor, through the connection to currentRowChanged.
    if (focusColumn >= 0 && cdsData.recordCount() > 0)
        DBTV->setCurrentIndex(m_dataModel->index(qBound(0, m_focusRow, cdsData.recordCount() - 1), focusColumn));
}

void TfmImportWindow::followGridFields()
{
    const QStringList fields = cdsData.fieldNames();
    // Names and their order are compared, not types. Loading another file with the same columns
    // therefore keeps the order the user dragged and the columns the user hid.
    if (fields == m_gridFields)
        return;
    // Another file: the layout the user made belongs to the old columns.
    m_gridFields = fields;
    m_userOrder.clear();
    m_userHidden.clear();
}

// The columns' order, hidden columns and editors, from the settings and the user's layout alone:
// laid out once after many resets, the grid ends as it would after each.
void TfmImportWindow::layOutDataGrid()
{
    // The order is built in layers, each moving its columns to the front of the one before: first
    // the table's own order, then the front and control columns, then the order the user dragged.
    // Since the first layer undoes earlier moves, the result does not depend on how the grid
    // looked before.
    QHeaderView *header = DBTV->horizontalHeader();
    m_applyingLayout = true;
    // Every reset of the rows (each load, verification and posting) lands here. Told of each move,
    // the view would measure its headers again for every one: quiet, it lays itself out once below.
    QSignalBlocker quiet(header);
    QHash<int, QAbstractItemDelegate *> editors; // the columns edited otherwise than as text
    for (int column = 0; column < cdsData.fieldCount(); ++column) {
        DBTV->setColumnHidden(column, m_userHidden.contains(cdsData.fieldDef(column).name));
        // Going up from 0, each column is moved to the place of its own number, and the places
        // before it are already right. The visual order 2, 0, 1 becomes 0, 2, 1 after column 0 and
        // 0, 1, 2 after column 1.
        header->moveSection(header->visualIndex(column), column);
    }
    // Columns named by gridFrontColumns lead, then Checked, Action and Status where the window has
    // them, then its other control columns as they were defined. With Status named as a front
    // column and a further control column Batch, the order is Status, Checked, Action, Batch.
    QStringList front = gridFrontColumns();
    for (const QString &name : {kChecked, kAction, kStatus}) {
        if (!front.contains(name)
            && std::any_of(m_settings.controlColumns.begin(), m_settings.controlColumns.end(),
                           [&name](const FieldDef &def) { return def.name == name; }))
            front << name;
    }
    for (const FieldDef &def : m_settings.controlColumns) {
        if (!front.contains(def.name))
            front << def.name;
    }
    int position = 0;
    for (const QString &name : std::as_const(front)) {
        const int column = cdsData.fieldIndex(name);
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), position++);
        if (name == kChecked)
            editors.insert(column, m_checkedEditor);
        else if (name == kStatus)
            editors.insert(column, m_statusEditor);
        else if (name == kAction)
            editors.insert(column, m_actionEditor);
        // This step hides and never shows, and it comes after the user's choice was applied. A
        // column the user turned off is not brought back by it.
        if (m_settings.hiddenControlColumns.contains(name) || !controlColumnShown(name))
            DBTV->setColumnHidden(column, true);
    }
    // Counting starts at the front again, so the user's order overrides the one just made. A
    // remembered name that the table lacks takes no place, and a column missing from the
    // remembered order stays behind those in it.
    position = 0;
    for (const QString &name : std::as_const(m_userOrder)) {
        const int column = cdsData.fieldIndex(name);
        if (column >= 0)
            header->moveSection(header->visualIndex(column), position++);
    }
    quiet.unblock();
    m_applyingLayout = false;
    // Setting a column's editor lays the view out again even when it is the same editor.
    for (int column = 0; column < cdsData.fieldCount(); ++column) {
        // A column without an entry gives null here. That matters when the column numbers have
        // changed: it takes the tick box or the memo editor of an earlier layout off a column that
        // now holds ordinary text.
        QAbstractItemDelegate *editor = editors.value(column);
        if (DBTV->itemDelegateForColumn(column) != editor)
            DBTV->setItemDelegateForColumn(column, editor);
    }
    DBTV->layoutSoon();
    DBTV->fitColumns();
}

// Keeps the whole visual order by field name, hidden columns included, so a column shown again
// later returns to its place. Names are stored because layOutDataGrid has to find the columns
// again after a reset.
void TfmImportWindow::rememberColumnLayout()
{
    QHeaderView *header = DBTV->horizontalHeader();
    m_userOrder.clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && column < cdsData.fieldCount())
            m_userOrder << cdsData.fieldDef(column).name;
    }
}

// Gives the field names from left to right as the user sees them, without the hidden ones.
// exportGrid passes this on, so what is hidden in the grid is left out of the exported file too.
QStringList TfmImportWindow::shownColumns() const
{
    QStringList names;
    const QHeaderView *header = DBTV->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && column < cdsData.fieldCount() && !header->isSectionHidden(column))
            names << cdsData.fieldDef(column).name;
    }
    return names;
}

// One menu is kept, found by its object name and filled again at each call, because the fields,
// their order and their visibility can all have changed since. Clearing it deletes the old actions
// together with their connections.
QMenu *TfmImportWindow::columnCustomisationMenu()
{
    auto *menu = findChild<QMenu *>(QStringLiteral("ColumnCustomisation"));
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("ColumnCustomisation"));
    }
    menu->clear();
    const QHeaderView *header = DBTV->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || column >= cdsData.fieldCount())
            continue;
        const QString name = cdsData.fieldDef(column).name;
        // Columns the window keeps hidden are not the user's to show.
        if (m_settings.hiddenControlColumns.contains(name) || !controlColumnShown(name))
            continue;
        // A caption of nothing but blanks would give an entry nobody can read, so the field name
        // stands in for it.
        QAction *action = menu->addAction(m_dataModel->headerData(column, Qt::Horizontal).toString().trimmed().isEmpty()
                                              ? name
                                              : m_dataModel->headerData(column, Qt::Horizontal).toString());
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        // Connected after setChecked, so the initial tick does not count as a choice by the user.
        // The field is looked up by name when the entry is clicked, since its number may have
        // changed after the menu was filled. The choice goes into m_userHidden as well as the
        // grid, otherwise the next layout would undo it.
        connect(action, &QAction::toggled, this, [this, name](bool shown) {
            const int index = cdsData.fieldIndex(name);
            if (index < 0)
                return;
            if (shown)
                m_userHidden.remove(name);
            else
                m_userHidden.insert(name);
            DBTV->setColumnHidden(index, !shown);
        });
    }
    return menu;
}

// Shows the Status of the row under the cursor in full below the grid, where a long message can be
// read and selected. It is called for resets, changed cells and cursor moves, and hides the label
// when there is nothing to show.
void TfmImportWindow::updateStatusDetail()
{
    if (m_viewsHeld)
        return;
    const int status = cdsData.active() ? cdsData.fieldIndex(kStatusKept) : -1;
    const int row = cdsData.active() ? cdsData.recNo() - 1 : -1;
    // While the table's controls are disabled a load or a tool may be passing over the rows. The
    // label is then emptied instead of showing a row the user did not choose.
    const QString text = status >= 0 && row >= 0 && !cdsData.controlsDisabled() ? cdsData.cellText(row, status) : QString();
    // The row number goes in first and the message last, so a "%1" or "%2" inside the message is
    // never taken for a place marker.
    lbStatusDetail->setText(text.isEmpty() ? QString() : QStringLiteral("Status of row %1: %2").arg(row + 1).arg(text));
    lbStatusDetail->setVisible(!text.isEmpty());
}

QSize TfmImportWindow::contentMinimumSize() const
{
    return m_content->minimumSize();
}

QSize TfmImportWindow::sizeHint() const
{
    return m_content->minimumSize().expandedTo(m_content->minimumSizeHint());
}

QString TfmImportWindow::startFolder() const
{
    // The folder of this kind's last file, else of any kind's, else the folder files wait in.
    const QString option = host.sOptionPath();
    // A remembered folder that is gone, for example on a drive no longer connected, is passed over
    // and the next option is tried. If none of the three leads to a folder, "." stands for the
    // current folder of the program.
    for (const QString &key : {QStringLiteral("LastFolder_") + lBizType.toUpper(), QStringLiteral("LastFolder"), QStringLiteral("PendingFolder")}) {
        const QString folder = ReadOption(option, key);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QStringLiteral(".");
}

void TfmImportWindow::rememberFolder(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    // Nothing is written when the next dialog would open in this folder anyway, even if that comes
    // from the option shared by all kinds and this kind has none of its own.
    if (folder == startFolder())
        return;
    WriteOption(host.sOptionPath(), QStringLiteral("LastFolder_") + lBizType.toUpper(), folder, QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("LastFolder"), folder, QStringLiteral("Memo"));
}

// --- step 1 ----------------------------------------------------------------------------------

void TfmImportWindow::btnGetFileClick()
{
    beforeFileDialog();
    const QString fileName = openFilePrompt(QStringLiteral("Open Microsoft Access or Excel File"),
                                            QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Microsoft Access File (*.mdb,*.accdb)|*.mdb;*.accdb|All File (*.*)|*.*"),
                                            QStringLiteral("xls"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    openFile(fileName);
}

void TfmImportWindow::actGetFile2Click()
{
    beforeFileDialog();
    // The way in for text files: their filter comes first, so the dialog opens showing them.
    const QString fileName = openFilePrompt(QStringLiteral("Open Text File"),
                                            QStringLiteral("Texts Files (*.txt, *.csv)|*.txt;*.csv|Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|All File (*.*)|*.*"),
                                            QStringLiteral("csv"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    openFile2(fileName);
}

void TfmImportWindow::openFile(const QString &fileName)
{
    // The name is stored before the step starts because everything that follows reads xFileName
    // instead of taking a parameter. It stays set when the load fails, so a caption or message can
    // still name the file.
    xFileName = fileName;
    runBusy([this] {
        if (m_settings.postAfterVerifyOnly)
            cxBtnPost->setEnabled(false);
        // AType picks the loader in cxBtnGetDataClick: 1 for GetData2, 2 for GetData3 and any
        // other value for GetData. 0 stands until PrepareData finds that the file is not an Access
        // one and OpenSpreadsheetFile sets 1. It has to be right before PrepareData goes on,
        // because a file with a single table is loaded at once.
        AType = 0;
        setCaptionForFile();
        PrepareData();
    });
}

void TfmImportWindow::openFile2(const QString &fileName)
{
    xFileName = fileName;
    runBusy([this] {
        // The delimiter is settled before the file is opened, since OpenSpreadsheetFile asks
        // TextDelimiter::of for it and needs it to list and read the sheets.
        TextDelimiter::askFor(host.sOptionPath(), xFileName, inputPrompt);
        OpenSpreadsheetFile();
    });
}

void TfmImportWindow::PrepareData()
{
    // The last file's tables are taken away before the new file is touched. If the reader throws,
    // the list is empty and "Get Data" disabled, instead of offering names that belong to another
    // file.
    withdrawFile();
    if (!FileDialogs::isAccessFile(xFileName)) {
        OpenSpreadsheetFile();
        return;
    }
    ClearData();
    AccessTableReader reader(xFileName);
    const QStringList tables = reader.tableNames();
    cxCBTable->clear();
    cxCBTable->addItems(tables);
    cxCBTable->setCurrentIndex(tables.isEmpty() ? -1 : 0);
    // With one table there is nothing to choose, so it is loaded without a press of "Get Data".
    // The button is enabled afterwards in any case, to let the user read the table again with
    // another range.
    if (tables.size() == 1)
        cxBtnGetDataClick();
    cxBtnGetData->setEnabled(true);
    cxCBTable->setEnabled(true);
}

void TfmImportWindow::OpenSpreadsheetFile()
{
    AType = 1;
    setCaptionForFile();
    withdrawFile();
    ClearData();
    // Read for each file anew, after the old rows were cleared, and passed on so that a text file
    // is split the same way when its sheets are listed.
    xChar = TextDelimiter::of(host.sOptionPath(), xFileName);
    const QStringList sheets = host.GetNewXlsSheet(xFileName, xChar);
    cxCBTable->clear();
    cxCBTable->addItems(sheets);
    cxCBTable->setCurrentIndex(sheets.isEmpty() ? -1 : 0);
    if (sheets.size() == 1) {
        // Emptied just above and untouched since: the load need not empty the window again.
        m_loadFindsCleared = true;
        // GetData2 uses the mark up, but a load may throw before it gets there. The guard takes
        // the mark back on any way out, because a mark left standing would let a later load skip
        // its clearing.
        auto spent = qScopeGuard([this] { m_loadFindsCleared = false; });
        cxBtnGetDataClick();
    }
    cxBtnGetData->setEnabled(true);
    cxCBTable->setEnabled(true);
}

void TfmImportWindow::setCaptionForFile()
{
    setWindowTitle(ShortenText(ACaption + QStringLiteral(" - ") + xFileName, 200));
}

// --- step 2 ----------------------------------------------------------------------------------

void TfmImportWindow::cxBtnGetDataClick()
{
    // The order after the read is fixed by what each step needs. autoMap works on the list of
    // source columns the loader filled, and afterLoad comes last because it opens the later
    // buttons: ClearData disabled them, so an error on the way leaves them disabled.
    runBusy([this] {
        if (m_settings.logsGetData)
            host.AddLog(QStringLiteral("Begin Get Data..."));
        try {
            if (AType == 1)
                GetData2();
            else if (AType == 2)
                GetData3();
            else
                GetData();
        } catch (const LikelyDelimiterError &likely) {
            ClearData();
            // True means the file has been opened again with the other delimiter, which includes a
            // load of its own when it has a single sheet. The rest of this load would then work on
            // the same rows twice, so it is skipped. On false the bare throw passes the original
            // error on.
            if (!readWithLikelyDelimiter(likely))
                throw;
            return;
        } catch (...) {
            // Rows read before the fault are no file's rows: none stay to verify or post.
            ClearData();
            throw;
        }
        if (m_settings.logsGetData)
            host.AddLog(QStringLiteral("Begin Tune Grid..."));
        tuneDataGrid();
        SetToFirst();
        autoMap();
        afterLoad();
        if (m_settings.logsGetData)
            host.AddLog(QStringLiteral("End Tune Grid..."));
    });
}

bool TfmImportWindow::readWithLikelyDelimiter(const LikelyDelimiterError &likely)
{
    // Unattended, the file is refused: nobody is there to say whether the guess is right.
    if (host.AAuto() || MessageLayer::unattended())
        return false;
    // arg belongs to the last literal alone, since a member call binds tighter than +. A "%1"
    // inside the finding therefore stays as it is.
    const QString question = likely.finding() + QStringLiteral("\n\nRead the file with %1 as its delimiter?")
                                                    .arg(LikelyDelimiter::named(likely.delimiter()));
    if (MessageLayer::question(this, question) != QMessageBox::Yes)
        return false;
    // The chosen delimiter is stored first because OpenSpreadsheetFile reads it back from the
    // options. In the other order the file would be split as before and fail again.
    TextDelimiter::keep(host.sOptionPath(), likely.delimiter());
    OpenSpreadsheetFile();
    return true;
}

void TfmImportWindow::autoMap()
{
    host.services().AutoMapField(cdsSource, cdsTarget, QString());
}

void TfmImportWindow::afterLoad()
{
    // lMax is the number of rows the post loop goes up to when no range is set. It describes the
    // rows as loaded.
    lMax = cdsData.active() ? cdsData.recordCount() : 0;
    // A progress bar whose minimum and maximum are both 0 shows a busy animation instead of a
    // value, so an empty file still gets a maximum of 1.
    cxPB->setMaximum(qMax(1, lMax));
    if (m_settings.toFollowsLoad)
        frSEFT->setToValue(lMax);
    lbCount->setText(QStringLiteral("Record Count : ") + QString::number(lMax));
    cxBtnVerify->setEnabled(true);
    // Posting is open right after a load unless the window has a verify step and also demands it
    // first. In that case cxBtnVerifyClick opens the button.
    cxBtnPost->setEnabled(!m_settings.hasVerifyStep || !m_settings.postAfterVerifyOnly);
}

void TfmImportWindow::loadControlColumns()
{
    // Puts the window's control columns behind the file's own and creates the table from both. The
    // source columns therefore keep the places 0 to n - 1, which the row copy in GetData and
    // fillSourceList count on. A source column with the name of a control column is renamed first,
    // because the two could not be told apart in look-ups by name.
    std::vector<FieldDef> fields = cdsData.fieldDefs();
    const QList<QPair<QString, QString>> renamed = SourceColumnNames::renameClashes(fields, m_settings.controlColumns);
    for (const auto &names : renamed)
        host.AddLog(QStringLiteral("Column %1 of %2 is named like a control column of the window: loaded as %3")
                        .arg(CutValue(names.first), xFileName, CutValue(names.second)));
    for (const FieldDef &def : m_settings.controlColumns)
        fields.push_back(def);
    // An empty sheet names no column: a window whose rows carry no control columns has none at all.
    if (fields.empty())
        throw AppError(QStringLiteral("%1 has no columns to read: the first row of the chosen sheet names none.").arg(xFileName));
    cdsData.setFieldDefs(fields);
    cdsData.createDataSet();
}

void TfmImportWindow::GetData()
{
    ClearData();
    AccessTableReader reader(xFileName);
    // A text that is not among the tables gives -1, which qMax turns into 0, the first table.
    const int index = qMax(0, reader.tableNames().indexOf(cxCBTable->currentText()));
    // The reader fills columns by name: it reads into a table of the source's own names, so a
    // source column named like a control column keeps its cells once renamed.
    MemTable source;
    reader.defineFields(source, index);
    source.createDataSet();
    // The range limits an Access read only where the settings allow it and the frame's split box
    // is there and ticked. Otherwise reading starts at 1 and limit is false, whatever the "to"
    // value says.
    const bool split = m_settings.accessRange && frSEFT->SplitRecord && frSEFT->SplitRecord->isChecked();
    RowRange range;
    range.from = split ? frSEFT->fromValue() : 1;
    range.to = frSEFT->toValue();
    range.limit = split;
    source.disableControls();
    reader.readRows(source, index, range);
    std::vector<FieldDef> defs = source.fieldDefs();
    // Counters become ordinary integers, so the numbers of the file are plain data in the grid.
    // The read-only mark is taken off every source column here, not just off the counters. This
    // works on a copy of the definitions, and the rows have already been read into source.
    if (m_settings.accessAutoIncPlain) {
        for (FieldDef &def : defs) {
            if (def.type == FieldType::AutoInc)
                def.type = FieldType::Integer;
            def.readOnly = false;
        }
    }
    cdsData.setFieldDefs(defs);
    loadControlColumns();
    cdsData.disableControls();
    // The controls have to be enabled again on both ways out. The error itself is passed on, and
    // cxBtnGetDataClick then clears the rows copied so far.
    try {
        const int checked = cdsData.fieldIndex(kCheckedKept);
        const int action = cdsData.fieldIndex(kActionKept);
        const int width = cdsData.fieldCount();
        for (int row = 0; row < source.physicalCount(); ++row) {
            // Values are copied by position and the row is then filled with nulls up to the full
            // width. With 5 source and 3 control columns, places 0 to 4 hold the file's cells and
            // 5 to 7 start as null, until Checked and Action get their values below.
            QVariantList values;
            values.reserve(width);
            for (int column = 0; column < source.fieldCount(); ++column)
                values << source.physicalValue(row, column);
            while (values.size() < width)
                values << QVariant();
            if (checked >= 0)
                values[checked] = QStringLiteral("T");
            if (action >= 0 && !m_settings.accessAction.isEmpty())
                values[action] = m_settings.accessAction;
            cdsData.appendRecord(values);
        }
    } catch (...) {
        cdsData.enableControls();
        throw;
    }
    cdsData.enableControls();
    fillSourceList();
}

void TfmImportWindow::GetData2()
{
    // Emptied, defined again and filled, the rows' grid starts again once, at the end.
    cdsData.disableControls();
    auto shown = qScopeGuard([this] { cdsData.enableControls(); });
    // exchange reads the mark and resets it in one go. The load that OpenSpreadsheetFile starts
    // itself skips the clearing, while one started later with the button clears the old rows
    // first.
    if (!std::exchange(m_loadFindsCleared, false))
        ClearData();
    // The order cannot change: the file's columns are defined first, loadControlColumns adds its
    // own and creates the table, and only then can rows be read into it.
    host.GetNewXlsFldDef(xFileName, cdsData, cxCBTable->currentIndex());
    loadControlColumns();
    // This is an inner pair within the one the guard at the top closes. The controls are disabled
    // twice and enabled twice on every path, and the two counts have to stay equal when this code
    // is changed.
    cdsData.disableControls();
    try {
        host.GetNewXlsData2(xFileName, cdsData, cxCBTable->currentIndex(), frSEFT->fromValue(), frSEFT->toValue(),
                            frSEFT->limited());
        const int checked = cdsData.fieldIndex(kCheckedKept);
        const int action = m_settings.loadAction.isEmpty() ? -1 : cdsData.fieldIndex(kActionKept);
        if (checked >= 0 || action >= 0) {
            // Cell by cell: a cell is written alone, never the whole row again, and a large file
            // has many rows.
            for (int row = 0; row < cdsData.recordCount(); ++row) {
                if (checked >= 0)
                    cdsData.setCell(row, checked, QStringLiteral("T"));
                if (action >= 0)
                    cdsData.setCell(row, action, m_settings.loadAction);
            }
        }
    } catch (...) {
        cdsData.enableControls();
        throw;
    }
    cdsData.enableControls();
    fillSourceList();
}

void TfmImportWindow::GetData3()
{
    ClearData();
    ImportServices &services = host.services();
    const QString collection = services.GetJsonType(xFileName);
    cxCBTable->clear();
    cxCBTable->addItem(collection);
    cxCBTable->setCurrentIndex(0);
    services.GetJsonFldDef(xFileName, cdsData);
    loadControlColumns();
    cdsData.disableControls();
    try {
        // A file without records still gets its columns and its list of source fields, so the
        // mapping can be made. Only the reading of rows is left out.
        if (services.AJsonRec() > 0)
            services.GetJsonData(xFileName, cdsData, frSEFT->fromValue(), frSEFT->toValue(), frSEFT->limited());
        const int checked = cdsData.fieldIndex(kCheckedKept);
        for (int row = 0; row < cdsData.recordCount(); ++row)
            cdsData.setCell(row, checked, QStringLiteral("T"));
    } catch (...) {
        cdsData.enableControls();
        throw;
    }
    cdsData.enableControls();
    fillSourceList();
}

void TfmImportWindow::fillSourceList()
{
    // The control columns stand last, so counting from the front leaves them out: 8 fields with 3
    // control columns list the columns 0 to 4. This keeps Checked or Status from being offered as
    // a source. The names are appended to what is there, which is why ClearData has to have
    // emptied the list.
    const int sourceColumns = cdsData.fieldCount() - static_cast<int>(m_settings.controlColumns.size());
    cdsSource.disableControls();
    for (int column = 0; column < sourceColumns; ++column)
        cdsSource.appendRecord({cdsData.fieldDef(column).name});
    cdsSource.enableControls();
}

void TfmImportWindow::ClearData()
{
    // The list of source columns keeps its one field and loses its rows. cdsData is cleared as a
    // whole, because each file brings its own fields and the loader defines them again.
    if (cdsSource.active())
        cdsSource.emptyDataSet();
    cdsData.clear();
    // The mappings go back to their defaults with each load, since they name columns of the file
    // before. Mappings made by hand are lost unless they were saved, and a template has to be
    // loaded after the file, as AutoPost does.
    SetDefaultValue();
    // The rows are gone: nothing of them stays counted or offered until a load succeeds.
    lMax = 0;
    lbCount->clear();
    clearErrorCount();
    cxBtnVerify->setEnabled(false);
    cxBtnPost->setEnabled(false);
}

void TfmImportWindow::withdrawFile()
{
    // Called before a new file is read. The two controls are enabled again once the new file's
    // tables or sheets are listed.
    cxCBTable->clear();
    cxCBTable->setEnabled(false);
    cxBtnGetData->setEnabled(false);
}

void TfmImportWindow::clearErrorCount()
{
    errorCount = 0;
    lbError->clear();
    lbError->hide();
}

void TfmImportWindow::SetToFirst()
{
    if (cdsData.active())
        cdsData.first();
    cdsSource.first();
    cdsTarget.first();
}

// --- mapping ---------------------------------------------------------------------------------

QStringList TfmImportWindow::targetFieldNames()
{
    // lMainDataset is a plain pointer into the object that BizObject holds, so the two have to be
    // replaced together. runPostLoop sets both again, with the data set its routine names, so
    // nothing may rely on the values from here once a posting has run.
    BizObject = ComServer->BizObjects().Find(businessObjectName());
    lMainDataset = &BizObject->DataSets().Find(hostDataSetName());
    KxFields &fields = lMainDataset->Fields();
    QStringList names;
    for (int i = 0; i < fields.Count(); ++i)
        names << fields.Items(i).FieldName();
    return names;
}

void TfmImportWindow::PrepareXML()
{
    // The names are fetched before the tables are touched, so an error from the server leaves both
    // lists as they were.
    const QStringList names = targetFieldNames();
    cdsSource.clear();
    cdsSource.addField(QStringLiteral("SourceField"), FieldType::String, 100);
    cdsSource.createDataSet();
    cdsTarget.clear();
    cdsTarget.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    cdsTarget.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    cdsTarget.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    cdsTarget.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    cdsTarget.createDataSet();
    cdsTarget.setIndexFieldNames(QStringLiteral("Seq"));
    for (const QString &name : names) {
        // A field left out here has no row in cdsTarget. It is then absent from mappingRows as
        // well, so it can be neither mapped nor given a default in the grid.
        if (name.startsWith(QLatin1String("sds")) || IsExclude(name))
            continue;
        cdsTarget.append();
        cdsTarget.setAsString(QStringLiteral("TargetField"), name);
        cdsTarget.post();
    }
    SetDefaultValue();
    configureTargetGrid();
    SetToFirst();
}

void TfmImportWindow::SetDefaultValue()
{
    if (!cdsTarget.active())
        return;
    resetMappings(cdsTarget);
}

void TfmImportWindow::resetMappings(MemTable &list)
{
    const int mapped = list.fieldIndex(kMappedColumn);
    const int preset = list.fieldIndex(kDefaultColumn);
    const int target = list.fieldIndex(kTargetColumn);
    list.disableControls();
    for (list.first(); !list.eof(); list.next()) {
        // The comparison below looks at null as well as at the text, because a null and an empty
        // QVariant both read as "". A row that holds "" where null is wanted is still written
        // again.
        const QVariant wanted = GetDefaultValue(list.asString(target));
        const QVariant current = list.value(preset);
        // A row already as it should be is left alone: every file of an unattended run clears
        // the lists twice, and a row written anew makes the list's grid lay itself out again.
        if (list.value(mapped).isNull() && current.isNull() == wanted.isNull() && current.toString() == wanted.toString())
            continue;
        list.edit();
        list.setValue(mapped, QVariant());
        list.setValue(preset, wanted);
        list.post();
    }
    list.first();
    list.enableControls();
}

QString TfmImportWindow::templateFileName() const
{
    const QString &name = m_settings.templateName;
    // A name with "%1" gives each kind a template of its own: "Map-%1.xml" for the kind "AR" is
    // "Map-AR.xml". A name without it is shared and returned as it is, since arg would have no
    // place to fill.
    return name.contains(QLatin1String("%1")) ? name.arg(lBizType) : name;
}

QList<TfmImportWindow::TemplateList> TfmImportWindow::templateLists()
{
    // LoadSettingClick and SaveSettingClick walk this list, so both sides stay in step when a list
    // is added. An entry that brings its own load or save function gets the resolved file name and
    // does the work itself. The others have their table read or written through MappingTemplate.
    return {{&cdsTarget, templateFileName()}};
}

void TfmImportWindow::LoadSettingClick()
{
    const QList<TemplateList> lists = templateLists();
    for (const TemplateList &entry : lists) {
        if (entry.load) {
            entry.load(MappingTemplate::resolve(host.sOthersPath(), entry.fileName));
            continue;
        }
        m_templateLoads.load(*entry.list, host.sOthersPath(), entry.fileName);
        // The order by Seq is set again after the load, and left alone when the list that was
        // loaded has no such column.
        if (entry.list->fieldIndex(QStringLiteral("Seq")) >= 0)
            entry.list->setIndexFieldNames(QStringLiteral("Seq"));
    }
    configureTargetGrid();
    cdsTarget.first();
    if (!host.AAuto())
        MessageLayer::information(this, QStringLiteral("Setting Loaded."));
}

void TfmImportWindow::SaveSettingClick()
{
    const QList<TemplateList> lists = templateLists();
    for (const TemplateList &entry : lists) {
        if (entry.save) {
            entry.save(MappingTemplate::resolve(host.sOthersPath(), entry.fileName));
            continue;
        }
        // A row still being edited is posted first, otherwise a default the user has just typed
        // would be missing from the saved template.
        if (entry.list->state() == MemTable::State::Edit || entry.list->state() == MemTable::State::Insert)
            entry.list->post();
        m_templateSaves.save(*entry.list, host.sOthersPath(), entry.fileName);
    }
}

void TfmImportWindow::cxGridTargetDragDrop(int targetRow)
{
    const QModelIndex focused = cxGridSource->currentIndex();
    QString taken;
    // The name is taken from the first column of the source list. With a focused cell its row
    // counts, without one the table's own cursor does, and a focus in another column takes
    // nothing. The inner qMax covers a cursor of 0.
    if (cdsSource.active() && cdsSource.recordCount() > 0 && (!focused.isValid() || focused.column() == 0))
        taken = cdsSource.cellText(focused.isValid() ? focused.row() : qMax(0, cdsSource.recNo() - 1), 0);
    MappingDrop::dropOnTarget(cdsTarget, taken, targetRow);
    // Looks at the row cdsTarget stands on after the drop. "CODE" is compared in capitals only,
    // and an empty drop on that row empties FGetCodeField too.
    if (m_settings.dropSetsCodeColumn && cdsTarget.active() && cdsTarget.recordCount() > 0
        && cdsTarget.asString(QStringLiteral("TargetField")) == QLatin1String("CODE"))
        FGetCodeField = taken;
}

void TfmImportWindow::deleteRow(MemTable &table, int row)
{
    // A navigator can pass a row below 0 when nothing is current. Such a row, or one past the end,
    // is dropped before the user is asked anything.
    if (!table.active() || row < 0 || row >= table.recordCount())
        return;
    if (MessageLayer::question(this, QStringLiteral("Delete record?")) != QMessageBox::Yes)
        return;
    // remove works on the current record, so the cursor has to be put on the row first. It happens
    // after the answer, so a "No" leaves the cursor where it was.
    table.setRecNo(row + 1);
    table.remove();
}

void TfmImportWindow::cxGridSourceDragDrop()
{
    // In windows with this setting a row dropped back on the source list loses its mapping only if
    // the drag began with the focus on one of the two name columns. A focus on DefaultValue, or
    // none at all, changes nothing.
    if (m_settings.unmapNeedsFocusedName) {
        const QModelIndex focused = cxGridTarget->currentIndex();
        const QString column = focused.isValid() && focused.column() < cdsTarget.fieldCount()
                                   ? cdsTarget.fieldDef(focused.column()).name
                                   : QString();
        if (column != QLatin1String("TargetField") && column != QLatin1String("MappedField"))
            return;
    }
    MappingDrop::dropOnSource(cdsTarget);
}

void TfmImportWindow::addDetailPanel(QWidget *panel)
{
    // The mapping lists stand at 0, so the panel comes between them and the loaded rows, which
    // move on to 2.
    cxSplitterGrids->insertWidget(1, panel);
    cxSplitterGrids->setStretchFactor(1, 1);
}

QString TfmImportWindow::mappedColumn(const QString &target)
{
    // Names that differ in case share one entry, and the finding that a target has no column is
    // kept as well. The cache counts only while m_caching is set. verifyRows and runPostLoop empty
    // it and switch it on for one walk, during which the user cannot edit the mapping grid.
    // Outside a walk a kept answer could be out of date.
    const QString key = target.toUpper();
    if (m_caching) {
        auto found = m_mapCache.constFind(key);
        if (found != m_mapCache.constEnd())
            return found.value();
    }
    const QString column = host.services().GetMapField(cdsTarget, target);
    if (m_caching)
        m_mapCache.insert(key, column);
    return column;
}

QString TfmImportWindow::mappedCell(const QString &target)
{
    // Reads from the row cdsData stands on, so the caller has to be on the right one. An unmapped
    // target gives empty text, which looks the same as a blank cell. A mapped name the file lacks
    // is left to fieldByName.
    const QString column = mappedColumn(target);
    if (column.trimmed().isEmpty())
        return {};
    return cdsData.fieldByName(column).asString();
}

void TfmImportWindow::setCurrentRowValue(const QString &field, const QVariant &value)
{
    cdsData.edit();
    cdsData.setValue(field, value);
    cdsData.post();
}

// --- step 3 ----------------------------------------------------------------------------------

bool TfmImportWindow::Preverify()
{
    // Looks for a target that has to be mapped and is not, first by the names in mustMap and then
    // by the marker in the defaults. It stops at the first find and reports that one. The answer
    // is true when nothing is missing. Otherwise the user is told and gets false, while an
    // unattended run gets an error.
    const int targetField = cdsTarget.fieldIndex(kTargetColumn);
    const int mappedField = cdsTarget.fieldIndex(kMappedColumn);
    const int defaultField = cdsTarget.fieldIndex(kDefaultColumn);
    const auto unmapped = [&](int row) { return cdsTarget.cellText(row, mappedField).trimmed().isEmpty(); };
    // Each row's target is read once, when first needed, not once for every name that must be mapped.
    std::optional<QStringList> targets;
    const auto target = [&](int row) -> const QString & {
        if (!targets) {
            targets.emplace();
            targets->reserve(cdsTarget.recordCount());
            for (int r = 0; r < cdsTarget.recordCount(); ++r)
                *targets << cdsTarget.cellText(r, targetField);
        }
        return targets->at(row);
    };
    QString missing;
    // Names are compared without regard to case. A name in mustMap for which the list has no row
    // is passed over, so it does not block the step.
    for (const QString &name : m_settings.mustMap) {
        for (int row = 0; row < cdsTarget.recordCount() && missing.isEmpty(); ++row) {
            if (target(row).compare(name, Qt::CaseInsensitive) == 0 && unmapped(row))
                missing = target(row);
        }
        if (!missing.isEmpty())
            break;
    }
    // A default that is the marker says the field has to be mapped: it is no value for Kestrix.
    for (int row = 0; row < cdsTarget.recordCount() && missing.isEmpty() && defaultField >= 0; ++row) {
        if (unmapped(row) && cdsTarget.cellText(row, defaultField).trimmed() == kMustMapMarker)
            missing = target(row);
    }
    if (missing.isEmpty())
        return true;
    // Nobody answers a box in an unattended run: the refusal fails the file, which then stays
    // pending, instead of letting its rows through unverified.
    if (host.AAuto())
        throw AppError(MustMapMessage::text(QStringLiteral("MASTER"), missing));
    MessageLayer::information(this, MustMapMessage::box(QStringLiteral("MASTER"), missing));
    return false;
}

void TfmImportWindow::cxBtnVerifyClick()
{
    const auto step = [this] {
        if (!Preverify())
            return;
        // The mapping is saved before the rows are walked, so it is kept even when the
        // verification is stopped or fails.
        SaveSettingClick();
        const bool clean = verifyRows();
        // Rows with errors do not keep Post closed unless postNeedsCleanVerify asks for it, since
        // posting skips rows without a tick. The line has to stand after verifyRows: on its way
        // out the step gives each button the state it had before, and would overwrite one set
        // during the walk.
        cxBtnPost->setEnabled(!m_settings.postNeedsCleanVerify || clean);
    };
    if (m_settings.verifyInShowWait)
        runBusy(step);
    else
        step();
}

// --- a running step --------------------------------------------------------------------------

// Keeps the window from starting another step or closing while Verify or Post walks the rows:
// the loop lets events through every few tens of milliseconds, and a window deleted under it
// would crash the program. A close asked for meanwhile is carried out once the loop has stopped.
class TfmImportWindow::StepScope
{
public:
    StepScope(TfmImportWindow &window, Step step) : m_window(window)
    {
        // Set before anything else, as runAction and closeEvent test it, and from here on they
        // turn the user away. m_cancel is cleared so that a late press during the step before does
        // not stop this one.
        m_window.m_step = step;
        m_window.m_cancel = false;
        // The lookups a step asks in sets before its rows let events through between sets.
        m_previousHook = SetLookup::setBetweenSets([&window] { window.letEventsThrough(); });
        // A user sees the step start at once. An unattended run's steps follow one another
        // within moments, file after file: there the interval runs on from the step before.
        if (!m_window.host.AAuto())
            m_window.m_sinceEvents.invalidate();
        // Nobody presses what nobody sees: an unattended window off screen keeps its controls as
        // they are, instead of laying itself out twice for every step of every file.
        m_shown = m_window.updatesEnabled();
        if (!m_shown)
            return;
        for (QWidget *control : controls()) {
            // The state of each control is noted before it is disabled, in the order controls()
            // gives. The destructor can then return a button that was already disabled to just
            // that, instead of enabling them all.
            m_enabled << control->isEnabled();
            control->setEnabled(false);
        }
        m_window.btnCancelStep->show();
        m_window.btnCancelStep->setEnabled(true);
    }
    ~StepScope()
    {
        SetLookup::setBetweenSets(std::move(m_previousHook));
        if (m_shown) {
            const QList<QWidget *> list = controls();
            // Pairs the controls with their noted states by position, so controls() has to give
            // the same order both times. This also runs when the step ends with an exception.
            for (qsizetype i = 0; i < list.size(); ++i)
                list.at(i)->setEnabled(m_enabled.value(i, true));
            m_window.btnCancelStep->hide();
        }
        m_window.m_step = Step::None;
        m_window.m_cancel = false;
        if (m_window.m_closeWhenStopped) {
            m_window.m_closeWhenStopped = false;
            TfmImportWindow *window = &m_window;
            // The close deletes the window, and the methods of the step are still on the stack
            // here. The timer puts it off until control is back in the event loop. With the window
            // as its context, the call is dropped if the window has gone by then. An MDI child
            // closes its frame, which would otherwise stay behind empty.
            QTimer::singleShot(0, window, [window] {
                if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
                    frame->close();
                else
                    window->close();
            });
        }
    }

private:
    QList<QWidget *> controls() const
    {
        return {m_window.btnGetFile, m_window.cxCBTable, m_window.cxBtnGetData, m_window.cxBtnVerify, m_window.cxBtnPost,
                m_window.frSEFT, m_window.cxGridSource, m_window.cxGridTarget, m_window.DBTV,
                m_window.findChild<QWidget *>(QStringLiteral("cxGridTargetNavigator")),
                m_window.findChild<QWidget *>(QStringLiteral("DBTVNavigator"))};
    }
    TfmImportWindow &m_window;
    // Tells the destructor whether the constructor changed the controls at all. Without it an
    // unseen window would have its controls set from an empty list of states.
    bool m_shown = true;
    QList<bool> m_enabled;
    std::function<void()> m_previousHook;
};

void TfmImportWindow::runStep(Step step, const std::function<void()> &loop)
{
    // The scope object lives as long as the loop, so the controls and m_step are put right even
    // when the loop throws.
    StepScope running(*this, step);
    loop();
}

void TfmImportWindow::cancelStep()
{
    // Just raises a flag. The row being worked on is finished, and the loop sees the flag in
    // stopRequested before it begins the next one.
    if (m_step != Step::None)
        m_cancel = true;
}

// Letting events through after every row cost more than the row in a long run: the window
// catches up every few tens of milliseconds, which a user does not see, and a Cancel or Escape
// handled then stops the step at the row after it, as before.
void TfmImportWindow::letEventsThrough()
{
    // The clock is started again after the events were handled, so time spent in a slow handler
    // does not count towards the next interval. An invalid clock, as a step started by a user
    // begins with, lets events through at the first call.
    if (!m_sinceEvents.isValid() || m_sinceEvents.hasExpired(kEventsEveryMs)) {
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
}

bool TfmImportWindow::stopRequested(const QString &stepName, int done, int total)
{
    letEventsThrough();
    if (!m_cancel)
        return false;
    // m_cancel is cleared when the step ends, while this flag stays. AutoPost reads it afterwards
    // to leave the file pending and begin no other. "done" counts the finished rows: asked before
    // row 5 of 20, the log says row 4 of 20.
    m_stopped = true;
    host.AddLog(QStringLiteral("%1 - %2 : Stopped by the user after row %3 of %4").arg(stepName, lBizType).arg(done).arg(total));
    return true;
}

void TfmImportWindow::closeEvent(QCloseEvent *event)
{
    if (m_step == Step::None) {
        QWidget::closeEvent(event);
        return;
    }
    m_closeWhenStopped = true;
    m_cancel = true;
    event->ignore();
}

void TfmImportWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_step != Step::None) {
        cancelStep();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- step 3 (the loop) -----------------------------------------------------------------------

void TfmImportWindow::showProgressBar()
{
    // Off screen (an unattended run) nobody sees the bar: shown and hidden again for every step
    // of every file, it would cost more than the step's own row. It is hidden when the step ends.
    if (updatesEnabled())
        cxPB->show();
}

// Checks the rows one by one and writes each verdict into the row itself, as Checked, Status and
// in some cases Action. The answer is true when the table is active, no row got a message and the
// walk was not stopped, so a table without rows counts as clean.
bool TfmImportWindow::verifyRows()
{
    StepScope running(*this, Step::Verify);
    // Verification ticks the rows afresh: the errors of an earlier posting no longer stand.
    clearErrorCount();
    // Every loaded row, whatever a filter shows: a row that changes under "Show Checked Only" must
    // neither hide the next one from the walk nor stay ticked unverified.
    const QList<int> rows = ViewRows::all(cdsData);
    const int total = rows.size();
    cxPB->setMaximum(qMax(1, total));
    cxPB->setValue(0);
    showProgressBar();
    m_mapCache.clear();
    m_caching = true;
    // Declared after the step's scope and so run before it ends. The look-ups fetched in advance
    // and the cached mappings are given up on every way out, because they hold for this walk
    // alone.
    auto finish = qScopeGuard([this] {
        host.services().EndPrefetch();
        m_caching = false;
        cxPB->hide();
        DBTV->fitColumns();
        if (cdsData.active())
            cdsData.first();
    });
    // Comes after m_caching is switched on, so the columns found here are already in the cache
    // when the loop asks for them.
    prefetchLookups(rows);
    const bool replace = autoReplace() || m_settings.replaceDuplicates;
    QStringList lookups;
    for (const QString &name : m_settings.lookupColumns) {
        if (cdsData.fieldIndex(name) >= 0)
            lookups << name;
    }
    bool clean = cdsData.active();
    const QString keyTarget = fileKeyTarget();
    QSet<QString> keysInFile;
    const QList<QPair<MappingRow, FieldType>> values = checkedValues();
    ViewRows::forEach(cdsData, rows, [&](int counter) {
        cxPB->setValue(counter);
        if (stopRequested(QStringLiteral("Verify"), counter - 1, total)) {
            clean = false;
            return false;
        }
        // An unticked row is passed over here with its old Status. Its key is not remembered
        // either, so a ticked row with the same key is no duplicate in the file. Returning true
        // goes on to the next row, and false ends the walk.
        if (m_settings.verifyScope == ImportWindowSettings::VerifyScope::CheckedRows
            && cdsData.asString(kChecked) != QLatin1String("T"))
            return true;
        // These columns are emptied before the check, so that a value from an earlier verification
        // does not stay in a row for which this one finds nothing.
        if (!lookups.isEmpty()) {
            cdsData.edit();
            for (const QString &name : std::as_const(lookups))
                cdsData.setValue(name, QVariant());
            cdsData.post();
        }
        RowCheck check;
        verifyRow(check);
        // With the keys A, B, A the first A is remembered and the third row gets the message. Keys
        // are compared trimmed and with regard to case, and blank ones are never compared. The row
        // is also marked as invalid, so the replace option below does not tick it again.
        if (!keyTarget.isEmpty()) {
            const QString key = mappedCell(keyTarget).trimmed();
            // Save refuses the second record of a name whether or not Kestrix held it before.
            if (keysInFile.contains(key)) {
                const QString name = keyTarget.compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Code") : keyTarget;
                check.messages << QStringLiteral("Duplicate %1 In File - ").arg(name) + CutValue(key);
                check.isInvalidCode = true;
            } else if (!key.isEmpty()) {
                keysInFile.insert(key);
            }
        }
        // What posting writes: the cell when it is not blank, otherwise the default.
        for (const auto &[row, type] : values) {
            QString value = row.column >= 0 ? cdsData.asString(row.column).trimmed() : QString();
            if (value.isEmpty())
                value = row.defaultValue.trimmed();
            // The marker is no value to check against a field type, so it is passed over here. If
            // it is still there at posting, writeValue refuses the record.
            const QString refusal = value == kMustMapMarker ? QString() : SaveValueCheck::refusal(type, row.target, value);
            if (!refusal.isEmpty()) {
                check.messages << refusal;
                check.isInvalidCode = true;
            }
        }
        const QString text = check.messages.join(QLatin1Char('\n')).trimmed();
        cdsData.edit();
        // There are three outcomes. A row with messages is unticked and shows them. If replacing
        // is on and the row is a duplicate with nothing invalid about it, it keeps its messages
        // but is ticked again and marked RR where there is an Action column. A row without
        // messages is ticked and reads "Ok".
        if (!text.isEmpty()) {
            cdsData.setAsString(kChecked, QStringLiteral("F"));
            cdsData.setAsString(kStatus, check.messages.join(QLatin1Char('\n')));
            if (replace && check.isDup && !check.isInvalidCode) {
                cdsData.setAsString(kChecked, QStringLiteral("T"));
                // A window whose action belongs to a group of rows keeps no Action per row.
                if (cdsData.fieldIndex(kActionKept) >= 0)
                    cdsData.setAsString(kAction, QStringLiteral("RR"));
            }
            // Any message counts, that of a duplicate to be replaced included. It makes the
            // verification unclean and keeps an unattended run from moving the file to the done
            // folder.
            CanMove = false;
            clean = false;
            if (host.AAuto())
                host.AddLog(formatLog(m_settings.verifyErrorLog, {lBizType, text}));
        } else {
            // When all rows are in scope this also ticks a row the user had unticked, since the
            // verdict replaces the tick.
            cdsData.setAsString(kChecked, QStringLiteral("T"));
            cdsData.setAsString(kStatus, QStringLiteral("Ok"));
            if (m_settings.okResetsAction && cdsData.fieldIndex(kActionKept) >= 0)
                cdsData.setAsString(kAction, QStringLiteral("IM"));
        }
        cdsData.post();
        return true;
    });
    return clean;
}

QList<QPair<TfmImportWindow::MappingRow, FieldType>> TfmImportWindow::checkedValues()
{
    // Finds the type of each mapped or defaulted target once, so that the row loop need not ask
    // the business object for every cell. Targets whose type has no check are left out. Without a
    // data set name or a server the list is empty, and the loop checks no values.
    QList<QPair<MappingRow, FieldType>> values;
    const QString dataSet = valueDataSet();
    if (dataSet.isEmpty() || !ComServer)
        return values;
    const std::shared_ptr<KxBizObject> object = ComServer->BizObjects().Find(businessObjectName());
    KxDataSet &fields = object->DataSets().Find(dataSet);
    for (const MappingRow &row : mappingRows()) {
        if (row.mapped.trimmed().isEmpty() && row.defaultValue.trimmed().isEmpty())
            continue;
        const FieldType type = SaveValueCheck::typeOf(fields, row.target);
        if (SaveValueCheck::checks(type))
            values.append({row, type});
    }
    return values;
}

// The codes of the rows the loop will verify, read as mappedCell reads them, so that Kestrix is
// asked a few hundred at a time instead of once a row.
void TfmImportWindow::prefetchLookups(const QList<int> &rows)
{
    const QList<RowLookup> lookups = rowLookups();
    if (lookups.isEmpty())
        return;
    QList<int> verified;
    const int checked = cdsData.fieldIndex(kCheckedKept);
    // The rows are positions in the whole table, not in a filtered view, so the cells are read
    // with physicalText and the cursor stays where it is. The condition mirrors the one in
    // verifyRows: codes of rows the loop will skip are not asked for.
    for (int row : rows) {
        if (m_settings.verifyScope != ImportWindowSettings::VerifyScope::CheckedRows
            || (checked >= 0 && cdsData.physicalText(row, checked) == QLatin1String("T")))
            verified << row;
    }
    for (const RowLookup &lookup : lookups) {
        const QString column = mappedColumn(lookup.target);
        // A look-up whose target is unmapped, or mapped to a column the file lacks, has no codes
        // to fetch. It is skipped here without an error, which is left to the row checks.
        const int field = column.trimmed().isEmpty() ? -1 : cdsData.fieldIndex(column);
        if (field < 0)
            continue;
        QStringList codes;
        codes.reserve(verified.size());
        for (int row : std::as_const(verified))
            codes << cdsData.physicalText(row, field);
        host.services().PrefetchRecords(lookup.table, lookup.keyField, codes);
    }
}

// --- step 4 ----------------------------------------------------------------------------------

void TfmImportWindow::cxBtnPostClick()
{
    runBusy([this] {
        // Pressed without "&3. Verify", the must-map refusal still keeps the marker out of Kestrix.
        if (!Preverify())
            return;
        if (m_settings.saveSettingAtPost)
            SaveSettingClick();
        postRows();
    });
}

QList<TfmImportWindow::MappingRow> TfmImportWindow::mappingRows()
{
    // A snapshot of the mapping list, with each source column turned into its position once, so
    // that the row loops need no look-up by name. It has to be taken again after a mapping or the
    // file has changed.
    QList<MappingRow> rows;
    const int target = cdsTarget.fieldIndex(kTargetColumn);
    const int mapped = cdsTarget.fieldIndex(kMappedColumn);
    const int preset = cdsTarget.fieldIndex(kDefaultColumn);
    for (int row = 0; row < cdsTarget.recordCount(); ++row) {
        MappingRow m;
        m.target = cdsTarget.cellText(row, target);
        m.mapped = cdsTarget.cellText(row, mapped);
        m.defaultValue = cdsTarget.cellText(row, preset);
        // A target that is mapped to a name the file lacks gets a negative column here and keeps
        // its name. writeField uses the two together to raise the error for that name.
        if (!m.mapped.trimmed().isEmpty())
            m.column = cdsData.fieldIndex(m.mapped.trimmed());
        rows << m;
    }
    return rows;
}

void TfmImportWindow::writeField(const MappingRow &row, bool filter)
{
    // A target with neither a column nor a default is not written at all. Otherwise the trimmed
    // cell wins and the default fills in for a blank one: " 12 " writes "12", and a blank cell
    // with the default "0" writes "0". A mapped blank cell without a default writes empty text, so
    // the field is set and not skipped.
    if (row.mapped.trimmed().isEmpty() && row.defaultValue.trimmed().isEmpty())
        return;
    KxField &field = lMainDataset->FindField(row.target);
    if (!row.mapped.trimmed().isEmpty()) {
        if (row.column < 0)
            cdsData.fieldByName(row.mapped.trimmed()); // the missing column's own error
        const QString cell = cdsData.asString(row.column).trimmed();
        if (!cell.isEmpty()) {
            field.SetAsString(filter ? host.services().CheckRTF(static_cast<int>(field.DataType()), cell, row.target) : cell);
            return;
        }
    }
    writeValue(field, row.target, row.defaultValue.trimmed());
}

void TfmImportWindow::writeValue(KxField &field, const QString &target, const QString &value)
{
    // The marker stands in a mapped column's empty cell: the row lacks a value it must have.
    if (value == kMustMapMarker)
        throw AppError(target + QStringLiteral(" - ") + kMustMapMarker);
    field.SetAsString(value);
}

// Posts the ticked rows of the range, one record for each: begin, write the fields, save, then
// note the result in the row and in outcome. A record that is refused is caught inside the loop
// and the walk goes on. The exception is StopOrLog with a user present, where the first refusal
// ends the posting.
void TfmImportWindow::runPostLoop(const PostRoutine &routine)
{
    StepScope running(*this, Step::Post);
    BizObject = ComServer->BizObjects().Find(lBizType);
    lMainDataset = &BizObject->DataSets().Find(routine.dataSet);
    showProgressBar();
    // The range counts from 1. With a range of 11 to 20 set, the loop takes rows 11 to 20 when the
    // settings start it at the "from" value, and 1 to 20 otherwise. Without a range it goes up to
    // lMax. Numbers beyond the last record are left out when recNos is filled.
    int rowNo = 1;
    int to = lMax;
    if (frSEFT->limited()) {
        if (m_settings.postStart == ImportWindowSettings::PostStart::FromValue)
            rowNo = frSEFT->fromValue();
        to = frSEFT->toValue();
    } else {
        frSEFT->setToValue(lMax);
    }
    cxPB->setMaximum(qMax(1, to));
    errorCount = 0;
    m_mapCache.clear();
    m_caching = true;
    cdsTarget.disableControls();
    // Rows saved in this run; a run that ends part-way unticks them (see below).
    QList<int> landed;
    // Stays false when an exception leaves the loop, and the guard then marks the rows that were
    // saved. On the normal way out they are marked below, after a stop or a failure. A posting
    // that went through leaves its ticks as they are.
    bool walked = false;
    PostOutcome outcome;
    // Captures the locals by reference and so has to be declared after them. It runs before the
    // step's scope ends, on success as well as on an error. The label with the number of errors is
    // set here, so that a posting cut short shows it too.
    auto finish = qScopeGuard([&] {
        m_caching = false;
        if (!walked) // an error ended it
            markLanded(landed);
        if (m_settings.closeOnceAfterPost)
            BizObject->Close();
        if (cdsTarget.filtered())
            cdsTarget.setFiltered(false);
        cdsTarget.enableControls();
        cxPB->hide();
        lbError->setText(QStringLiteral("Error Record(s) : ") + QString::number(errorCount));
        lbError->setVisible(errorCount != 0);
        if (m_settings.postClearsRowFilter) {
            setFilter(QString());
            ShowAll1->setChecked(true);
        }
    });
    // The range counts the rows as presented when posting starts; a row that a failure unticks
    // keeps its place.
    QList<int> recNos;
    for (int recNo = rowNo; recNo <= to && recNo <= cdsData.recordCount(); ++recNo)
        recNos << recNo;
    const QList<int> rows = ViewRows::physical(cdsData, recNos);
    outcome.rows = rows.size();
    const int checked = cdsData.fieldIndex(kCheckedKept);
    outcome.ticks = checked >= 0;
    // Counts the ticked rows that the filter keeps out of sight. The rows to post are taken from
    // the view, so these are not posted, and the outcome has to know about them.
    if (checked >= 0 && cdsData.filtered()) {
        const QList<int> presented = ViewRows::presented(cdsData);
        const QSet<int> shown(presented.cbegin(), presented.cend());
        for (int row = 0; row < cdsData.physicalCount(); ++row) {
            if (cdsData.physicalText(row, checked) == QLatin1String("T") && !shown.contains(row))
                ++outcome.hiddenTicked;
        }
    }
    ViewRows::forEach(cdsData, rows, [&](int place) {
        // The bar shows the row's number in the view, while place counts from 1 within the walk:
        // starting at row 11, the third row gives 13.
        cxPB->setValue(rowNo + place - 1);
        if (stopRequested(QStringLiteral("Post"), place - 1, outcome.rows)) {
            outcome.stoppedAfter = place - 1;
            return false;
        }
        // Without a Checked column every row of the range is posted.
        if (checked < 0 || cdsData.asString(checked) == QLatin1String("T")) {
            // Stands outside the try, so an error raised here is not taken for the refusal of one
            // record. It ends the posting, and the guard marks what was saved before.
            routine.begin();
            try {
                // A value Kestrix refuses, when written or at the save, fails this record only.
                routine.writeFields();
                if (routine.save)
                    routine.save();
                else
                    BizObject->Save();
                // Reached once the save has returned without an error, so landed holds positions
                // of saved rows only. place counts from 1 and the list from 0, hence the - 1.
                ++outcome.posted;
                landed << rows.at(place - 1);
                if (host.AAuto() && !m_settings.postOkLog.isEmpty())
                    host.AddLog(formatLog(m_settings.postOkLog, {lBizType, CutValue(mappedCell(routine.keyTarget))}));
            } catch (const AppError &error) {
                // An AppError is taken as the refusal of this record. Any other kind of exception
                // is not caught here and ends the posting. CanMove goes false so that an
                // unattended run leaves the file where it is.
                CanMove = false;
                ++outcome.failed;
                ++errorCount;
                const QString message = CutValue(error.message(), kMessageLength);
                if (cdsData.fieldIndex(kStatusKept) >= 0) {
                    cdsData.edit();
                    // Without its tick a failed row is not sent again by the next posting until it
                    // is verified or ticked anew. Under the other settings it keeps the tick and
                    // shows the message alone.
                    if (m_settings.failedSave == ImportWindowSettings::FailedSave::UncheckAndCount)
                        cdsData.setAsString(kChecked, QStringLiteral("F"));
                    cdsData.setAsString(kStatus, message);
                    cdsData.post();
                }
                if (m_settings.failedSave == ImportWindowSettings::FailedSave::StopOrLog && !host.AAuto()) {
                    // The throw below skips the Close at the end of the row, so it is done here.
                    // With closeOnceAfterPost the guard closes the object, and closing it here too
                    // would do it twice.
                    if (!m_settings.closeOnceAfterPost)
                        BizObject->Close();
                    int notPosted = 0;
                    // place counts from 1, so used as an index it already points to the row after
                    // the failed one: a failure at place 3 starts counting with rows.at(3), the
                    // fourth.
                    for (int after = place; after < rows.size(); ++after) {
                        if (checked < 0 || cdsData.physicalText(rows.at(after), checked) == QLatin1String("T"))
                            ++notPosted;
                    }
                    throw AppError(outcome.endedByRefusal(message, place, notPosted));
                }
                // Unattended, nobody sees the row's Status: the log must say why the file stays pending.
                if (host.AAuto())
                    host.AddLog(formatLog(m_settings.postErrorLog, {lBizType, CutValue(mappedCell(routine.keyTarget)), message}));
            }
        }
        if (!m_settings.closeOnceAfterPost)
            BizObject->Close();
        return true;
    });
    walked = true;
    if (outcome.stoppedAfter >= 0 || outcome.failed > 0)
        markLanded(landed);
    if (!host.AAuto())
        MessageLayer::show(this, outcome.closingMessage());
}

void TfmImportWindow::markLanded(const QList<int> &physicalRows)
{
    // Takes positions in the table and not record numbers of the view. Under a filter on Checked
    // each untick can take a row out of the view and shift the numbers of those behind it.
    if (physicalRows.isEmpty() || cdsData.fieldIndex(kCheckedKept) < 0)
        return;
    // A posting that ended part-way leaves the rows it saved unticked with Status "Ok": the grid
    // shows what landed, and posting the rest again does not begin with records that exist now.
    const bool hasStatus = cdsData.fieldIndex(kStatusKept) >= 0;
    try {
        ViewRows::forEach(cdsData, physicalRows, [&](int) {
            cdsData.edit();
            cdsData.setAsString(kChecked, QStringLiteral("F"));
            if (hasStatus)
                cdsData.setAsString(kStatus, QStringLiteral("Ok"));
            cdsData.post();
            return true;
        });
    } catch (const AppError &) {
        // Marking is a courtesy of the grid: the error that ended the posting is what must show.
    }
}

// For a posting that walks its rows in its own way. The walk is handed a function to call before
// each row with the rows done and the total, and it has to end when the answer is true. Without
// those calls Cancel has no effect and the window stops responding.
void TfmImportWindow::runOwnPostStep(const std::function<void(const std::function<bool(int, int)> &stop)> &walk)
{
    StepScope running(*this, Step::Post);
    walk([this](int done, int total) { return stopRequested(QStringLiteral("Post"), done, total); });
}

// --- unattended run --------------------------------------------------------------------------

void TfmImportWindow::FormShow()
{
    AutoPost();
}

// Imports the pending files of this window's kind one after another, with the steps a user would
// press. An error is logged, leaves its file in place and does not keep the next file from its
// turn. A stop ends the whole run. In a window with a user, or without this option, it does
// nothing.
void TfmImportWindow::AutoPost()
{
    if (!host.AAuto() || !m_settings.hasAutoPost)
        return;
    QCoreApplication::processEvents();
    // Off screen nobody sees the grids and lists: hidden, they are not measured and laid out
    // again for every load, verification and posting of every file.
    // Nor do the grids follow every reset of their rows, nor the frame every file's caption, nor
    // the step buttons every file's enabling (the panel disabled as a whole, each button only
    // notes its own state): each cost more than reading a small file. They catch up at the end.
    const bool unseen = !updatesEnabled();
    // Declared before the guard below and so released after it. The grids are shown and caught up
    // first, and the caption follows last.
    std::optional<TitleChangeHold> caption;
    if (unseen) {
        m_scroll->hide();
        holdViews();
        caption.emplace(this);
        Panel1->setEnabled(false);
    }
    auto reveal = qScopeGuard([this, unseen] {
        if (!unseen)
            return;
        Panel1->setEnabled(true);
        releaseViews();
        m_scroll->show();
    });
    host.AddLog(QStringLiteral("Get File list..."));
    // The list and the folders are read once, before the first file. A file that arrives during
    // the run is not seen until another run.
    const QStringList files = host.services().GetFileList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString pendingFolder = ReadOption(host.sOptionPath(), QStringLiteral("PendingFolder"));
    const PendingFileMatch::Matcher matcher(lBizType, PendingFileMatch::autoPostBizTypes(host.sOptionPath()));
    const DoneFolder done = host.services().ReadDoneFolder();
    int taken = 0;
    for (const QString &path : files) {
        if (path.trimmed().isEmpty())
            continue;
        if (!matcher.takes(PendingFileMatch::relativePath(pendingFolder, path)))
            continue;
        // Starts as true for each file and is only lowered after this: by verifyRows, by
        // runPostLoop or by the handler below. m_stopped is reset as well, because the flag
        // outlives the step that set it.
        CanMove = true;
        m_stopped = false;
        ++taken;
        host.AddLog(QStringLiteral("Import file... - ") + path);
        xFileName = path;
        try {
            openPendingFile();
            // A workbook of several sheets would wait for a user to pick one; moving it to the
            // done folder unread would lose its rows without a trace.
            if (cxCBTable->count() > 1)
                throw AppError(QStringLiteral("The workbook has %1 sheets; choose the sheet to import by hand.")
                                   .arg(cxCBTable->count()));
            if (cdsData.active()) {
                host.AddLog(QStringLiteral("Loading Setting..."));
                // Loading the file has reset the mappings, so the saved setting has to be read
                // after it and before the rows are checked, and again for each file.
                LoadSettingClick();
                if (m_settings.hasVerifyStep)
                    cxBtnVerifyClick();
                else
                    host.AddLog(QStringLiteral("Begin Posting... - ") + path);
                // Rows a stopped verification never reached must not be posted unchecked.
                if (!m_stopped)
                    cxBtnPostClick();
            }
        } catch (const std::exception &error) {
            // An AppError carries its text as a QString. Other exceptions give bytes from what(),
            // which are read in the system's own encoding. The text is cut so that one bad cell
            // does not fill the log.
            CanMove = false;
            const auto *appError = dynamic_cast<const AppError *>(&error);
            host.AddLog(QStringLiteral("Error Import : Message %1 - %2")
                            .arg(lBizType, CutValue(appError ? appError->message() : QString::fromLocal8Bit(error.what()), kMessageLength)));
        }
        // A stopped step leaves the file half done: it stays pending, and no further file is begun.
        if (m_stopped) {
            CanMove = false;
            break;
        }
        if (CanMove) {
            host.AddLog(QStringLiteral("Moving file to Done Folder... - ") + path);
            host.services().MoveXLS(path, done);
        }
    }
    if (taken == 0)
        host.AddLog(QStringLiteral("No file to Import... - ") + lBizType);
}

void TfmImportWindow::holdViews()
{
    // Two things are held. m_viewsHeld keeps the window's own methods from laying the grids out,
    // and setHeld keeps a model from telling its grid about resets. They are separate because a
    // grid with a selection goes on following its rows even during the hold.
    m_viewsHeld = true;
    // The lists and loaded rows show nothing meanwhile, so their grids do not start again at every
    // reset. A grid with a current cell or a selection keeps following its rows: its cell moves
    // the table's cursor.
    const std::pair<QTableView *, MemTableModel *> grids[] = {
        {cxGridSource, m_sourceModel}, {cxGridTarget, m_targetModel}, {DBTV, m_dataModel}};
    for (const auto &[grid, model] : grids) {
        if (!grid->currentIndex().isValid() && !grid->selectionModel()->hasSelection())
            model->setHeld(true);
    }
}

void TfmImportWindow::releaseViews()
{
    // The models are released while m_viewsHeld is still true. Any reset they pass on now does not
    // lay the grids out one by one, and catchUpViews does that once for all of them.
    for (MemTableModel *model : {m_sourceModel, m_targetModel, static_cast<MemTableModel *>(m_dataModel)})
        model->setHeld(false);
    m_viewsHeld = false;
    catchUpViews();
}

void TfmImportWindow::catchUpViews()
{
    layOutDataGrid();
    configureTargetGrid();
    updateStatusDetail();
}

void TfmImportWindow::openPendingFile()
{
    // A pending file is opened as a spreadsheet or text file, and unlike openFile2 this does not
    // ask for a delimiter. An Access file would need PrepareData instead.
    OpenSpreadsheetFile();
}

// --- marking, filters, option ----------------------------------------------------------------

QList<int> TfmImportWindow::selectedRecNos() const
{
    QList<int> recNos;
    // The selection need not come in row order, so the list is sorted before it is returned. The
    // numbers count from 1, as records do, and hold for the view as it is now: callers turn them
    // into positions before they change a tick.
    const QModelIndexList rows = DBTV->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        recNos << index.row() + 1;
    // The focused row counts as highlighted, also when nothing is selected.
    if (cdsData.active() && cdsData.recNo() > 0 && !recNos.contains(cdsData.recNo()))
        recNos << cdsData.recNo();
    std::sort(recNos.begin(), recNos.end());
    return recNos;
}

void TfmImportWindow::setChecked(const QList<int> &physicalRows, const QString &value)
{
    const int checked = cdsData.active() ? cdsData.fieldIndex(kCheckedKept) : -1;
    if (checked < 0)
        return;
    ViewRows::forEach(cdsData, physicalRows, [this, checked, &value](int) {
        // The walk puts the cursor on each row in turn, so the current record is the row to
        // change. The one cell is written by itself, without an edit and post of the whole row.
        cdsData.setCell(cdsData.recNo() - 1, checked, value);
        return true;
    });
}

// The marking items act on the rows the grid showed (or had highlighted) when they were chosen,
// even when the change takes rows out of the filter that showed them.
void TfmImportWindow::MarkHighlighted1Click()
{
    runBusy([this] { setChecked(ViewRows::physical(cdsData, selectedRecNos()), QStringLiteral("T")); });
}

void TfmImportWindow::ClearHighlighted1Click()
{
    runBusy([this] { setChecked(ViewRows::physical(cdsData, selectedRecNos()), QStringLiteral("F")); });
}

void TfmImportWindow::MarkAll1Click()
{
    runBusy([this] { setChecked(ViewRows::presented(cdsData), QStringLiteral("T")); });
}

void TfmImportWindow::ClearAll1Click()
{
    runBusy([this] { setChecked(ViewRows::presented(cdsData), QStringLiteral("F")); });
}

void TfmImportWindow::setFilter(const QString &text)
{
    if (!cdsData.active())
        return;
    // The text is set before filtering is switched on, so the rows are not filtered by the text
    // before it. An empty text switches filtering off.
    cdsData.setFilterText(text);
    cdsData.setFiltered(!text.isEmpty());
}

void TfmImportWindow::ShowCheckedOnly1Click()
{
    setFilter(QStringLiteral("Checked='T' "));
}

void TfmImportWindow::ShowUnCheckedOnly1Click()
{
    setFilter(QStringLiteral("Checked='F' "));
}

void TfmImportWindow::ShowAll1Click()
{
    setFilter(QString());
}

void TfmImportWindow::edAutoReplaceClick()
{
    // QAction changes its state before it raises triggered, so this is already the new choice.
    const bool on = edAutoReplace->isChecked();
    const QString key = m_settings.autoReplacePerKind ? QStringLiteral("AutoReplace-") + lBizType : QStringLiteral("AutoReplace");
    WriteOption(host.sOptionPath(), key, on ? QStringLiteral("T") : QStringLiteral("F"), QStringLiteral("String"));
    cxBtnPost->setText(postCaption(on));
}

QString TfmImportWindow::postCaption(bool replace) const
{
    // The trailing underscore tells the user that duplicates will replace existing records.
    return (m_settings.hasVerifyStep ? QStringLiteral("&4. Post To A/c") : QStringLiteral("&3. Post To A/c"))
           + (replace ? QStringLiteral("_") : QString());
}

QString TfmImportWindow::autoReplaceOption() const
{
    // The key of this kind counts once it holds something, and until then the shared one does. A
    // kind thus follows the general choice until the user sets the option in its own window,
    // because edAutoReplaceClick writes to the kind's key when the settings ask for one per kind.
    const QString perKind = QStringLiteral("AutoReplace-") + lBizType;
    if (m_settings.autoReplacePerKind && !ReadOption(host.sOptionPath(), perKind).trimmed().isEmpty())
        return perKind;
    return QStringLiteral("AutoReplace");
}

bool TfmImportWindow::autoReplace() const
{
    return m_settings.hasAutoReplace && edAutoReplace->isEnabled() && edAutoReplace->isChecked();
}

void TfmImportWindow::openSelectedFile()
{
    host.services().OpnSelectedFile(xFileName);
}

void TfmImportWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    addSystemMenuItem();
    // A window is shown again after it was hidden. The sizes the user has set since must then
    // stay, and the unattended run must not start a second time.
    if (m_shown)
        return;
    // Set before FormShow is called, since AutoPost lets events through and another show event may
    // arrive in the middle of it.
    m_shown = true;
    // The step panel takes what its controls need; the grids get the rest of the width.
    const int panelWidth = qMax(Panel1->minimumSizeHint().width(), 230);
    // At a splitter width of 1000 and a panel of 230 the grids get 770. The lower bound of 1
    // matters in a window narrower than its panel, where the difference would fall below 0.
    cxSplitter1->setSizes({qMax(cxSplitter1->width() - panelWidth, 1), panelWidth});
    configureTargetGrid();
    // The main window shows a new window while creating it, so an unattended run has imported
    // the window's files by the time its creation returns.
    runAction([this] { FormShow(); });
}

void TfmImportWindow::addSystemMenuItem()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || !frame->systemMenu())
        return;
    MdiChildFit::keepMaximisedInClientArea(frame);
    QMenu *menu = frame->systemMenu();
    const QList<QAction *> actions = menu->actions();
    // This method runs at each show, so the number stored with the item is used to recognise it
    // and add it just once.
    for (QAction *action : actions) {
        if (action->data().toInt() == kOpenSelectedFileCommand)
            return;
    }
    menu->addSeparator();
    QAction *open = menu->addAction(QStringLiteral("Open Selected File..."));
    open->setData(kOpenSelectedFileCommand);
    connect(open, &QAction::triggered, this, &TfmImportWindow::openSelectedFile);
}

// --- grid tools ------------------------------------------------------------------------------

QString TfmImportWindow::focusedColumnName() const
{
    // Empty when no cell is current. The tools pass the name on as it is, so they have to cope
    // with an empty one or raise an error for it.
    const QModelIndex index = DBTV->currentIndex();
    if (!index.isValid() || index.column() >= cdsData.fieldCount())
        return {};
    return cdsData.fieldDef(index.column()).name;
}

void TfmImportWindow::actCellCopyClick()
{
    const QModelIndex index = DBTV->currentIndex();
    if (!index.isValid() || cdsData.isNull(index.column()))
        return;
    cdsData.setRecNo(index.row() + 1);
    if (cdsData.isNull(index.column()))
        return;
    QApplication::clipboard()->setText(cdsData.asString(index.column()));
}

// Turns the sign of a whole column and then tells the user what happened. With reverseSignSaysDone
// the box always comes, with the number of skipped cells behind "Done" if there are any. Without
// that setting it comes only when cells were skipped.
void TfmImportWindow::reverseSign(const QString &column)
{
    int left = 0;
    // left is captured by reference and read right after this line, so the step has to have run by
    // the time runBusy returns.
    runBusy([this, column, &left] { left = GridTools::reverseSignColumn(cdsData, column); });
    DBTV->fitColumns();
    const QString done = m_settings.reverseSignSaysDone ? QStringLiteral("Done") : QString();
    if (left > 0) {
        const QString kept = QStringLiteral("%1 cell(s) of %2 hold no number and were left as they were.").arg(left).arg(CutValue(column));
        MessageLayer::information(this, done.isEmpty() ? kept : done + QStringLiteral(". ") + kept);
    } else if (!done.isEmpty()) {
        MessageLayer::information(this, done);
    }
}

void TfmImportWindow::actRevAllClick()
{
    reverseSign(focusedColumnName());
}

void TfmImportWindow::convertDate(const QString &column)
{
    // The result is not used. The call is there for the error it raises when the table has no such
    // column, so that a missing focus is reported before any row is touched.
    cdsData.fieldByName(column);
    runBusy([this, column] { GridTools::rowWalk(cdsData, column, GridTools::convertYYYYMMDD); });
    DBTV->fitColumns();
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmImportWindow::actConvertDateClick()
{
    convertDate(focusedColumnName());
}

void TfmImportWindow::truncateString(const QString &column, const QString &sizeText)
{
    runBusy([this, column, sizeText] { GridTools::truncateColumn(cdsData, column, sizeText); });
    DBTV->fitColumns();
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmImportWindow::actTruncStrClick()
{
    const QString column = focusedColumnName();
    // Checks the column before the prompt, so the user is not asked for a size that could not be
    // used.
    cdsData.fieldByName(column);
    const std::optional<QString> size = inputPrompt(QStringLiteral("Truncate String Size..."), QStringLiteral("New Size :"), QString());
    // No value means the prompt was cancelled. An empty answer is something else and is passed on
    // to truncateColumn.
    if (size)
        truncateString(column, *size);
}

void TfmImportWindow::exportGrid(const QString &fileName)
{
    // The rows come from the table and the columns from the grid, so the export follows the order
    // and the choice of columns on the screen.
    GridTools::exportGrid(cdsData, shownColumns(), fileName);
}

void TfmImportWindow::actExcel1997DataClick()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 97 - 2003 File (*.xls)|*.xls"),
                                            QStringLiteral("xls"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    exportGrid(fileName);
}

void TfmImportWindow::actExcel2007DataClick()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 2007 File (*.xlsx)|*.xlsx"),
                                            QStringLiteral("xlsx"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    exportGrid(fileName);
}

// --- running steps ---------------------------------------------------------------------------

void TfmImportWindow::runBusy(const std::function<void()> &step)
{
    // Calls can nest: the step of openFile may start cxBtnGetDataClick, which comes through here
    // again. ShowWait therefore has to stand being called from within its own step. An error in
    // the step is not caught here.
    host.ShowWait(step);
}

void TfmImportWindow::runAction(const std::function<void()> &step)
{
    // A menu or shortcut that reaches the window while Verify or Post walks the rows waits for it.
    if (m_step != Step::None)
        return;
    MessageLayer::runAction(this, step);
}
