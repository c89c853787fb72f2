/*
 * Runs one import window for a document kind chosen by business type: the rows of a loaded file
 * are mapped to header and line fields, grouped into documents, verified and posted to Kestrix.
 * Four tables are shared with the verifiers and posters: cdsData holds the rows, cdsTarget and
 * cdsTarget2 the header and line mappings, cdsDocNo the documents. Getting a file fills the rows
 * and autoMap the mappings; Preverify then checks the mappings, verification builds the document
 * list, and postRows sends it. Verification leaves rows and documents unlinked, so LinkDocNoVData
 * has to follow it; that call also enables posting. CanMove is cleared on a refusal, which keeps
 * an unattended file pending.
 */
#include "TfmTableMultiARAPSLPH.h"

#include "CompanyPoster.h"
#include "ControlColumnDelegates.h"
#include "DataPacket.h"
#include "DocumentFieldRules.h"
#include "DocumentList.h"
#include "DocumentLookups.h"
#include "DocumentMapping.h"
#include "DocumentPosting.h"
#include "DocumentVerifier.h"
#include "GridTools.h"
#include "ImportGridView.h"
#include "ImportServices.h"
#include "KnockOffPoster.h"
#include "KxServer.h"
#include "LastPostedStatus.h"
#include "LoadedRowsModel.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "MustMapMessage.h"
#include "OptionStore.h"
#include "PaymentPoster.h"
#include "StockValuePoster.h"
#include "TextUtils.h"
#include "TfmDoubleFile.h"
#include "TfrSpinEditFromTo.h"
#include "ViewRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// The loaded rows and the document list both carry a tick column of this name, so one constant
// serves both tables and their delegates.
const QString kChecked = QStringLiteral("Checked");
constexpr int kFitRows = 100;

// The size stays 0 for columns declared without one, such as the memo and integer columns below.
FieldDef control(const QString &name, FieldType type, int size = 0)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return def;
}

// The constructor initialises m_kind from this reference, so there is no null kind to test for
// later: a business type that is not in the list ends the construction with an AppError.
const DocumentKind &kindOf(const QString &bizType)
{
    const DocumentKind *kind = DocumentKinds::find(bizType);
    if (!kind)
        throw AppError(QStringLiteral("The document window imports no kind named %1.").arg(CutValue(bizType)));
    return *kind;
}

// The comparison is case sensitive and takes the ending literally, so "_KO" needs its underscore
// while "XF" matches with or without one before it.
bool endsWith(const QString &bizType, const char *ending)
{
    return bizType.endsWith(QLatin1String(ending));
}

// Preverify leaves DOCTYPE and PAYMENTMETHOD out of the header check for these. The whole type is
// compared, so a longer type that merely begins with AR_CN is not one of them.
bool isNoteKind(const QString &bizType)
{
    return bizType == QLatin1String("AR_DN") || bizType == QLatin1String("AR_CN") || bizType == QLatin1String("AP_SD")
           || bizType == QLatin1String("AP_SC");
}

// Preverify asks these two for a company name on the header, and for branch fields on the lines
// unless the opening box is ticked.
bool isCompanyMaster(const QString &bizType)
{
    return bizType == QLatin1String("AR_CUSTOMER") || bizType == QLatin1String("AP_SUPPLIER");
}

// Catches drops on a grid's viewport that come from one given grid, before the grid's own drop
// handling sees them.
class DropFrom : public QObject
{
public:
    // The parent owns the filter. The origin is only compared with a drop's source and is never
    // dereferenced.
    DropFrom(QObject *origin, std::function<void()> handler, QObject *parent)
        : QObject(parent), m_origin(origin), m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested first because the cast is valid for a drop event only. Returning
        // false passes the event on, so drops from the header mapping grid still reach the source
        // grid's own handling.
        if (event->type() != QEvent::Drop || static_cast<QDropEvent *>(event)->source() != m_origin)
            return false;
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        m_handler();
        return true;
    }

private:
    QObject *m_origin;
    std::function<void()> m_handler;
};

} // namespace

// The result is an argument of the base class constructor, so this runs before any member of the
// window exists and must not read one. What depends on the kind is decided later, in
// controlColumnShown.
ImportWindowSettings TfmTableMultiARAPSLPH::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(815, 530);
    // These nine columns stand after the file's own columns in cdsData. gridFrontColumns and
    // actLoadFromLastSTClick find the file's columns by subtracting this list's size from the
    // field count: 21 fields less 9 leaves the first 12 as the file's. A column added here is
    // counted by itself, but one added to cdsData elsewhere would be taken for a file column.
    settings.controlColumns = {
        control(kChecked, FieldType::String, 1),
        control(QStringLiteral("Status"), FieldType::Memo),
        control(QStringLiteral("Action"), FieldType::String, 2),
        control(QStringLiteral("_ItemCode"), FieldType::WideString, 30),
        control(QStringLiteral("_UOM"), FieldType::WideString, 10),
        control(QStringLiteral("_CoCode"), FieldType::WideString, 10),
        control(QStringLiteral("_FromDocKey"), FieldType::Integer),
        control(QStringLiteral("_FromDtlKey"), FieldType::Integer),
        control(QStringLiteral("_OSQty"), FieldType::FMTBcd, 4),
    };
    // A document's action is kept in the document list; the rows' column keeps the common layout.
    settings.hiddenControlColumns = {QStringLiteral("Action")};
    settings.accessAction.clear();
    settings.loadAction.clear();
    settings.templateName = QStringLiteral("%1-cdsMaster.xml");
    settings.postAfterVerifyOnly = true;
    settings.hasAutoReplace = true;
    settings.autoReplacePerKind = true;
    settings.logsGetData = true;
    return settings;
}

TfmTableMultiARAPSLPH::TfmTableMultiARAPSLPH(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
    , m_kind(kindOf(host.lBizType()))
    , m_lookups(std::make_unique<DocumentLookups>(host.services(), host.lBizType(), host.lBuildNo()))
{
    setObjectName(QStringLiteral("TfmTableMultiARAPSLPH"));
    cdsTarget2.setName(QStringLiteral("cdsTarget2"));
    cdsDocNo.setName(QStringLiteral("cdsDocNo"));
    IsMaster = host.IsMaster();
    lBizMaster = m_kind.bizMaster;
    // Both lists get their fields before the controls are built, because buildDocumentControls
    // looks up column numbers in cdsDocNo for its delegates and sets models on both tables.
    // FormCreate comes last, when the controls it may touch exist.
    DocumentMapping::defineList(cdsTarget2);
    DocumentList::define(cdsDocNo);
    // The columns fit the first rows of a load; measuring all of a large file's rows on every reset
    // of the grid would cost more than reading them.
    DBTV->horizontalHeader()->setResizeContentsPrecision(kFitRows);
    buildDocumentControls();
    FormCreate();
}

TfmTableMultiARAPSLPH::~TfmTableMultiARAPSLPH()
{
    // The models and the rows' link go before the tables, which are members of this class.
    cdsData.disableControls();
    DocumentList::unlink(cdsData);
    // Left to their parent, the models would be deleted by the QObject destructor, which runs
    // after the members of this class are destroyed, and they would then point at tables that are
    // gone.
    delete m_target2Model;
    delete m_docNoModel;
}

QString TfmTableMultiARAPSLPH::hostDataSetName() const
{
    return QStringLiteral("MainDataSet");
}

QString TfmTableMultiARAPSLPH::businessObjectName() const
{
    return m_kind.businessObject;
}

bool TfmTableMultiARAPSLPH::IsExclude(const QString &fieldName) const
{
    // 'M' asks for the exclusion list of the header; buildLineMappingList asks for the one of the
    // lines with 'D'.
    return DocumentFieldRules::IsExclude(DocumentFieldRules::PrepareExclList(lBizType, QLatin1Char('M')), fieldName);
}

QVariant TfmTableMultiARAPSLPH::GetDefaultValue(const QString &fieldName) const
{
    return DocumentFieldRules::GetDefaultValue(lBizType, fieldName);
}

void TfmTableMultiARAPSLPH::SetDefaultValue()
{
    // Defaults go into both mapping lists, so the line list must have its rows before this is
    // called; buildLineMappingList calls it as its last step for that reason.
    DocumentFieldRules::SetDefaultValue(lBizType, cdsTarget, cdsTarget2);
}

// Only the display is decided here. A column that is not shown is still a field of cdsData, so the
// field count and the positions of the others are the same for every kind. A name outside the
// three groups is shown.
bool TfmTableMultiARAPSLPH::controlColumnShown(const QString &name) const
{
    if (name == QLatin1String("_CoCode"))
        return m_kind.showCoCode;
    if (name == QLatin1String("_ItemCode") || name == QLatin1String("_UOM"))
        return m_kind.showItemColumns;
    if (name == QLatin1String("_FromDocKey") || name == QLatin1String("_FromDtlKey") || name == QLatin1String("_OSQty"))
        return m_kind.showTransferColumns;
    return true;
}

QList<TfmImportWindow::TemplateList> TfmTableMultiARAPSLPH::templateLists()
{
    // A missing template leaves its list as it is, so a folder holding only the header template
    // still loads it.
    const auto loadIfPresent = [](MemTable &list) {
        // The captured reference is bound to a member of the window, not to something local to
        // loadIfPresent, so the function returned here can be run after this method has ended.
        return [&list](const QString &path) {
            if (!QFileInfo::exists(path))
                return;
            DataPacket::loadFromFile(list, path);
            // Asked after the load, because a template may come without a Seq field; an index on a
            // missing field is then not attempted.
            if (list.fieldIndex(QStringLiteral("Seq")) >= 0)
                list.setIndexFieldNames(QStringLiteral("Seq"));
        };
    };
    // For GL_JE the two files are GL_JE-cdsMaster.xml and GL_JE-cdsDetail.xml. The header name
    // follows the same pattern as templateName in windowSettings, so the two have to be changed
    // together.
    return {{&cdsTarget, lBizType + QStringLiteral("-cdsMaster.xml"), loadIfPresent(cdsTarget)},
            {&cdsTarget2, lBizType + QStringLiteral("-cdsDetail.xml"), loadIfPresent(cdsTarget2)}};
}

// --- controls --------------------------------------------------------------------------------

void TfmTableMultiARAPSLPH::buildDocumentControls()
{
    // Handlers are tied to triggered, which a click emits but setChecked does not. Code that
    // restores a remembered tick therefore runs no handler and has to bring about its effect
    // itself, as afterCreate does when it hides the line list for auto knock-off.
    auto add = [this](QMenu *menu, const QString &name, const QString &text, const std::function<void()> &handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { runAction(handler); });
        return action;
    };
    actGetFile3 = add(btnGetFile->menu(), QStringLiteral("actGetFile3"), QStringLiteral("Get File 3..."), [this] { actGetFile3Click(); });
    actGetFile4 = add(btnGetFile->menu(), QStringLiteral("actGetFile4"), QStringLiteral("Get Json File..."), [this] { actGetFile4Click(); });
    actLoadFromLastST = add(cxBtnVerify->menu(), QStringLiteral("actLoadFromLastST"),
                            QStringLiteral("&B. Load Last Posted Status Information..."), [this] { actLoadFromLastSTClick(); });
    actAutoKO = add(PopupMenu4, QStringLiteral("actAutoKO"), QStringLiteral("Auto &KnockOff..."), [this] { actAutoKOClick(); });
    actAutoKO->setCheckable(true);
    actAutoKO->setVisible(m_kind.autoKnockOffItem);
    actGetFTP = add(PopupMenu4, QStringLiteral("actGetFTP"), QStringLiteral("Get file(s) from &FTP..."), [this] { actGetFTPClick(); });
    actGetFTP->setCheckable(true);
    // The pop-up reads: "Find Text...", the skeleton's marking, filters and tools, the removing
    // tools and "UnLink Data...", then the grid export.
    QAction *exportItem = findChild<QMenu *>(QStringLiteral("GridExport1"))->menuAction();
    // The list is taken before the new tools are added, so the positions found in it are those of
    // the skeleton's items. If nothing stands before the export item, the index is -1 and value
    // falls back to the export item itself.
    const QList<QAction *> items = PopupMenu1->actions();
    QAction *beforeExport = items.value(items.indexOf(exportItem) - 1, exportItem);
    QAction *first = items.value(0);
    FindText = add(PopupMenu1, QStringLiteral("FindText"), QStringLiteral("Find Text..."), [this] { FindTextClick(); });
    FindText->setCheckable(true);
    FindText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // With this context the shortcut works while the data grid or one of its children has the
    // focus. That requires the action to be added to DBTV as well, since a closed pop-up menu
    // never has the focus.
    FindText->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DBTV->addAction(FindText);
    // add has already appended the item at the end of the menu; inserting an action the menu holds
    // moves it, so it does not appear twice.
    PopupMenu1->insertAction(first, FindText);
    PopupMenu1->insertSeparator(first);
    // Each tool is appended by add and then moved in front of the same item, so the tools end up
    // in the order they are written here. "UnLink Data..." is moved there after them and so
    // follows them.
    for (QAction *tool : {add(PopupMenu1, QStringLiteral("actRemComma"), QStringLiteral("Remove Comma..."), [this] { actRemCommaClick(); }),
                          add(PopupMenu1, QStringLiteral("actRemPositive"), QStringLiteral("Remove All Positive Value Data..."),
                              [this] { actRemPositiveClick(); }),
                          add(PopupMenu1, QStringLiteral("actRemNegative"), QStringLiteral("Remove All Negative Value Data..."),
                              [this] { actRemNegativeClick(); }),
                          add(PopupMenu1, QStringLiteral("actRemOthers"), QStringLiteral("Remove Others Characters..."),
                              [this] { actRemOthersClick(); })})
        PopupMenu1->insertAction(beforeExport, tool);
    actRemLink = add(PopupMenu1, QStringLiteral("actRemLink"), QStringLiteral("UnLink Data..."), [this] { actRemLinkClick(); });
    actRemLink->setCheckable(true);
    PopupMenu1->insertAction(beforeExport, actRemLink);

    cxCBIsOpening = new QCheckBox(Panel1);
    cxCBIsOpening->setObjectName(QStringLiteral("cxCBIsOpening"));
    cxCBIsOpening->hide();
    // This relies on Panel1 having a vertical box layout. The box is placed right under the post
    // button, and applyOpeningBox later gives it its caption and decides whether it is seen.
    auto *panel = static_cast<QVBoxLayout *>(Panel1->layout());
    panel->insertWidget(panel->indexOf(cxBtnPost) + 1, cxCBIsOpening);
    // Unlike triggered, toggled is also emitted when code changes the tick. Restoring a remembered
    // tick in applyOpeningBox therefore runs the click handler, which hides the line list.
    connect(cxCBIsOpening, &QCheckBox::toggled, this, [this] { runAction([this] { cxCBIsOpeningClick(); }); });

    // The lower part: document list, loaded rows, line mapping list, side by side.
    auto *dataPanel = findChild<QWidget *>(QStringLiteral("Panel2"));
    auto *grids = static_cast<QSplitter *>(dataPanel->parentWidget());
    auto *lower = new QSplitter(Qt::Horizontal);
    m_lower = lower;
    lower->setObjectName(QStringLiteral("cxSplitter3"));
    grids->setObjectName(QStringLiteral("cxSplitter2"));
    // The new splitter takes over the data panel's position in the outer one, so the mapping grids
    // keep their place; the panel itself goes back in as the middle pane further down.
    grids->replaceWidget(grids->indexOf(dataPanel), lower);
    grids->setStretchFactor(grids->indexOf(lower), 2);

    cxGridDocNo = new QTableView;
    cxGridDocNo->setObjectName(QStringLiteral("cxGridDocNo"));
    // Checked captioned by a blank and unticked documents in red, as the loaded rows.
    m_docNoModel = new LoadedRowsModel(&cdsDocNo, this);
    m_docNoModel->setEditable(true);
    // The tick and the action are not in this list, so those two remain the user's to change,
    // while the number, the key and the status stay as verification and posting wrote them.
    m_docNoModel->setReadOnlyFields({QStringLiteral("SEQ"), QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCKEY"),
                                     QStringLiteral("PMCODE"), QStringLiteral("STATUS")});
    cxGridDocNo->setModel(m_docNoModel);
    cxGridDocNo->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridDocNo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGridDocNo->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGridDocNo->verticalHeader()->setDefaultSectionSize(cxGridDocNo->verticalHeader()->minimumSectionSize());
    // Delegates are bound to column numbers, which come from the order of fields in cdsDocNo. The
    // view does not take ownership of a delegate, so the grid is given as parent to have them
    // deleted with it.
    cxGridDocNo->setItemDelegateForColumn(cdsDocNo.fieldIndex(kChecked), new CheckBoxDelegate(cxGridDocNo));
    cxGridDocNo->setItemDelegateForColumn(cdsDocNo.fieldIndex(QStringLiteral("Action")), new ActionDelegate(cxGridDocNo));
    connect(m_docNoModel, &QAbstractItemModel::modelReset, this, &TfmTableMultiARAPSLPH::configureDocumentGrid);
    // The selection model exists only once setModel has been called, and another setModel would
    // replace it and lose this connection. Grid rows count from 0 and records from 1, so row 0
    // makes record 1 current; while the rows are linked, that record decides which of them are
    // shown.
    connect(cxGridDocNo->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsDocNo.active())
            cdsDocNo.setRecNo(index.row() + 1);
    });
    lower->addWidget(cxGridDocNo);
    lower->addWidget(dataPanel);

    cxGridTarget2 = new ImportGridView(MappingDrop::Grid::Target);
    cxGridTarget2->setObjectName(QStringLiteral("cxGridTarget2"));
    m_target2Model = new MemTableModel(&cdsTarget2, this);
    m_target2Model->setEditable(true);
    m_target2Model->setReadOnlyFields({QStringLiteral("TARGETFIELD"), QStringLiteral("MAPPEDFIELD"), QStringLiteral("SEQ")});
    cxGridTarget2->setModel(m_target2Model);
    cxGridTarget2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridTarget2->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridTarget2->verticalHeader()->setDefaultSectionSize(cxGridTarget2->verticalHeader()->minimumSectionSize());
    connect(m_target2Model, &QAbstractItemModel::modelReset, this, &TfmTableMultiARAPSLPH::configureLineMappingGrid);
    connect(cxGridTarget2, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int row) { cxGridTarget2DragDrop(row); });
    connect(cxGridTarget2, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsTarget2, row); });
    });
    connect(cxGridTarget2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsTarget2.active())
            cdsTarget2.setRecNo(index.row() + 1);
    });
    // cxGrid4 is the container of the line grid and its navigator. Its hidden state is more than
    // appearance: Preverify takes a hidden cxGrid4 to mean that lines are not imported and skips
    // their mapping check.
    cxGrid4 = withNavigator(cxGridTarget2, cdsTarget2, QStringLiteral("cxGridTarget2Navigator"));
    cxGrid4->setObjectName(QStringLiteral("cxGrid4"));
    lower->addWidget(cxGrid4);
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 3);
    lower->setStretchFactor(2, 2);
    // Drop events arrive at a grid's viewport, not at the grid, so the filter is installed there.
    // It takes only drags that began in the line mapping list, which end in cxGridSource2DragDrop
    // and remove nothing from the handling of other drags.
    cxGridSource->viewport()->installEventFilter(new DropFrom(cxGridTarget2, [this] { cxGridSource2DragDrop(); }, this));

    PopupMenu3 = new QMenu(cxGridDocNo);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    add(PopupMenu3, QStringLiteral("OkOnly"), QStringLiteral("&A. Ok Only..."), [this] { OkOnlyClick(); });
    add(PopupMenu3, QStringLiteral("FailOnly"), QStringLiteral("&B. Show Fail Only..."), [this] { FailOnlyClick(); });
    add(PopupMenu3, QStringLiteral("ShowAll"), QStringLiteral("&C. Show All.."), [this] { ShowAllClick(); });
    PopupMenu3->addSeparator();
    add(PopupMenu3, QStringLiteral("MarkHighlighted2"), QStringLiteral("Mark Highlighted"), [this] { MarkHighlighted2Click(); });
    add(PopupMenu3, QStringLiteral("ClearHighlighted2"), QStringLiteral("Clear Highlighted"), [this] { ClearHighlighted2Click(); });
    add(PopupMenu3, QStringLiteral("MarkAll2"), QStringLiteral("Mark All"), [this] { MarkAll2Click(); });
    add(PopupMenu3, QStringLiteral("ClearAll2"), QStringLiteral("Clear All"), [this] { ClearAll2Click(); });
    PopupMenu3->addSeparator();
    QMenu *exportMenu = PopupMenu3->addMenu(QStringLiteral("&D. Grid Export..."));
    exportMenu->setObjectName(QStringLiteral("GridExport2"));
    add(exportMenu, QStringLiteral("actExcel1997"), QStringLiteral("Excel 97 - 2003 File (*.xls)"), [this] { actExcel1997Click(); });
    add(exportMenu, QStringLiteral("actExcel2007"), QStringLiteral("Excel 2007 File (*.xlsx)"), [this] { actExcel2007Click(); });
    connect(cxGridDocNo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu3->popup(cxGridDocNo->viewport()->mapToGlobal(at)); });
}

QSize TfmTableMultiARAPSLPH::sizeHint() const
{
    // Room for the documents and their rows beside the mapping lists; the main window clamps it to
    // its client area.
    return TfmImportWindow::sizeHint().expandedTo(QSize(1180, 660));
}

QStringList TfmTableMultiARAPSLPH::gridFrontColumns() const
{
    // The file's own columns come first, after the tick and its first column (usually the
    // document number), and Status beside them; the lookup columns that verification fills
    // follow the file's columns, so the document's number and date need no scrolling.
    const int sourceColumns = cdsData.fieldCount() - static_cast<int>(settings().controlColumns.size());
    // A file with the columns DocNo and DocDate gives Checked, DocNo, Action, Status, DocDate and
    // then the lookup columns from _CoCode to _OSQty.
    QStringList front {kChecked};
    for (int column = 0; column < sourceColumns; ++column) {
        front << cdsData.fieldDef(column).name;
        if (column == 0)
            front << QStringLiteral("Action") << QStringLiteral("Status");
    }
    // With no file column the loop does not run, so the two are added here instead; they are
    // listed once in either case.
    if (sourceColumns <= 0)
        front << QStringLiteral("Action") << QStringLiteral("Status");
    front << QStringLiteral("_CoCode") << QStringLiteral("_ItemCode") << QStringLiteral("_UOM") << QStringLiteral("_FromDocKey")
          << QStringLiteral("_FromDtlKey") << QStringLiteral("_OSQty");
    return front;
}

void TfmTableMultiARAPSLPH::showEvent(QShowEvent *event)
{
    TfmImportWindow::showEvent(event);
    // Only the first showing sets the sizes. Hiding the window and showing it again keeps the
    // widths the user has dragged since.
    if (!m_sized) {
        m_sized = true;
        // Once the layouts have given the splitter its width.
        QTimer::singleShot(0, this, &TfmTableMultiARAPSLPH::setStartingSizes);
    }
}

void TfmTableMultiARAPSLPH::setStartingSizes()
{
    // The document list as wide as its numbers, the line mapping list as its field names, the
    // loaded rows the rest.
    const int width = m_lower->width();
    // This minimum is the width configureDocumentGrid worked out from the columns up to the
    // document number, so that method has to have run before the sizes are set.
    const int documents = cxGridDocNo->minimumWidth();
    int lines = cxGridTarget2->verticalHeader()->sizeHint().width() + 2 * cxGridTarget2->frameWidth()
                + cxGridTarget2->verticalScrollBar()->sizeHint().width();
    for (const char *name : {"TargetField", "MappedField"})
        lines += cxGridTarget2->columnWidth(cdsTarget2.fieldIndex(QLatin1String(name)));
    // The line list gets at most a third. At a width of 1200 with 300 for the documents, a list
    // that needs 450 gets 400 and the rows keep 500. A hidden list takes nothing, and the lower
    // bound of 1 keeps the rows' share positive in a very narrow window.
    lines = cxGrid4->isHidden() ? 0 : qMin(lines, width / 3);
    m_lower->setSizes({documents, qMax(width - documents - lines, 1), lines});
}

void TfmTableMultiARAPSLPH::configureLineMappingGrid()
{
    // While the views are held, a reset of the model is passed over here; catchUpViews calls this
    // method and configureDocumentGrid again afterwards, so no layout is lost.
    if (viewsHeld())
        return;
    cxGridTarget2->setColumnHidden(cdsTarget2.fieldIndex(QStringLiteral("Seq")), true);
    cxGridTarget2->resizeColumnsToContents();
}

void TfmTableMultiARAPSLPH::configureDocumentGrid()
{
    if (viewsHeld())
        return;
    cxGridDocNo->setColumnHidden(cdsDocNo.fieldIndex(QStringLiteral("Seq")), true);
    // The action matters only with auto replace on. afterCreate connects the toggling of that
    // option to this method, so the column comes and goes with it.
    cxGridDocNo->setColumnHidden(cdsDocNo.fieldIndex(QStringLiteral("Action")), !autoReplace());
    cxGridDocNo->resizeColumnsToContents();
    // The splitter's share alone leaves the list too narrow to read the document numbers by.
    int width = cxGridDocNo->verticalHeader()->sizeHint().width() + 2 * cxGridDocNo->frameWidth()
                + cxGridDocNo->verticalScrollBar()->sizeHint().width();
    // The sum includes DocNo itself and leaves out hidden columns. If the field were not found,
    // the index would be -1 and the width would be that of the header, frame and scroll bar alone.
    for (int column = 0; column <= cdsDocNo.fieldIndex(QStringLiteral("DocNo")); ++column) {
        if (!cxGridDocNo->isColumnHidden(column))
            width += cxGridDocNo->columnWidth(column);
    }
    cxGridDocNo->setMinimumWidth(width);
}

void TfmTableMultiARAPSLPH::catchUpViews()
{
    TfmImportWindow::catchUpViews();
    configureLineMappingGrid();
    configureDocumentGrid();
}

// --- creation --------------------------------------------------------------------------------

void TfmTableMultiARAPSLPH::afterCreate()
{
    // The line rows and their defaults come before the options are read, because restoring a tick
    // can hide the line list and the document grid is configured on what those options leave.
    buildLineMappingList();
    applyOpeningBox();
    const QString option = host.sOptionPath();
    // UsingFTP decides whether the item can be used at all, and GetFromFTP is the remembered tick.
    // The second is read only when the first allows it, so a disabled item is never shown ticked
    // because of an old choice.
    actGetFTP->setEnabled(ReadOption(option, QStringLiteral("UsingFTP")) == QLatin1String("T"));
    if (actGetFTP->isEnabled())
        actGetFTP->setChecked(ReadOption(option, QStringLiteral("GetFromFTP")) == QLatin1String("T"));
    if (m_kind.autoKnockOffItem) {
        // The option of the kind wins over the general one, which counts only while the kind has
        // none: with F stored for the kind and T under AutoKO, the item starts unticked.
        const QString perKind = ReadOption(option, QStringLiteral("AutoKO-") + lBizType);
        const bool on = perKind.trimmed().isEmpty() ? ReadOption(option, QStringLiteral("AutoKO")) == QLatin1String("T")
                                                    : perKind == QLatin1String("T");
        actAutoKO->setChecked(on);
        if (on)
            cxGrid4->hide();
    }
    configureDocumentGrid();
    connect(edAutoReplace, &QAction::toggled, this, &TfmTableMultiARAPSLPH::configureDocumentGrid);
}

void TfmTableMultiARAPSLPH::buildLineMappingList()
{
    lDocDetail = &BizObject->DataSets().Find(m_kind.detailDataSet);
    // The grid is kept from following each appended field; it catches up once when the controls
    // are enabled again. Defaults are set after that, when the rows they belong to exist.
    cdsTarget2.disableControls();
    DocumentMapping::appendHostFields(cdsTarget2, *lDocDetail, DocumentFieldRules::PrepareExclList(lBizType, QLatin1Char('D')));
    if (m_kind.transferRows)
        DocumentMapping::appendTransferRows(cdsTarget2);
    cdsTarget2.enableControls();
    SetDefaultValue();
}

void TfmTableMultiARAPSLPH::applyOpeningBox()
{
    // Caption, visibility and remembered option all follow from the kind together with IsMaster,
    // so the same kind can show a different box, or none, in the other mode.
    const OpeningBox box = m_kind.openingBoxWhen(IsMaster);
    cxCBIsOpening->setText(DocumentKinds::openingBoxCaption(box));
    cxCBIsOpening->setVisible(box != OpeningBox::Hidden);
    host.AddLog(IsMaster ? QStringLiteral("IsMaster...") : QStringLiteral("Not Master..."));
    const QString option = DocumentKinds::openingBoxOption(m_kind, IsMaster);
    // Only the "- New" kinds remember the box; the others start unticked at every opening.
    if (!option.isEmpty())
        cxCBIsOpening->setChecked(ReadOption(host.sOptionPath(), option) == QLatin1String("T"));
}

// --- options ---------------------------------------------------------------------------------

void TfmTableMultiARAPSLPH::cxCBIsOpeningClick()
{
    // A ticked box means the lines are not imported, so their list is hidden. On restoring a
    // remembered tick this also writes the same value back, which changes nothing.
    const bool on = cxCBIsOpening->isChecked();
    cxGrid4->setVisible(!on);
    const QString option = DocumentKinds::openingBoxOption(m_kind, IsMaster);
    if (!option.isEmpty())
        WriteOption(host.sOptionPath(), option, on ? QStringLiteral("T") : QStringLiteral("F"), QStringLiteral("String"));
}

void TfmTableMultiARAPSLPH::actAutoKOClick()
{
    const bool on = actAutoKO->isChecked();
    cxGrid4->setVisible(!on);
    // The choice is stored under the kind's own name. The general AutoKO option is only read, so a
    // click here does not affect other kinds.
    WriteOption(host.sOptionPath(), QStringLiteral("AutoKO-") + lBizType, on ? QStringLiteral("T") : QStringLiteral("F"),
                QStringLiteral("String"));
}

void TfmTableMultiARAPSLPH::actGetFTPClick()
{
    WriteOption(host.sOptionPath(), QStringLiteral("GetFromFTP"), actGetFTP->isChecked() ? QStringLiteral("T") : QStringLiteral("F"),
                QStringLiteral("String"));
}

bool TfmTableMultiARAPSLPH::autoKnockOff() const
{
    // The kind is asked as well as the tick, so a kind without the item reports off whatever state
    // its hidden action has.
    return m_kind.autoKnockOffItem && actAutoKO->isChecked();
}

// --- files -----------------------------------------------------------------------------------

void TfmTableMultiARAPSLPH::beforeFileDialog()
{
    // The files are fetched before the dialog opens, so that new ones are already in the pending
    // folder that startFolder offers while this option is on.
    if (actGetFTP->isEnabled() && actGetFTP->isChecked())
        host.services().GetFTPFile();
}

QString TfmTableMultiARAPSLPH::startFolder() const
{
    // The pointer is tested because the item is created in buildDocumentControls, after the base
    // class has been constructed. A pending folder that does not exist is passed over for the base
    // class's choice.
    if (actGetFTP && actGetFTP->isEnabled() && actGetFTP->isChecked()) {
        const QString pending = ReadOption(host.sOptionPath(), QStringLiteral("PendingFolder"));
        if (QFileInfo(pending).isDir())
            return pending;
    }
    return TfmImportWindow::startFolder();
}

void TfmTableMultiARAPSLPH::actGetFile4Click()
{
    beforeFileDialog();
    const QString fileName = openFilePrompt(QStringLiteral("Open Json File"), QStringLiteral("Json File (*.json)|*.json|All File (*.*)|*.*"),
                                            QStringLiteral("json"));
    if (fileName.isEmpty())
        return;
    rememberFolder(fileName);
    openJsonFile(fileName);
}

void TfmTableMultiARAPSLPH::openJsonFile(const QString &fileName)
{
    xFileName = fileName;
    runBusy([this] {
        // AType tells cxBtnGetDataClick how to read the file, 2 here for JSON and 1 in
        // openMergedFile, so it must be set before that call.
        AType = 2;
        setWindowTitle(ShortenText(ACaption + QStringLiteral(" - ") + xFileName, 200));
        withdrawFile();
        cxBtnGetDataClick();
        // Reached only if the reading raised no error; otherwise the two controls stay as
        // withdrawFile left them.
        cxBtnGetData->setEnabled(true);
        cxCBTable->setEnabled(true);
    });
}

void TfmTableMultiARAPSLPH::openPendingFile()
{
    // The suffix is compared in upper case, so .json and .Json are treated alike. Any other suffix
    // is left to the base class.
    if (QFileInfo(xFileName).suffix().toUpper() == QLatin1String("JSON")) {
        // Set here too, so that pressing "&2. Get Data" afterwards reads the file the same way.
        AType = 2;
        cxBtnGetDataClick();
        return;
    }
    TfmImportWindow::openPendingFile();
}

void TfmTableMultiARAPSLPH::actGetFile3Click()
{
    TfmDoubleFile dialog(host, this);
    // The two file prompts come first, then the sheets and key columns to join on.
    dialog.btnGetFileClick();
    if (dialog.exec() != QDialog::Accepted)
        return;
    openMergedFile(dialog.AXlsPath());
}

void TfmTableMultiARAPSLPH::openMergedFile(const QString &fileName)
{
    runBusy([this, fileName] {
        AType = 1;
        xFileName = fileName;
        setWindowTitle(ShortenText(ACaption + QStringLiteral(" - ") + xFileName, 200));
        withdrawFile();
        ClearData();
        const QStringList sheets = host.GetNewXlsSheet(xFileName, QString());
        cxCBTable->clear();
        cxCBTable->addItems(sheets);
        // The first sheet is selected before the data is read, because a merged file is opened
        // without asking for a sheet. A workbook that yields none leaves the box with no
        // selection.
        cxCBTable->setCurrentIndex(sheets.isEmpty() ? -1 : 0);
        cxBtnGetDataClick();
        cxBtnGetData->setEnabled(true);
        cxCBTable->setEnabled(true);
    });
}

void TfmTableMultiARAPSLPH::ClearData()
{
    // The link is removed first, so that the base class clears the rows as one plain table and not
    // as the rows of one document.
    DocumentList::unlink(cdsData);
    TfmImportWindow::ClearData();
    if (cdsDocNo.active())
        cdsDocNo.emptyDataSet();
    lMax = 0;
}

// --- the loaded rows and their documents -----------------------------------------------------

void TfmTableMultiARAPSLPH::tuneDataGrid()
{
    host.AddLog(QStringLiteral("Grid Tuning - Dataview - Begin..."));
    TfmImportWindow::tuneDataGrid();
    host.AddLog(QStringLiteral("Grid Tuning - Dataview - End..."));
}

void TfmTableMultiARAPSLPH::autoMap()
{
    setWindowTitle(ACaption + QStringLiteral(" - ") + xFileName);
    configureDocumentGrid();
    host.AddLog(QStringLiteral("Grid Tuning - DocView - End..."));
    host.AddLog(QStringLiteral("Auto Map - Begin..."));
    ImportServices &services = host.services();
    // The header list is matched with the suffix _HDR and the line list with _DTL, both against
    // the same source columns.
    services.AutoMapField(cdsSource, cdsTarget, QStringLiteral("_HDR"));
    services.AutoMapField(cdsSource, cdsTarget2, QStringLiteral("_DTL"));
    // The knock-off list's columns are named after their targets with "KO".
    if (m_kind.knockOffMapPass)
        services.AutoMapField(cdsSource, cdsTarget2, QStringLiteral("KO"));
}

void TfmTableMultiARAPSLPH::TuneGridData()
{
    tuneDataGrid();
    SetToFirst();
    cdsTarget2.first();
    autoMap();
    // Only verifying is enabled here. Posting waits for LinkDocNoVData, which looks at whether the
    // document list holds anything.
    cxBtnVerify->setEnabled(true);
}

void TfmTableMultiARAPSLPH::LinkDocNoVData()
{
    const DocumentLink &link = m_kind.link;
    // The link runs over the file column that the kind's key field is mapped to. Without that
    // mapping there is nothing to link by, and the AppError is raised before any table has been
    // touched.
    const QString column = mappedColumn(link.target).trimmed();
    if (column.isEmpty())
        throw AppError(MustMapMessage::text(QStringLiteral("MASTER"), link.target));
    // With the company included, a column named Inv gives "Inv;_CoCode", and the fields are paired
    // in order with the master fields. This keeps apart two companies that use the same document
    // number.
    const QString indexFields = link.withCompany ? column + QStringLiteral(";_CoCode") : column;
    DocumentList::link(cdsData, indexFields, cdsDocNo, link.masterFields);
    cxBtnPost->setEnabled(cdsDocNo.recordCount() > 0);
    cdsDocNo.first();
    cdsData.first();
    lMax = cdsDocNo.recordCount();
    // A progress bar whose minimum and maximum are both 0 shows a busy animation, so an empty list
    // gets a maximum of 1. The upper end of the posting range is set to the same count of
    // documents.
    cxPB->setMaximum(qMax(1, lMax));
    frSEFT->setToValue(lMax);
    DBTV->resizeColumnsToContents();
    cxGridDocNo->resizeColumnsToContents();
}

void TfmTableMultiARAPSLPH::actRemLinkClick()
{
    // Ticked means unlinked: the grid then shows all loaded rows together. The caption names what
    // the next click will do and changes only after the link has been removed or made.
    if (actRemLink->isChecked()) {
        DocumentList::unlink(cdsData);
        actRemLink->setText(QStringLiteral("Relink Data..."));
    } else {
        LinkDocNoVData();
        actRemLink->setText(QStringLiteral("Unlink Data..."));
    }
}

// --- the data grid's own tools ---------------------------------------------------------------

void TfmTableMultiARAPSLPH::FindTextClick()
{
    if (!FindText->isChecked()) {
        // The filter is the one "Show Checked Only" and "Show UnChecked Only" set: all rows again.
        cdsData.setFilterText(QString());
        cdsData.setFiltered(false);
        ShowAll1->setChecked(true);
        return;
    }
    const QString column = focusedColumnName();
    const std::optional<QString> value = inputPrompt(QStringLiteral("Enter Your Value...- ") + column, QStringLiteral("Find Value :"), QString());
    // Cancelling unticks the item again, since a tick stands for a search in force and the next
    // click would otherwise only clear a filter. A filter set before is left alone.
    if (!value) {
        FindText->setChecked(false);
        return;
    }
    if (value->trimmed().isEmpty())
        return;
    runBusy([this, column, &value] { findText(column, *value); });
}

void TfmTableMultiARAPSLPH::findText(const QString &column, const QString &value)
{
    // The typed text is a quoted literal of the filter: its quotes cannot end it early.
    const QString pattern = (QLatin1Char('%') + value + QLatin1Char('%')).toUpper().replace(QLatin1Char('\''), QStringLiteral("''"));
    // Both sides are in upper case, so the search ignores case: O'Brien in the column Name becomes
    // UPPER([Name]) LIKE '%O''BRIEN%'. Column and pattern are filled in by one arg call, so a %1
    // or %2 within the typed text is not replaced in turn.
    cdsData.setFilterText(QStringLiteral("UPPER([%1]) LIKE '%2'").arg(column, pattern));
    cdsData.setFiltered(true);
    cdsData.first();
    DBTV->resizeColumnsToContents();
}

void TfmTableMultiARAPSLPH::removeText(const QString &column, const QString &text)
{
    runBusy([this, column, text] {
        GridTools::rowWalk(cdsData, column, [&text](const QString &old) {
            // Each cell is trimmed first and then loses every occurrence of the text, so
            // "1,234,567 " becomes "1234567". Spaces that the removal exposes stay: taking RM from
            // "RM 100" leaves " 100". With an empty text the cells are only trimmed.
            QString cell = old.trimmed();
            return text.isEmpty() ? cell : cell.remove(text);
        });
    });
    DBTV->resizeColumnsToContents();
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmTableMultiARAPSLPH::actRemCommaClick()
{
    removeText(focusedColumnName(), QStringLiteral(","));
}

void TfmTableMultiARAPSLPH::actRemPositiveClick()
{
    removeSignedRows(true);
}

void TfmTableMultiARAPSLPH::actRemNegativeClick()
{
    removeSignedRows(false);
}

void TfmTableMultiARAPSLPH::removeSignedRows(bool positive)
{
    const QString column = focusedColumnName();
    // Local SQL sees every loaded row, not only the current document's, as these filters always did.
    runBusy([this, column, positive] {
        const QStringList rowIds = GridTools::signedRowIds(cdsData, column, positive);
        // The ids are collected first and deleted in one statement, so no row is removed while the
        // rows are being walked; ids 3 and 7 give rowid IN (3,7). With no match no statement is
        // sent, as the list in brackets would be empty.
        if (!rowIds.isEmpty())
            host.services().SQLLExecute(cdsData, QStringLiteral("DELETE FROM Main WHERE rowid IN (%1)").arg(rowIds.join(QLatin1Char(','))));
    });
}

void TfmTableMultiARAPSLPH::actRemOthersClick()
{
    const QString column = focusedColumnName();
    // The result is not used: the lookup stands before the prompt so that a column it fails on is
    // met before the user has typed anything.
    cdsData.fieldByName(column);
    const std::optional<QString> text = inputPrompt(QStringLiteral("Enter Your Character(s) to remove..."),
                                                    QStringLiteral("Character(s) :"), QString());
    // Cancel changes nothing, while an accepted empty text goes on to removeText and trims the
    // column.
    if (text)
        removeText(column, *text);
}

// --- steps 3 and 4 ---------------------------------------------------------------------------

bool TfmTableMultiARAPSLPH::Preverify()
{
    // The list grows by kind: AR_DN has DOCNO, CODE and DOCDATE checked, while AR_CUSTOMER also
    // has DOCTYPE, PAYMENTMETHOD and COMPANYNAME. Types ending in XF leave out CODE and those
    // ending in _KO leave out DOCDATE.
    QStringList master {QStringLiteral("DOCNO")};
    if (!endsWith(lBizType, "XF"))
        master << QStringLiteral("CODE");
    if (!endsWith(lBizType, "_KO"))
        master << QStringLiteral("DOCDATE");
    if (!isNoteKind(lBizType))
        master << QStringLiteral("DOCTYPE") << QStringLiteral("PAYMENTMETHOD");
    if (isCompanyMaster(lBizType))
        master << QStringLiteral("COMPANYNAME");
    if (lBizType == QLatin1String("GL_STOCK"))
        master << QStringLiteral("OPENINGSTOCK") << QStringLiteral("CLOSINGSTOCK") << QStringLiteral("BALANCESTOCK");
    QString list = QStringLiteral("MASTER");
    QString missing = DocumentMapping::firstUnmapped(cdsTarget, master);
    // The line list counts while it is used: its grid is hidden when the lines are not imported.
    if (missing.isEmpty() && !cxGrid4->isHidden()) {
        // The lines are looked at only when the header lacks nothing, so one missing field is
        // reported at a time. A kind not named below leaves this list empty and asks nothing of
        // its lines. AR_CUSTOMER with the box unticked asks for CODE, BRANCHTYPE and BRANCHNAME.
        QStringList detail;
        if (lBizType == QLatin1String("GL_JE") || isCompanyMaster(lBizType) || lBizType == QLatin1String("GL_STOCK"))
            detail << QStringLiteral("CODE");
        if (isCompanyMaster(lBizType) && !cxCBIsOpening->isChecked())
            detail << QStringLiteral("BRANCHTYPE") << QStringLiteral("BRANCHNAME");
        if (lBizType == QLatin1String("GL_STOCK"))
            detail << QStringLiteral("PROJECT") << QStringLiteral("SYEAR") << QStringLiteral("SMONTH") << QStringLiteral("AMOUNT");
        list = QStringLiteral("DETAIL");
        missing = DocumentMapping::firstUnmapped(cdsTarget2, detail);
    }
    if (missing.isEmpty())
        return true;
    // Nobody answers a box in an unattended run: the refusal fails the file, which stays pending.
    if (host.AAuto())
        throw AppError(MustMapMessage::text(list, missing));
    MessageLayer::information(this, MustMapMessage::box(list, missing));
    return false;
}

void TfmTableMultiARAPSLPH::cxBtnVerifyClick()
{
    runBusy([this] {
        // Returning here comes before SaveSettingClick, so a mapping that lacks a required field
        // is neither saved nor verified.
        if (!Preverify())
            return;
        SaveSettingClick();
        // The values go by position: opening box, auto knock-off, auto replace, unattended run.
        // postRows builds the same set again from the controls, so a switch changed between the
        // two steps counts from then on.
        const DocumentSwitches switches {cxCBIsOpening->isChecked(), autoKnockOff(), autoReplace(), host.AAuto()};
        const auto progress = [this](int row, int rows) {
            cxPB->setMaximum(qMax(1, rows));
            cxPB->setValue(row);
        };
        cxPB->setValue(0);
        cxPB->show();
        bool refused = false;
        // Both verifications leave the rows unlinked; they are linked again however the run ended,
        // so the grid never shows every row as if it were one document.
        try {
            refused = verifyDocuments(switches, progress);
        } catch (...) {
            cxPB->hide();
            relinkAfterFailure();
            throw;
        }
        cxPB->hide();
        // This call stands outside the try block, so after a verification that went through, a
        // failure to link reaches the user instead of being swallowed by relinkAfterFailure.
        LinkDocNoVData();
        // A refused row keeps an unattended file pending, whichever row it was.
        if (refused)
            CanMove = false;
    });
}

bool TfmTableMultiARAPSLPH::verifyDocuments(const DocumentSwitches &switches, const std::function<void(int, int)> &progress)
{
    bool refused = false;
    runStep(Step::Verify, [&] {
        // Stock values form one entry per opening stock code and have rules of their own, so this
        // kind has its own verifier; the others share DocumentVerifier. Both fill the same
        // document list and both report refusals through rowsRefused.
        if (lBizType == QLatin1String("GL_STOCK")) {
            StockValuePoster verifier(host.services(), host.services().context().bizApp(), m_kind,
                                      {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
            verifier.verifyProgress = progress;
            verifier.VerifyGLStk();
            refused = verifier.rowsRefused();
        } else {
            DocumentVerifier verifier(host.services(), *m_lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
            verifier.progress = progress;
            // Cancel and Escape stop it between rows.
            verifier.stop = [this](int done, int rows) { return stopRequested(QStringLiteral("Verify"), done, rows); };
            verifier.VerifyV1();
            refused = verifier.rowsRefused();
        }
    });
    return refused;
}

void TfmTableMultiARAPSLPH::relinkAfterFailure()
{
    // This runs while another exception is being handled. An AppError let out here would take the
    // place of the one that cxBtnVerifyClick is about to throw on.
    try {
        LinkDocNoVData();
    } catch (const AppError &) {
        // A mapping the rows cannot be linked by failed the run too: the run's own error is the
        // one the user sees, and the rows stay unlinked, all of them shown.
    }
}

void TfmTableMultiARAPSLPH::postRows()
{
    host.AddLog(QStringLiteral("BizType : ") + lBizType);
    const DocumentTables tables {cdsData, cdsTarget, cdsTarget2, cdsDocNo};
    const DocumentSwitches switches {cxCBIsOpening->isChecked(), autoKnockOff(), autoReplace(), host.AAuto()};
    KxServer &server = host.services().context().bizApp();
    const int from = frSEFT->fromValue();
    // Without an upper limit the range ends at INT_MAX, so documents are not cut off at a number
    // left over in the control.
    const int to = frSEFT->limited() ? frSEFT->toValue() : INT_MAX;
    const auto progress = [this](int done, int total) {
        cxPB->setMaximum(qMax(1, total));
        cxPB->setValue(done);
    };
    cxPB->setValue(0);
    cxPB->show();
    // The bar is hidden on every way out, including an error thrown by a poster.
    auto hide = qScopeGuard([this] { cxPB->hide(); });
    DocumentPostOutcome outcome;
    runOwnPostStep([&](const std::function<bool(int, int)> &stop) {
        // Range, progress and stop are set before the run starts, since the poster reads them
        // while it works. Each poster is a temporary that lives until the whole call expression
        // ends, so it outlasts its own run, and outcome is declared outside to keep the result.
        const auto post = [&](auto &&poster, auto path) {
            poster.setRange(from, to);
            poster.progress() = progress;
            poster.stop() = stop;
            return (poster.*path)();
        };
        // The kind names its poster, so a new value of DocumentPoster needs a branch here; without
        // one nothing is posted and outcome keeps its initial state.
        switch (m_kind.poster) {
        case DocumentPoster::PostToAcc:
            outcome = post(DocumentPosting(host.services(), server, m_kind, tables, switches), &DocumentPosting::PostToAcc);
            break;
        case DocumentPoster::PostToAccPM:
            outcome = post(PaymentPoster(host.services(), server, m_kind, tables, switches), &PaymentPoster::PostToAccPM);
            break;
        case DocumentPoster::PostToAccCNKO:
            outcome = post(KnockOffPoster(host.services(), server, m_kind, tables, switches), &KnockOffPoster::PostToAccCNKO);
            break;
        case DocumentPoster::PostToAccDRCR:
            outcome = post(CompanyPoster(host.services(), server, m_kind, tables, switches), &CompanyPoster::PostToAccDRCR);
            break;
        case DocumentPoster::PostToAccGLStk:
            outcome = post(StockValuePoster(host.services(), server, m_kind, tables, switches), &StockValuePoster::PostToAccGLStk);
            break;
        }
    });
    // A refused document, or one a stop left unposted, keeps an unattended file pending.
    if (!outcome.canMove())
        CanMove = false;
    // What was posted is in Kestrix whether or not its status could be kept: the file goes on as
    // its documents say, and an unattended run that could not keep the status has failed.
    try {
        saveLastPostedStatus();
    } catch (const AppError &error) {
        MessageLayer::error(this, QStringLiteral("The last posted status of %1 could not be saved: %2").arg(lBizType, error.message()));
    }
    // An unattended run shows no closing message, as there is nobody to close it.
    if (!host.AAuto())
        MessageLayer::show(this, outcome.closingMessage());
}

// --- last posted status ----------------------------------------------------------------------

void TfmTableMultiARAPSLPH::saveLastPostedStatus()
{
    // The status is kept per business type. actLoadFromLastSTClick reads it back with the same
    // folder and type, so both calls have to use the same pair.
    LastPostedStatus::save(host.sOthersPath(), lBizType, cdsData, cdsDocNo);
}

void TfmTableMultiARAPSLPH::actLoadFromLastSTClick()
{
    runBusy([this] {
        host.AddLog(QStringLiteral("Load Last Posted Status Information..."));
        // The rows are about to be replaced, so the link to the old documents goes first;
        // LinkDocNoVData makes a new one at the end.
        DocumentList::unlink(cdsData);
        LastPostedStatus::load(host.sOthersPath(), lBizType, cdsData, cdsDocNo);
        if (!cdsData.active())
            return;
        // A new window has no source list yet: the reloaded rows give it, so the documents can be
        // linked through the mapping.
        if (cdsSource.recordCount() == 0) {
            // The saved rows include the control columns, which come last, so only the fields
            // before them are offered as source columns.
            const int sourceColumns = cdsData.fieldCount() - static_cast<int>(settings().controlColumns.size());
            cdsSource.disableControls();
            for (int column = 0; column < sourceColumns; ++column)
                cdsSource.appendRecord({cdsData.fieldDef(column).name});
            cdsSource.enableControls();
        }
        // The order matters: linking needs the key field mapped, and in a new window it is
        // TuneGridData, through autoMap, that maps it from the source list just built.
        TuneGridData();
        LinkDocNoVData();
    });
}

// --- document list pop-up --------------------------------------------------------------------

void TfmTableMultiARAPSLPH::setDocumentFilter(const QString &text)
{
    // An empty text switches the filter off as well as clearing it, which is how ShowAllClick
    // brings back the whole list.
    cdsDocNo.setFilterText(text);
    cdsDocNo.setFiltered(!text.isEmpty());
}

// A document whose status is neither Ok nor Fail appears under neither of the two filters, only
// under ShowAllClick.
void TfmTableMultiARAPSLPH::OkOnlyClick()
{
    setDocumentFilter(QStringLiteral("Status = 'Ok' "));
}

void TfmTableMultiARAPSLPH::FailOnlyClick()
{
    setDocumentFilter(QStringLiteral("Status = 'Fail' "));
}

void TfmTableMultiARAPSLPH::ShowAllClick()
{
    setDocumentFilter(QString());
}

void TfmTableMultiARAPSLPH::setDocumentsChecked(const QList<int> &physicalRows, const QString &value)
{
    const int checked = cdsDocNo.fieldIndex(kChecked);
    // The walk makes each row current in turn, and the cell is written through that position:
    // record numbers count from 1 and setCell from 0, hence the 1 taken off. Returning true goes
    // on to the next row.
    ViewRows::forEach(cdsDocNo, physicalRows, [this, checked, &value](int) {
        cdsDocNo.setCell(cdsDocNo.recNo() - 1, checked, value);
        return true;
    });
}

void TfmTableMultiARAPSLPH::MarkHighlighted2Click()
{
    runBusy([this] { setDocumentsChecked(ViewRows::physical(cdsDocNo, selectedDocuments()), QStringLiteral("T")); });
}

void TfmTableMultiARAPSLPH::ClearHighlighted2Click()
{
    runBusy([this] { setDocumentsChecked(ViewRows::physical(cdsDocNo, selectedDocuments()), QStringLiteral("F")); });
}

void TfmTableMultiARAPSLPH::MarkAll2Click()
{
    // Takes the rows the list presents instead of the highlighted ones, so the selection plays no
    // part here or in ClearAll2Click.
    runBusy([this] { setDocumentsChecked(ViewRows::presented(cdsDocNo), QStringLiteral("T")); });
}

void TfmTableMultiARAPSLPH::ClearAll2Click()
{
    runBusy([this] { setDocumentsChecked(ViewRows::presented(cdsDocNo), QStringLiteral("F")); });
}

QList<int> TfmTableMultiARAPSLPH::selectedDocuments() const
{
    QList<int> recNos;
    const QModelIndexList rows = cxGridDocNo->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        recNos << index.row() + 1;
    // The current record is included even when it is not highlighted, so marking works with no
    // selection at all. With grid rows 4 and 1 selected and record 7 current, the result is 2, 5
    // and 7. A record number of 0 adds nothing.
    if (cdsDocNo.recNo() > 0 && !recNos.contains(cdsDocNo.recNo()))
        recNos << cdsDocNo.recNo();
    std::sort(recNos.begin(), recNos.end());
    return recNos;
}

void TfmTableMultiARAPSLPH::exportDocumentList(const QString &fileName)
{
    // Only columns visible in the grid are exported, so Seq is left out and Action is included
    // only while auto replace is on.
    QStringList columns;
    for (int column = 0; column < cdsDocNo.fieldCount(); ++column) {
        if (!cxGridDocNo->isColumnHidden(column))
            columns << cdsDocNo.fieldDef(column).name;
    }
    GridTools::exportGrid(cdsDocNo, columns, fileName);
}

void TfmTableMultiARAPSLPH::actExcel1997Click()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 97 - 2003 File (*.xls)|*.xls"),
                                            QStringLiteral("xls"));
    // An empty name means the prompt was cancelled, and nothing is written.
    if (!fileName.isEmpty())
        exportDocumentList(fileName);
}

void TfmTableMultiARAPSLPH::actExcel2007Click()
{
    const QString fileName = saveFilePrompt(QStringLiteral("Export Grid"), QStringLiteral("Excel 2007 File (*.xlsx)|*.xlsx"),
                                            QStringLiteral("xlsx"));
    if (!fileName.isEmpty())
        exportDocumentList(fileName);
}

// --- mapping by hand on the line list --------------------------------------------------------

void TfmTableMultiARAPSLPH::cxGridTarget2DragDrop(int targetRow)
{
    const QModelIndex focused = cxGridSource->currentIndex();
    QString taken;
    // Text is taken only when the focus is in the first column or nowhere. Without a focus the
    // current record is used: record 3 is row 2, and record 0 is raised to row 0. With the focus
    // in another column the text stays empty and dropOnTarget is given that.
    if (cdsSource.active() && cdsSource.recordCount() > 0 && (!focused.isValid() || focused.column() == 0))
        taken = cdsSource.cellText(focused.isValid() ? focused.row() : qMax(0, cdsSource.recNo() - 1), 0);
    MappingDrop::dropOnTarget(cdsTarget2, taken, targetRow);
}

void TfmTableMultiARAPSLPH::cxGridSource2DragDrop()
{
    // No row is passed, so the current record of the line list stands for the dragged one. The
    // handler on the grid's current row, set in buildDocumentControls, keeps the two together.
    MappingDrop::dropOnSource(cdsTarget2);
}
