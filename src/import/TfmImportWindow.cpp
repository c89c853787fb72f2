#include "TfmImportWindow.h"

#include "AccessTableReader.h"
#include "CheckMarking.h"
#include "ControlColumnDelegates.h"
#include "GridTools.h"
#include "ImportServices.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "LoadedRowsModel.h"
#include "MappingDrop.h"
#include "MappingTemplate.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "PendingFileMatch.h"
#include "TextUtils.h"
#include "TfrSpinEditFromTo.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kChecked = QStringLiteral("Checked");
const QString kStatus = QStringLiteral("Status");
const QString kAction = QStringLiteral("Action");

// "Desc|*.a;*.b|..." as a file dialog filter.
QString dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts.at(i) + QStringLiteral(" (") + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

bool isAccessFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return suffix == QLatin1String("ACCDB") || suffix == QLatin1String("MDB");
}

// A log format filled in one pass, so that a value holding "%2" stays as it is and a format may
// leave any of its values out.
QString formatLog(const QString &format, const QStringList &values)
{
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

bool isTextFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return suffix == QLatin1String("TXT") || suffix == QLatin1String("CSV");
}

} // namespace

TfmImportWindow::TfmImportWindow(ImportHost &aHost, ImportWindowSettings settings, QWidget *parent)
    : QWidget(parent)
    , host(aHost)
    , m_settings(std::move(settings))
{
    setAttribute(Qt::WA_DeleteOnClose);
    cdsSource.setName(QStringLiteral("cdsSource"));
    cdsTarget.setName(QStringLiteral("cdsTarget"));
    cdsData.setName(QStringLiteral("cdsData"));
    openFilePrompt = [this](const QString &title, const QString &filter, const QString &) {
        return QFileDialog::getOpenFileName(this, title, QStringLiteral("."), dialogFilter(filter));
    };
    saveFilePrompt = [this](const QString &title, const QString &filter, const QString &extension) {
        QFileDialog dialog(this, title, QStringLiteral("."), dialogFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(extension);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    inputPrompt = [this](const QString &title, const QString &label, const QString &initial) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, initial, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    buildControls();
}

TfmImportWindow::~TfmImportWindow()
{
    host.removeWindow(this);
    // The grids and models go before the tables they show, which are members of this window.
    delete cxSplitter1;
    delete m_dataModel;
    delete m_sourceModel;
    delete m_targetModel;
}

void TfmImportWindow::FormCreate()
{
    ACaption = host.lCaption();
    setWindowTitle(ACaption);
    lBizType = host.lBizType();
    ComServer = host.BizApp();
    host.addWindow(ACaption, this);
    setMinimumSize(m_settings.minimumSize);
    PrepareXML();
    if (m_settings.hasAutoReplace && ReadOption(host.sOptionPath(), QStringLiteral("AutoReplace")) == QLatin1String("T")) {
        edAutoReplace->setChecked(true);
        cxBtnPost->setText(postCaption(true));
    }
    afterCreate();
}

// --- controls --------------------------------------------------------------------------------

void TfmImportWindow::buildControls()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    outer->addWidget(cxSplitter1);

    auto *grids = new QSplitter(Qt::Vertical, cxSplitter1);
    auto *lists = new QSplitter(Qt::Horizontal, grids);
    cxGridSource = new ImportGridView(MappingDrop::Grid::Source, lists);
    cxGridSource->setObjectName(QStringLiteral("cxGridSource"));
    m_sourceModel = new MemTableModel(&cdsSource, this);
    cxGridSource->setModel(m_sourceModel);
    cxGridSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridSource->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridSource->horizontalHeader()->setStretchLastSection(true);
    cxGridTarget = new ImportGridView(MappingDrop::Grid::Target, lists);
    cxGridTarget->setObjectName(QStringLiteral("cxGridTarget"));
    m_targetModel = new MemTableModel(&cdsTarget, this);
    m_targetModel->setEditable(true);
    m_targetModel->setReadOnlyFields({QStringLiteral("TargetField"), QStringLiteral("MappedField"), QStringLiteral("Seq")});
    cxGridTarget->setModel(m_targetModel);
    cxGridTarget->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridTarget->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridTarget->horizontalHeader()->setStretchLastSection(true);
    connect(m_targetModel, &QAbstractItemModel::modelReset, this, &TfmImportWindow::configureTargetGrid);
    lists->setStretchFactor(1, 2);

    DBTV = new ImportGridView(MappingDrop::Grid::Data, grids);
    DBTV->setObjectName(QStringLiteral("DBTV"));
    m_dataModel = new LoadedRowsModel(&cdsData, this);
    m_dataModel->setEditable(true);
    DBTV->setModel(m_dataModel);
    DBTV->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBTV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBTV->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_dataModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_focusColumn = focusedColumnName();
        m_focusRow = DBTV->currentIndex().row();
    });
    connect(m_dataModel, &QAbstractItemModel::modelReset, this, &TfmImportWindow::rebuildDataGrid);
    if (m_settings.recordCounterOnScroll) {
        connect(&cdsData, &MemTable::currentChanged, this, [this] {
            lbCount->setText(QStringLiteral("Record %1 of %2 ").arg(cdsData.recNo()).arg(cdsData.recordCount()));
        });
    }
    grids->setStretchFactor(0, 1);
    grids->setStretchFactor(1, 1);

    connect(cxGridTarget, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsTarget, row); });
    });
    connect(DBTV, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsData, row); });
    });
    connect(cxGridSource, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int) { cxGridSourceDragDrop(); });
    connect(cxGridTarget, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int row) { cxGridTargetDragDrop(row); });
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
    for (QTableView *grid : {static_cast<QTableView *>(cxGridSource), static_cast<QTableView *>(cxGridTarget), static_cast<QTableView *>(DBTV)})
        grid->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->minimumSectionSize());
    buildDataGridMenu();
}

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
    if (m_settings.hasMarking) {
        add(QStringLiteral("MarkHighlighted1"), QStringLiteral("Mark Highlighted"), [this] { MarkHighlighted1Click(); });
        add(QStringLiteral("ClearHighlighted1"), QStringLiteral("Clear Highlighted"), [this] { ClearHighlighted1Click(); });
        add(QStringLiteral("MarkAll1"), QStringLiteral("Mark All"), [this] { MarkAll1Click(); });
        add(QStringLiteral("ClearAll1"), QStringLiteral("Clear All"), [this] { ClearAll1Click(); });
        PopupMenu1->addSeparator();
    }
    auto *group = new QActionGroup(PopupMenu1);
    QAction *checkedOnly = add(QStringLiteral("ShowCheckedOnly1"), QStringLiteral("Show Checked Only"), [this] { ShowCheckedOnly1Click(); });
    QAction *uncheckedOnly = add(QStringLiteral("ShowUnCheckedOnly1"), QStringLiteral("Show UnChecked Only"), [this] { ShowUnCheckedOnly1Click(); });
    QList<QAction *> filters {checkedOnly, uncheckedOnly};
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
    PopupMenu1->addSeparator();
    addGridTools(PopupMenu1);
    connect(DBTV, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBTV->viewport()->mapToGlobal(at)); });
}

void TfmImportWindow::addGridTools(QMenu *menu)
{
    auto add = [this, menu](const QString &name, const QString &text, const std::function<void()> &handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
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
    if (tools & S::CopyCell)
        add(QStringLiteral("actCellCopy"), QStringLiteral("Copy Cell Value..."), [this] { actCellCopyClick(); });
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

bool TfmImportWindow::controlColumnShown(const QString &) const
{
    return true;
}

void TfmImportWindow::configureTargetGrid()
{
    const int seq = cdsTarget.fieldIndex(QStringLiteral("Seq"));
    for (int column = 0; column < cdsTarget.fieldCount(); ++column)
        cxGridTarget->setColumnHidden(column, column == seq);
}

void TfmImportWindow::rebuildDataGrid()
{
    QHeaderView *header = DBTV->horizontalHeader();
    for (int column = 0; column < cdsData.fieldCount(); ++column) {
        DBTV->setItemDelegateForColumn(column, nullptr);
        DBTV->setColumnHidden(column, false);
        header->moveSection(header->visualIndex(column), column);
    }
    int position = 0;
    for (const FieldDef &def : m_settings.controlColumns) {
        const int column = cdsData.fieldIndex(def.name);
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), position++);
        if (def.name == kChecked)
            DBTV->setItemDelegateForColumn(column, new CheckBoxDelegate(DBTV));
        else if (def.name == kStatus)
            DBTV->setItemDelegateForColumn(column, new MemoDelegate(DBTV));
        else if (def.name == kAction)
            DBTV->setItemDelegateForColumn(column, new ActionDelegate(DBTV));
        DBTV->setColumnHidden(column, m_settings.hiddenControlColumns.contains(def.name) || !controlColumnShown(def.name));
    }
    DBTV->resizeColumnsToContents();
    // A tool that rewrites the rows keeps the user on the column it worked on.
    const int focusColumn = m_focusColumn.isEmpty() ? -1 : cdsData.fieldIndex(m_focusColumn);
    if (focusColumn >= 0 && cdsData.recordCount() > 0)
        DBTV->setCurrentIndex(m_dataModel->index(qBound(0, m_focusRow, cdsData.recordCount() - 1), focusColumn));
}

// --- step 1 ----------------------------------------------------------------------------------

void TfmImportWindow::btnGetFileClick()
{
    const QString fileName = openFilePrompt(QStringLiteral("Open Microsoft Access or Excel File"),
                                            QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Microsoft Access File (*.mdb,*.accdb)|*.mdb;*.accdb|All File (*.*)|*.*"),
                                            QStringLiteral("xls"));
    if (!fileName.isEmpty())
        openFile(fileName);
}

void TfmImportWindow::actGetFile2Click()
{
    const QString fileName = openFilePrompt(QStringLiteral("Open Microsoft Excel File"),
                                            QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Texts Files (*.txt, *.csv)|*.txt;*.csv|All File (*.*)|*.*"),
                                            QStringLiteral("xls"));
    if (!fileName.isEmpty())
        openFile2(fileName);
}

void TfmImportWindow::openFile(const QString &fileName)
{
    xFileName = fileName;
    runBusy([this] {
        if (m_settings.postAfterVerifyOnly)
            cxBtnPost->setEnabled(false);
        AType = 0;
        setCaptionForFile();
        PrepareData();
    });
}

void TfmImportWindow::openFile2(const QString &fileName)
{
    xFileName = fileName;
    runBusy([this] {
        if (isTextFile(xFileName)) {
            xChar = ReadOption(host.sOptionPath(), QStringLiteral("CSVChar"));
            const std::optional<QString> answer = inputPrompt(QStringLiteral("Enter Your Delimiter Value..."),
                                                              QStringLiteral("Delimiter Value :"), xChar);
            if (answer)
                WriteOption(host.sOptionPath(), QStringLiteral("CSVChar"), *answer, QStringLiteral("Memo"));
        }
        OpenSpreadsheetFile();
    });
}

void TfmImportWindow::PrepareData()
{
    if (!isAccessFile(xFileName)) {
        OpenSpreadsheetFile();
        return;
    }
    ClearData();
    AccessTableReader reader(xFileName);
    const QStringList tables = reader.tableNames();
    cxCBTable->clear();
    cxCBTable->addItems(tables);
    cxCBTable->setCurrentIndex(tables.isEmpty() ? -1 : 0);
    if (tables.size() == 1)
        cxBtnGetDataClick();
    cxBtnGetData->setEnabled(true);
    cxCBTable->setEnabled(true);
}

void TfmImportWindow::OpenSpreadsheetFile()
{
    AType = 1;
    xChar.clear();
    setCaptionForFile();
    ClearData();
    if (isTextFile(xFileName))
        xChar = ReadOption(host.sOptionPath(), QStringLiteral("CSVChar"));
    const QStringList sheets = host.GetNewXlsSheet(xFileName, xChar);
    cxCBTable->clear();
    cxCBTable->addItems(sheets);
    cxCBTable->setCurrentIndex(sheets.isEmpty() ? -1 : 0);
    if (sheets.size() == 1)
        cxBtnGetDataClick();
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
    runBusy([this] {
        if (AType == 1)
            GetData2();
        else
            GetData();
        rebuildDataGrid();
        SetToFirst();
        host.services().AutoMapField(cdsSource, cdsTarget, QString());
        afterLoad();
    });
}

void TfmImportWindow::afterLoad()
{
    lMax = cdsData.active() ? cdsData.recordCount() : 0;
    cxPB->setMaximum(qMax(1, lMax));
    if (m_settings.toFollowsLoad)
        frSEFT->setToValue(lMax);
    lbCount->setText(QStringLiteral("Record Count : ") + QString::number(lMax));
    cxBtnVerify->setEnabled(true);
    cxBtnPost->setEnabled(!m_settings.hasVerifyStep || !m_settings.postAfterVerifyOnly);
}

void TfmImportWindow::loadControlColumns()
{
    for (const FieldDef &def : m_settings.controlColumns)
        cdsData.addField(def);
    cdsData.createDataSet();
}

void TfmImportWindow::GetData()
{
    ClearData();
    AccessTableReader reader(xFileName);
    const int index = qMax(0, reader.tableNames().indexOf(cxCBTable->currentText()));
    reader.defineFields(cdsData, index);
    loadControlColumns();
    const bool split = m_settings.accessRange && frSEFT->SplitRecord && frSEFT->SplitRecord->isChecked();
    RowRange range;
    range.from = split ? frSEFT->fromValue() : 1;
    range.to = frSEFT->toValue();
    range.limit = split;
    cdsData.disableControls();
    try {
        reader.readRows(cdsData, index, range);
        const int checked = cdsData.fieldIndex(kChecked);
        const int action = cdsData.fieldIndex(kAction);
        for (int row = 0; row < cdsData.recordCount(); ++row) {
            cdsData.setCell(row, checked, QStringLiteral("T"));
            if (action >= 0)
                cdsData.setCell(row, action, m_settings.accessAction);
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
    ClearData();
    host.GetNewXlsFldDef(xFileName, cdsData, cxCBTable->currentIndex());
    loadControlColumns();
    cdsData.disableControls();
    try {
        host.GetNewXlsData2(xFileName, cdsData, cxCBTable->currentIndex(), frSEFT->fromValue(), frSEFT->toValue(),
                            frSEFT->limited());
        const int checked = cdsData.fieldIndex(kChecked);
        const int action = cdsData.fieldIndex(kAction);
        for (int row = 0; row < cdsData.recordCount(); ++row) {
            cdsData.setCell(row, checked, QStringLiteral("T"));
            if (action >= 0)
                cdsData.setCell(row, action, QStringLiteral("IM"));
        }
    } catch (...) {
        cdsData.enableControls();
        throw;
    }
    cdsData.enableControls();
    fillSourceList();
}

void TfmImportWindow::fillSourceList()
{
    const int sourceColumns = cdsData.fieldCount() - static_cast<int>(m_settings.controlColumns.size());
    cdsSource.disableControls();
    for (int column = 0; column < sourceColumns; ++column)
        cdsSource.appendRecord({cdsData.fieldDef(column).name});
    cdsSource.enableControls();
}

void TfmImportWindow::ClearData()
{
    if (cdsSource.active())
        cdsSource.emptyDataSet();
    cdsData.clear();
    SetDefaultValue();
}

void TfmImportWindow::SetToFirst()
{
    if (cdsData.active())
        cdsData.first();
    cdsSource.first();
    cdsTarget.first();
}

// --- mapping ---------------------------------------------------------------------------------

void TfmImportWindow::PrepareXML()
{
    BizObject = ComServer->BizObjects().Find(lBizType);
    lMainDataset = &BizObject->DataSets().Find(hostDataSetName());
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
    KxFields &fields = lMainDataset->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString name = fields.Items(i).FieldName();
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
    cdsTarget.disableControls();
    for (cdsTarget.first(); !cdsTarget.eof(); cdsTarget.next()) {
        cdsTarget.edit();
        cdsTarget.setValue(QStringLiteral("MappedField"), QVariant());
        cdsTarget.setValue(QStringLiteral("DefaultValue"), GetDefaultValue(cdsTarget.asString(QStringLiteral("TargetField"))));
        cdsTarget.post();
    }
    cdsTarget.first();
    cdsTarget.enableControls();
}

QString TfmImportWindow::templateFileName() const
{
    return m_settings.templateName.arg(lBizType);
}

QList<TfmImportWindow::TemplateList> TfmImportWindow::templateLists()
{
    return {{&cdsTarget, templateFileName()}};
}

void TfmImportWindow::LoadSettingClick()
{
    const QList<TemplateList> lists = templateLists();
    for (const TemplateList &entry : lists) {
        MappingTemplate::load(*entry.list, host.sOthersPath(), entry.fileName);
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
        if (entry.list->state() == MemTable::State::Edit || entry.list->state() == MemTable::State::Insert)
            entry.list->post();
        MappingTemplate::save(*entry.list, host.sOthersPath(), entry.fileName);
    }
}

void TfmImportWindow::cxGridTargetDragDrop(int targetRow)
{
    const QModelIndex focused = cxGridSource->currentIndex();
    QString taken;
    if (cdsSource.active() && cdsSource.recordCount() > 0 && (!focused.isValid() || focused.column() == 0))
        taken = cdsSource.cellText(focused.isValid() ? focused.row() : qMax(0, cdsSource.recNo() - 1), 0);
    MappingDrop::dropOnTarget(cdsTarget, taken, targetRow);
}

void TfmImportWindow::deleteRow(MemTable &table, int row)
{
    if (!table.active() || row < 0 || row >= table.recordCount())
        return;
    if (MessageLayer::question(this, QStringLiteral("Delete record?")) != QMessageBox::Yes)
        return;
    table.setRecNo(row + 1);
    table.remove();
}

void TfmImportWindow::cxGridSourceDragDrop()
{
    MappingDrop::dropOnSource(cdsTarget);
}

QString TfmImportWindow::mappedColumn(const QString &target)
{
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
    for (const QString &name : m_settings.mustMap) {
        for (int row = 0; row < cdsTarget.recordCount(); ++row) {
            const QString target = cdsTarget.cellText(row, cdsTarget.fieldIndex(QStringLiteral("TargetField")));
            if (target.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!cdsTarget.cellText(row, cdsTarget.fieldIndex(QStringLiteral("MappedField"))).trimmed().isEmpty())
                continue;
            const QString message = QStringLiteral("MASTER - ") + target + QStringLiteral(" - Must Map");
            // Nobody answers a box in an unattended run: the refusal fails the file, which then
            // stays pending, instead of letting its rows through unverified.
            if (host.AAuto())
                throw AppError(message);
            MessageLayer::information(this, message);
            return false;
        }
    }
    return true;
}

void TfmImportWindow::cxBtnVerifyClick()
{
    const auto step = [this] {
        if (!Preverify())
            return;
        SaveSettingClick();
        verifyRows();
        cxBtnPost->setEnabled(true);
    };
    if (m_settings.verifyInShowWait)
        runBusy(step);
    else
        step();
}

void TfmImportWindow::verifyRows()
{
    cxPB->setMaximum(qMax(1, cdsData.recordCount()));
    cxPB->setValue(0);
    cxPB->show();
    m_mapCache.clear();
    m_caching = true;
    cdsData.disableControls();
    auto finish = qScopeGuard([this] {
        m_caching = false;
        cdsData.enableControls();
        cxPB->hide();
        DBTV->resizeColumnsToContents();
        cdsData.first();
    });
    const bool replace = autoReplace();
    int counter = 0;
    for (cdsData.first(); !cdsData.eof(); cdsData.next()) {
        ++counter;
        cxPB->setValue(counter);
        QCoreApplication::processEvents();
        if (m_settings.verifyScope == ImportWindowSettings::VerifyScope::CheckedRows
            && cdsData.asString(kChecked) != QLatin1String("T"))
            continue;
        RowCheck check;
        verifyRow(check);
        const QString text = check.messages.join(QLatin1Char('\n')).trimmed();
        cdsData.edit();
        if (!text.isEmpty()) {
            cdsData.setAsString(kChecked, QStringLiteral("F"));
            cdsData.setAsString(kStatus, check.messages.join(QLatin1Char('\n')));
            if (replace && check.isDup && !check.isInvalidCode) {
                cdsData.setAsString(kChecked, QStringLiteral("T"));
                cdsData.setAsString(kAction, QStringLiteral("RR"));
            }
            CanMove = false;
            if (host.AAuto())
                host.AddLog(formatLog(m_settings.verifyErrorLog, {lBizType, text}));
        } else {
            cdsData.setAsString(kChecked, QStringLiteral("T"));
            cdsData.setAsString(kStatus, QStringLiteral("Ok"));
            if (m_settings.okResetsAction && cdsData.fieldIndex(kAction) >= 0)
                cdsData.setAsString(kAction, QStringLiteral("IM"));
        }
        cdsData.post();
    }
}

// --- step 4 ----------------------------------------------------------------------------------

void TfmImportWindow::cxBtnPostClick()
{
    runBusy([this] {
        SaveSettingClick();
        postRows();
    });
}

QList<TfmImportWindow::MappingRow> TfmImportWindow::mappingRows()
{
    QList<MappingRow> rows;
    const int target = cdsTarget.fieldIndex(QStringLiteral("TargetField"));
    const int mapped = cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    const int preset = cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    for (int row = 0; row < cdsTarget.recordCount(); ++row) {
        MappingRow m;
        m.target = cdsTarget.cellText(row, target);
        m.mapped = cdsTarget.cellText(row, mapped);
        m.defaultValue = cdsTarget.cellText(row, preset);
        if (!m.mapped.trimmed().isEmpty())
            m.column = cdsData.fieldIndex(m.mapped.trimmed());
        rows << m;
    }
    return rows;
}

void TfmImportWindow::writeField(const MappingRow &row, bool filter)
{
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
    field.SetAsString(row.defaultValue.trimmed());
}

void TfmImportWindow::runPostLoop(const PostRoutine &routine)
{
    BizObject = ComServer->BizObjects().Find(lBizType);
    lMainDataset = &BizObject->DataSets().Find(routine.dataSet);
    cxPB->show();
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
    auto finish = qScopeGuard([this] {
        m_caching = false;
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
    const int checked = cdsData.fieldIndex(kChecked);
    for (; rowNo <= to && rowNo <= cdsData.recordCount(); ++rowNo) {
        cxPB->setValue(rowNo);
        cdsData.setRecNo(rowNo);
        QCoreApplication::processEvents();
        if (cdsData.asString(checked) == QLatin1String("T")) {
            routine.begin();
            routine.writeFields();
            try {
                BizObject->Save();
                if (host.AAuto())
                    host.AddLog(formatLog(m_settings.postOkLog, {lBizType, mappedCell(routine.keyTarget)}));
            } catch (const AppError &error) {
                CanMove = false;
                if (m_settings.failedSave == ImportWindowSettings::FailedSave::UncheckAndCount) {
                    ++errorCount;
                    cdsData.edit();
                    cdsData.setAsString(kChecked, QStringLiteral("F"));
                    cdsData.setAsString(kStatus, error.message());
                    cdsData.post();
                } else if (host.AAuto()) {
                    host.AddLog(formatLog(m_settings.postErrorLog, {lBizType, mappedCell(routine.keyTarget), error.message()}));
                } else {
                    BizObject->Close();
                    throw;
                }
            }
        }
        BizObject->Close();
    }
    if (!host.AAuto())
        MessageLayer::information(this, QStringLiteral("Record(s) successfully posted to database"));
}

// --- unattended run --------------------------------------------------------------------------

void TfmImportWindow::FormShow()
{
    AutoPost();
}

void TfmImportWindow::AutoPost()
{
    if (!host.AAuto() || !m_settings.hasAutoPost)
        return;
    QCoreApplication::processEvents();
    host.AddLog(QStringLiteral("Get File list..."));
    const QStringList files = host.services().GetFileList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString pendingFolder = ReadOption(host.sOptionPath(), QStringLiteral("PendingFolder"));
    const QStringList listBizTypes = PendingFileMatch::autoPostBizTypes(host.sOptionPath());
    int taken = 0;
    for (const QString &path : files) {
        if (path.trimmed().isEmpty())
            continue;
        if (!PendingFileMatch::takes(lBizType, PendingFileMatch::relativePath(pendingFolder, path), listBizTypes))
            continue;
        CanMove = true;
        ++taken;
        host.AddLog(QStringLiteral("Import file... - ") + path);
        xFileName = path;
        try {
            OpenSpreadsheetFile();
            // A workbook of several sheets would wait for a user to pick one; moving it to the
            // done folder unread would lose its rows without a trace.
            if (cxCBTable->count() > 1)
                throw AppError(QStringLiteral("The workbook has %1 sheets; choose the sheet to import by hand.")
                                   .arg(cxCBTable->count()));
            if (cdsData.active()) {
                host.AddLog(QStringLiteral("Loading Setting..."));
                LoadSettingClick();
                if (m_settings.hasVerifyStep)
                    cxBtnVerifyClick();
                else
                    host.AddLog(QStringLiteral("Begin Posting... - ") + path);
                cxBtnPostClick();
            }
        } catch (const std::exception &error) {
            CanMove = false;
            const auto *appError = dynamic_cast<const AppError *>(&error);
            host.AddLog(QStringLiteral("Error Import : Message %1 - %2")
                            .arg(lBizType, appError ? appError->message() : QString::fromLocal8Bit(error.what())));
        }
        if (CanMove) {
            host.AddLog(QStringLiteral("Moving file to Done Folder... - ") + path);
            host.services().MoveXLS(path);
        }
    }
    if (taken == 0)
        host.AddLog(QStringLiteral("No file to Import... - ") + lBizType);
}

// --- marking, filters, option ----------------------------------------------------------------

QList<int> TfmImportWindow::selectedRecNos() const
{
    QList<int> recNos;
    const QModelIndexList rows = DBTV->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        recNos << index.row() + 1;
    std::sort(recNos.begin(), recNos.end());
    return recNos;
}

void TfmImportWindow::MarkHighlighted1Click()
{
    runBusy([this] { SetCheckedSelected(QStringLiteral("T"), cdsData, selectedRecNos()); });
}

void TfmImportWindow::ClearHighlighted1Click()
{
    runBusy([this] { SetCheckedSelected(QStringLiteral("F"), cdsData, selectedRecNos()); });
}

void TfmImportWindow::MarkAll1Click()
{
    runBusy([this] { SetCheckedAll(QStringLiteral("T"), cdsData); });
}

void TfmImportWindow::ClearAll1Click()
{
    runBusy([this] { SetCheckedAll(QStringLiteral("F"), cdsData); });
}

void TfmImportWindow::setFilter(const QString &text)
{
    if (!cdsData.active())
        return;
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
    const bool on = edAutoReplace->isChecked();
    WriteOption(host.sOptionPath(), QStringLiteral("AutoReplace"), on ? QStringLiteral("T") : QStringLiteral("F"),
                QStringLiteral("String"));
    cxBtnPost->setText(postCaption(on));
}

QString TfmImportWindow::postCaption(bool replace) const
{
    // The trailing underscore tells the user that duplicates will replace existing records.
    return (m_settings.hasVerifyStep ? QStringLiteral("&4. Post To A/c") : QStringLiteral("&3. Post To A/c"))
           + (replace ? QStringLiteral("_") : QString());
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
    if (m_shown)
        return;
    m_shown = true;
    const int panelWidth = qMax(Panel1->sizeHint().width(), 270);
    cxSplitter1->setSizes({qMax(width() - panelWidth, 1), panelWidth});
    // The main window shows a new window while creating it, so an unattended run has imported
    // the window's files by the time its creation returns.
    runAction([this] { FormShow(); });
}

bool TfmImportWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && watched == parentWidget()) {
        auto *frame = static_cast<QMdiSubWindow *>(watched);
        if (frame->isMaximized())
            QTimer::singleShot(0, this, &TfmImportWindow::fitToClientArea);
    }
    return QWidget::eventFilter(watched, event);
}

void TfmImportWindow::fitToClientArea()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    const QRect area = host.mdiClientRect();
    if (!frame || area.isEmpty())
        return;
    // A maximised child would take over the main window's caption and menu bar; the window
    // fills the client area as a normal child instead.
    if (frame->isMaximized())
        frame->showNormal();
    if (frame->geometry() != area)
        frame->setGeometry(area);
}

void TfmImportWindow::addSystemMenuItem()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || !frame->systemMenu())
        return;
    frame->removeEventFilter(this);
    frame->installEventFilter(this);
    QMenu *menu = frame->systemMenu();
    const QList<QAction *> actions = menu->actions();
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

void TfmImportWindow::reverseSign(const QString &column)
{
    runBusy([this, column] {
        host.services().SQLLExecute(cdsData, GridTools::reverseSignStatement(column));
    });
}

void TfmImportWindow::actRevAllClick()
{
    reverseSign(focusedColumnName());
}

void TfmImportWindow::convertDate(const QString &column)
{
    cdsData.fieldByName(column);
    runBusy([this, column] { GridTools::rowWalk(cdsData, column, GridTools::convertYYYYMMDD); });
    DBTV->resizeColumnsToContents();
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmImportWindow::actConvertDateClick()
{
    convertDate(focusedColumnName());
}

void TfmImportWindow::truncateString(const QString &column, const QString &sizeText)
{
    runBusy([this, column, sizeText] { GridTools::truncateColumn(cdsData, column, sizeText); });
    DBTV->resizeColumnsToContents();
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmImportWindow::actTruncStrClick()
{
    const QString column = focusedColumnName();
    cdsData.fieldByName(column);
    const std::optional<QString> size = inputPrompt(QStringLiteral("Truncate String Size..."), QStringLiteral("New Size :"), QString());
    if (size)
        truncateString(column, *size);
}

void TfmImportWindow::exportGrid(const QString &fileName)
{
    GridTools::exportGrid(cdsData, fileName);
}

void TfmImportWindow::actExcel1997DataClick()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 97 - 2003 File (*.xls)|*.xls"),
                                            QStringLiteral("xls"));
    if (!fileName.isEmpty())
        exportGrid(fileName);
}

void TfmImportWindow::actExcel2007DataClick()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 2007 File (*.xlsx)|*.xlsx"),
                                            QStringLiteral("xlsx"));
    if (!fileName.isEmpty())
        exportGrid(fileName);
}

// --- running steps ---------------------------------------------------------------------------

void TfmImportWindow::runBusy(const std::function<void()> &step)
{
    host.ShowWait(step);
}

void TfmImportWindow::runAction(const std::function<void()> &step)
{
    MessageLayer::runAction(this, step);
}
