/*
 * Imports rows that share a code as one record with detail lines, using a second mapping list for
 * the detail fields and a list of documents beside the loaded rows. Verification learns the mapped
 * code column, checks every row through the base class, groups the rows into cdsDocNo and links
 * them to it. Posting takes the presented documents, writes the master from the first row of each
 * and the details from all its rows, and records the result in the list. The link must be off
 * whenever the document list is emptied or rows are gathered across documents.
 */
#include "MasterDetailWindow.h"

#include "AppError.h"
#include "ControlColumnDelegates.h"
#include "ImportGridView.h"
#include "ImportServices.h"
#include "LoadedRowsModel.h"
#include "KxServer.h"
#include "MappingDrop.h"
#include "MasterDetailDocuments.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "PostOutcome.h"
#include "TextUtils.h"
#include "TfrSpinEditFromTo.h"
#include "ViewRows.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kChecked = QStringLiteral("Checked");
const QString kStatus = QStringLiteral("Status");
const QString kTargetField = QStringLiteral("TargetField");
const QString kMappedField = QStringLiteral("MappedField");
const QString kDefaultValue = QStringLiteral("DefaultValue");

// The detail mapping list remembers that a drag starts from it: its rows dropped back on the
// source list unmap the detail list, not the master list.
class DetailMapGrid : public ImportGridView
{
public:
    // The flag belongs to the window and is held by reference, so the window must outlive this
    // grid.
    explicit DetailMapGrid(bool &dragging) : ImportGridView(MappingDrop::Grid::Target), m_dragging(dragging) {}

    // The splitter gives the list the width of all its columns where the window has room for it.
    void setWholeWidth(int width)
    {
        m_wholeWidth = width;
        // Tells the enclosing layout that sizeHint() has changed; without it the new width would
        // not be asked for.
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        QSize hint = ImportGridView::sizeHint();
        if (m_wholeWidth > 0)
            hint.setWidth(m_wholeWidth);
        return hint;
    }

protected:
    void startDrag(Qt::DropActions actions) override
    {
        // The flag stands for as long as the base call runs the drag, so a drop handled inside it
        // can read it in cxGridSourceDragDrop(). The guard clears it however the drag ends.
        m_dragging = true;
        auto done = qScopeGuard([this] { m_dragging = false; });
        ImportGridView::startDrag(actions);
    }

private:
    bool &m_dragging;
    int m_wholeWidth = 0;
};

// A side grid is at least as wide as its shown columns up to a limit that leaves the loaded rows
// room at the window's minimum size, so that its names are read whole. Gives the width of all its
// columns.
int fitWidth(QTableView *grid, int limit)
{
    // The columns are sized first because their widths are summed below. The sum also takes in the
    // row header, both frame edges and room for a vertical scroll bar, and leaves out hidden
    // columns. A sum of 240 with a limit of 160 sets the minimum to 160 and returns 240.
    grid->resizeColumnsToContents();
    int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth()
                + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (!grid->isColumnHidden(column))
            width += grid->columnWidth(column);
    }
    grid->setMinimumWidth(qMin(width, limit));
    return width;
}

// The view row of a physical row, for writes through the view while rows keep their places.
QHash<int, int> viewRowsOf(const MemTable &table)
{
    // Texts are read by physical row but setCell() takes a view row, hence this map. It holds only
    // while no sorting, filtering or inserting moves rows, and it must be built with filters off:
    // a lookup with value() answers 0 for a row that is not in it, which is the first view row.
    QHash<int, int> views;
    views.reserve(table.recordCount());
    for (int view = 0; view < table.recordCount(); ++view)
        views.insert(table.physicalRow(view), view);
    return views;
}

void defineMappingList(MemTable &list)
{
    list.clear();
    // The automatic number records the order in which target fields were appended, and the index
    // below presents them in that order.
    list.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    list.addField(kTargetField, FieldType::String, 100);
    list.addField(kMappedField, FieldType::String, 100);
    list.addField(kDefaultValue, FieldType::String, 100);
    list.createDataSet();
    list.setIndexFieldNames(QStringLiteral("Seq"));
}

} // namespace

MasterDetailWindow::MasterDetailWindow(ImportHost &host, ImportWindowSettings settings, QWidget *parent)
    : TfmImportWindow(host, std::move(settings), parent)
{
    cdsTarget2.setName(QStringLiteral("cdsTarget2"));
    cdsDocNo.setName(QStringLiteral("cdsDocNo"));
}

MasterDetailWindow::~MasterDetailWindow()
{
    // The rows let go of the document list while the grids that show them are still whole.
    unlinkRows();
    // The grids go before the lists they show (the skeleton deletes its own grids later).
    delete cxSplitterBottom;
    // The models are children of the window, which would delete them only after its member tables
    // are gone. Deleting them here keeps them from outliving the lists they read.
    delete m_detailModel;
    delete m_docModel;
}

QStringList MasterDetailWindow::targetFieldNames()
{
    // The detail data set is picked up here because afterCreate() reads its fields, so this must
    // have run before it.
    const QStringList names = TfmImportWindow::targetFieldNames();
    lDocDetail = &BizObject->DataSets().Find(detailDataSetName());
    return names;
}

void MasterDetailWindow::afterCreate()
{
    // The order counts: the mapping rows must exist before SetDefaultValue() resets them, and the
    // fields of cdsDocNo must be defined before buildBottomPanel() looks up their positions for
    // the delegates.
    defineMappingList(cdsTarget2);
    KxFields &fields = lDocDetail->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString name = fields.Items(i).FieldName();
        if (IsDetailExclude(name))
            continue;
        cdsTarget2.append();
        cdsTarget2.setAsString(kTargetField, name);
        cdsTarget2.post();
    }
    SetDefaultValue();
    MasterDetailDocuments::defineList(cdsDocNo);
    buildBottomPanel();
    // The record count belongs to rows; here the record range counts documents.
    lbCount->hide();
}

void MasterDetailWindow::buildBottomPanel()
{
    // Lays three panes side by side: the documents, the existing Panel2 and the detail mapping
    // list with its navigator.
    auto *panel2 = findChild<QWidget *>(QStringLiteral("Panel2"));
    cxSplitterBottom = new QSplitter(Qt::Horizontal);
    cxSplitterBottom->setObjectName(QStringLiteral("cxSplitterBottom"));
    cxSplitterBottom->setChildrenCollapsible(false);

    cxGridDocNo = new ImportGridView(MappingDrop::Grid::Data);
    cxGridDocNo->setObjectName(QStringLiteral("cxGridDocNo"));
    // Using the model of the loaded rows gives documents the same colours: an unticked one is red,
    // and one that is unticked with Status "Ok" is green.
    m_docModel = new LoadedRowsModel(&cdsDocNo, this);
    m_docModel->setEditable(true);
    // Only the action of a document is the user's to change.
    m_docModel->setReadOnlyFields({QStringLiteral("CHECKED"), QStringLiteral("SEQ"), QStringLiteral("STATUS"), QStringLiteral("CODE")});
    cxGridDocNo->setModel(m_docModel);
    cxGridDocNo->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridDocNo->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridDocNo->setItemDelegateForColumn(cdsDocNo.fieldIndex(kChecked), new CheckBoxDelegate(cxGridDocNo));
    cxGridDocNo->setItemDelegateForColumn(cdsDocNo.fieldIndex(QStringLiteral("Action")), new ActionDelegate(cxGridDocNo));
    cxGridDocNo->verticalHeader()->setDefaultSectionSize(cxGridDocNo->verticalHeader()->minimumSectionSize());
    cxGridDocNo->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected after setModel(), so the view has handled a reset itself before the columns are
    // hidden and sized again.
    connect(m_docModel, &QAbstractItemModel::modelReset, this, &MasterDetailWindow::configureDocGrid);
    // setModel() creates the selection model, so this connection has to follow it. Moving in the
    // grid moves the table's current record with it, from view row 0 to record 1 and so on.
    connect(cxGridDocNo->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsDocNo.active())
            cdsDocNo.setRecNo(index.row() + 1);
    });
    cxSplitterBottom->addWidget(cxGridDocNo);

    PopupMenuDocNo = new QMenu(cxGridDocNo);
    PopupMenuDocNo->setObjectName(QStringLiteral("PopupMenuDocNo"));
    // A QActionGroup is exclusive by default, so checking one of the three filter items unchecks
    // the others.
    auto *group = new QActionGroup(PopupMenuDocNo);
    const auto add = [this, group](const QString &name, const QString &text, void (MasterDetailWindow::*handler)()) {
        QAction *action = PopupMenuDocNo->addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] { runAction([this, handler] { (this->*handler)(); }); });
        return action;
    };
    OkOnly = add(QStringLiteral("OkOnly"), QStringLiteral("&A. Ok Only..."), &MasterDetailWindow::OkOnlyClick);
    FailOnly = add(QStringLiteral("FailOnly"), QStringLiteral("&B. Show Fail Only..."), &MasterDetailWindow::FailOnlyClick);
    ShowAll = add(QStringLiteral("ShowAll"), QStringLiteral("&C. Show All.."), &MasterDetailWindow::ShowAllClick);
    ShowAll->setChecked(true);
    connect(cxGridDocNo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuDocNo->popup(cxGridDocNo->viewport()->mapToGlobal(at)); });

    // addWidget() takes Panel2 away from its former parent and puts it between the two new grids.
    if (panel2)
        cxSplitterBottom->addWidget(panel2);

    cxGridTarget2 = new DetailMapGrid(m_detailDrag);
    cxGridTarget2->setObjectName(QStringLiteral("cxGridTarget2"));
    m_detailModel = new MemTableModel(&cdsTarget2, this);
    m_detailModel->setEditable(true);
    m_detailModel->setReadOnlyFields({QStringLiteral("TARGETFIELD"), QStringLiteral("MAPPEDFIELD"), QStringLiteral("SEQ")});
    cxGridTarget2->setModel(m_detailModel);
    cxGridTarget2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridTarget2->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridTarget2->verticalHeader()->setDefaultSectionSize(cxGridTarget2->verticalHeader()->minimumSectionSize());
    connect(m_detailModel, &QAbstractItemModel::modelReset, this, &MasterDetailWindow::configureDetailGrid);
    connect(cxGridTarget2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && cdsTarget2.active())
            cdsTarget2.setRecNo(index.row() + 1);
    });
    connect(cxGridTarget2, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid, int row) { cxGridTarget2DragDrop(row); });
    connect(cxGridTarget2, &ImportGridView::deleteRowRequested, this, [this](int row) {
        runAction([this, row] { deleteRow(cdsTarget2, row); });
    });
    cxSplitterBottom->addWidget(withNavigator(cxGridTarget2, cdsTarget2, QStringLiteral("cxGridTarget2Navigator")));
    // Spare width goes to the documents and the middle pane as 1 to 3, so 400 spare pixels split
    // into 100 and 300. The detail mapping list takes no share and relies on the width it asks for
    // in sizeHint().
    cxSplitterBottom->setStretchFactor(0, 1);
    cxSplitterBottom->setStretchFactor(1, 3);
    cxSplitterBottom->setStretchFactor(2, 0);
    cxSplitterGrids->insertWidget(1, cxSplitterBottom);
    cxSplitterGrids->setStretchFactor(1, 1);
    // Both models were attached before their reset signals were connected, so the first layout is
    // asked for by hand.
    configureDetailGrid();
    configureDocGrid();
}

void MasterDetailWindow::configureDetailGrid()
{
    // While the views are held nothing is measured; catchUpViews() does this work afterwards.
    if (viewsHeld())
        return;
    const int seq = cdsTarget2.fieldIndex(QStringLiteral("Seq"));
    for (int column = 0; column < cdsTarget2.fieldCount(); ++column)
        cxGridTarget2->setColumnHidden(column, column == seq);
    // The cast holds because buildBottomPanel() creates this grid as a DetailMapGrid. The list may
    // shrink to 160 pixels or its full width, whichever is less, but asks for the full width.
    static_cast<DetailMapGrid *>(cxGridTarget2)->setWholeWidth(fitWidth(cxGridTarget2, 160));
    cxSplitterBottom->refresh();
}

void MasterDetailWindow::configureDocGrid()
{
    if (!cxGridDocNo || viewsHeld())
        return;
    // The choice between import and replace is only offered while auto replace is on. The column
    // is looked up by name and set again at each call, so a changed option shows at the next one.
    cxGridDocNo->setColumnHidden(cdsDocNo.fieldIndex(QStringLiteral("Action")), !autoReplace());
    fitWidth(cxGridDocNo, 180);
    cxSplitterBottom->refresh();
}

void MasterDetailWindow::catchUpViews()
{
    TfmImportWindow::catchUpViews();
    configureDetailGrid();
    configureDocGrid();
}

void MasterDetailWindow::SetDefaultValue()
{
    // The base class resets the master list; the detail list follows only once afterCreate() has
    // made it.
    TfmImportWindow::SetDefaultValue();
    if (!cdsTarget2.active())
        return;
    resetMappings(cdsTarget2);
}

void MasterDetailWindow::ClearData()
{
    // The rows are unlinked before the list they are linked to is emptied. The codes found as
    // existing go as well, since they belong to the rows being cleared and would otherwise mark
    // documents of the next file for replacement.
    unlinkRows();
    if (cdsDocNo.active())
        cdsDocNo.emptyDataSet();
    m_existing.clear();
    TfmImportWindow::ClearData();
}

QList<TfmImportWindow::TemplateList> MasterDetailWindow::templateLists()
{
    // A BizType ABC gives ABC-cdsMaster.xml and ABC-cdsDetail.xml.
    return {{&cdsTarget, lBizType + QStringLiteral("-cdsMaster.xml")}, {&cdsTarget2, lBizType + QStringLiteral("-cdsDetail.xml")}};
}

void MasterDetailWindow::autoMap()
{
    // Both mapping lists are matched against the same source list, and only the suffix passed
    // along tells the two calls apart.
    host.services().AutoMapField(cdsSource, cdsTarget, masterSuffix());
    host.services().AutoMapField(cdsSource, cdsTarget2, detailSuffix());
    cdsTarget2.first();
    configureDocGrid();
}

void MasterDetailWindow::cxGridTarget2DragDrop(int targetRow)
{
    const QModelIndex focused = cxGridSource->currentIndex();
    QString taken;
    // A name is taken when the first source column has the focus or no cell has it. With no
    // focused cell the current record is used, so record 3 is view row 2, and qMax keeps record 0
    // from becoming -1. With the focus on another column the name stays empty, and the drop then
    // blanks the MappedField.
    if (cdsSource.active() && cdsSource.recordCount() > 0 && (!focused.isValid() || focused.column() == 0))
        taken = cdsSource.cellText(focused.isValid() ? focused.row() : qMax(0, cdsSource.recNo() - 1), 0);
    MappingDrop::dropOnTarget(cdsTarget2, taken, targetRow);
}

void MasterDetailWindow::cxGridSourceDragDrop()
{
    // Both mapping lists report themselves as Grid::Target, so only this flag tells which of them
    // the dragged row came from.
    if (m_detailDrag)
        MappingDrop::dropOnSource(cdsTarget2);
    else
        TfmImportWindow::cxGridSourceDragDrop();
}

// --- verification ----------------------------------------------------------------------------

void MasterDetailWindow::unlinkRows()
{
    if (cdsData.active())
        cdsData.clearMasterLink();
}

void MasterDetailWindow::linkRows()
{
    // Without documents or without the code column the rows stay unlinked, so this can be called
    // at the end of any verification or posting.
    if (cdsData.active() && cdsDocNo.recordCount() > 0 && cdsData.fieldIndex(m_codeColumn) >= 0)
        cdsData.setMasterLink(&cdsDocNo, QStringLiteral("Code"), m_codeColumn);
}

void MasterDetailWindow::cxBtnVerifyClick()
{
    runBusy([this] {
        if (!Preverify())
            return;
        // Both columns are read from the mappings once per verification and kept: linkRows(),
        // fillDocuments() and the posting go on using the code column found here.
        m_codeColumn = host.services().GetMapField(cdsTarget, QStringLiteral("Code"));
        m_itemColumn = host.services().GetMapField(cdsTarget2, QStringLiteral("ItemCode"));
        unlinkRows();
        cdsDocNo.emptyDataSet();
        m_existing.clear();
        // Sorting by code makes the rows of one document stand together in the grid; their
        // physical numbers do not change.
        if (cdsData.active() && cdsData.fieldIndex(m_codeColumn) >= 0)
            cdsData.setIndexFieldNames(m_codeColumn);
        // The items are asked for in sets too, beside the codes the row walk announces itself.
        const int itemField = cdsData.active() && !m_itemColumn.isEmpty() ? cdsData.fieldIndex(m_itemColumn) : -1;
        // An unmapped ItemCode leaves -1 and skips the advance lookup, just as verifyRow() skips
        // the item check.
        if (itemField >= 0) {
            QStringList items;
            for (int row : ViewRows::all(cdsData)) {
                const QString item = cdsData.physicalText(row, itemField);
                if (!item.trimmed().isEmpty())
                    items << item;
            }
            host.services().PrefetchRecords(QStringLiteral("ST_Item"), QStringLiteral("Code"), items);
        }
        // This runs when the row walk ends, by an error too, so the documents always match the
        // rows as the walk left them. It has to wait for the walk, which sets the ticks and fills
        // m_existing, and fillDocuments() must precede linkRows(), which does nothing on an empty
        // list.
        auto finish = qScopeGuard([this] {
            host.services().EndPrefetch();
            fillDocuments();
            linkRows();
            lMax = cdsDocNo.recordCount();
            cxBtnPost->setEnabled(lMax > 0);
            // A progress bar whose range is 0 to 0 shows a busy animation instead of progress, so
            // the maximum is at least 1.
            cxPB->setMaximum(qMax(1, lMax));
            frSEFT->setToValue(lMax);
            cdsDocNo.first();
            configureDocGrid();
        });
        TfmImportWindow::cxBtnVerifyClick();
    });
}

QList<TfmImportWindow::RowLookup> MasterDetailWindow::rowLookups() const
{
    // This names the same lookup that verifyRow() makes for the code.
    return {{duplicateTable(), QStringLiteral("Code"), kCode}};
}

void MasterDetailWindow::verifyRow(RowCheck &check)
{
    ImportServices &services = host.services();
    const QString code = mappedCell(kCode);
    // The two checks run in opposite senses: a code is reported when Kestrix already has it, an
    // item when Kestrix does not. Blank values are passed over by both.
    if (!code.trimmed().isEmpty() && services.VerifyRecord(duplicateTable(), QStringLiteral("Code"), QString(), code)) {
        check.messages << duplicateMessage() + CutValue(code);
        check.isDup = true;
        // Remembered for fillDocuments(), which gives such a code the Action "RR" when auto
        // replace is on.
        m_existing.insert(code);
    }
    if (m_itemColumn.isEmpty())
        return;
    const QString item = cdsData.fieldByName(m_itemColumn).asString();
    if (!item.trimmed().isEmpty() && !services.VerifyRecord(QStringLiteral("ST_Item"), QStringLiteral("Code"), QString(), item)) {
        check.messages << QStringLiteral("Invalid Item Code - ") + CutValue(item);
        check.isInvalidCode = true;
    }
}

void MasterDetailWindow::fillDocuments()
{
    const int column = cdsData.active() ? cdsData.fieldIndex(m_codeColumn) : -1;
    if (column < 0)
        return;
    const int checked = cdsData.fieldIndex(kChecked);
    const bool replace = autoReplace();
    int seq = 0;
    // The views are kept from following every single append.
    cdsDocNo.disableControls();
    for (const auto &document : MasterDetailDocuments::group(cdsData, column, ViewRows::all(cdsData))) {
        // One unticked row is enough to show the document as unticked: T, T, F gives "F". Posting
        // does not read this mark but looks at the rows again.
        const bool allTicked = std::all_of(document.rows.cbegin(), document.rows.cend(), [&](int row) {
            return cdsData.physicalText(row, checked) == QLatin1String("T");
        });
        // Seq counts from 1 in ascending order of code and is what the record range is compared
        // with. "RR" needs both auto replace and a code that the verification found.
        MasterDetailDocuments::appendDocument(cdsDocNo, ++seq, document.code, allTicked,
                                              replace && m_existing.contains(document.code));
    }
    cdsDocNo.enableControls();
}

// --- document list pop-up --------------------------------------------------------------------

void MasterDetailWindow::setDocFilter(const QString &text)
{
    // The text is set before the filter is switched on; an empty text switches it off. The move to
    // the first record follows because the current one may no longer be presented.
    cdsDocNo.setFilterText(text);
    cdsDocNo.setFiltered(!text.isEmpty());
    cdsDocNo.first();
}

void MasterDetailWindow::OkOnlyClick()
{
    // The quoted word must stay the same as the Status that postDocuments() writes; the same goes
    // for 'Fail' below.
    setDocFilter(QStringLiteral("Status = 'Ok' "));
}

void MasterDetailWindow::FailOnlyClick()
{
    setDocFilter(QStringLiteral("Status = 'Fail' "));
}

void MasterDetailWindow::ShowAllClick()
{
    setDocFilter(QString());
}

// --- posting ---------------------------------------------------------------------------------

QList<MasterDetailWindow::DetailRow> MasterDetailWindow::detailRows()
{
    // Resolves each mapped name to its column once, so that writing a line needs no search by
    // name. A mapped name that the loaded rows lack gets a negative column, which cellAt() turns
    // into an error when a value is wanted.
    QList<DetailRow> rows;
    const int target = cdsTarget2.fieldIndex(kTargetField);
    const int mapped = cdsTarget2.fieldIndex(kMappedField);
    const int preset = cdsTarget2.fieldIndex(kDefaultValue);
    for (int row = 0; row < cdsTarget2.recordCount(); ++row) {
        DetailRow d;
        d.target = cdsTarget2.cellText(row, target);
        d.mapped = cdsTarget2.cellText(row, mapped).trimmed();
        d.defaultValue = cdsTarget2.cellText(row, preset).trimmed();
        if (!d.mapped.isEmpty())
            d.column = cdsData.fieldIndex(d.mapped);
        rows << d;
    }
    return rows;
}

QString MasterDetailWindow::cellAt(int physicalRow, const DetailRow &row)
{
    // An unmapped row and a blank cell both give an empty text, which is what lets
    // writeDetailValue() fall back to the default.
    if (row.mapped.isEmpty())
        return {};
    if (row.column < 0)
        cdsData.fieldByName(row.mapped); // the missing column's own error
    return cdsData.physicalText(physicalRow, row.column).trimmed();
}

void MasterDetailWindow::writeDetailValue(KxField &field, const DetailRow &row, int physicalRow)
{
    // The cell wins over the default. When both are empty nothing is written, and the field keeps
    // what it already holds.
    const QString cell = cellAt(physicalRow, row);
    if (!cell.isEmpty())
        field.SetAsString(host.services().CheckRTF(static_cast<int>(field.DataType()), cell, row.target));
    else if (!row.defaultValue.isEmpty())
        writeValue(field, row.target, row.defaultValue);
}

void MasterDetailWindow::writeMaster(int physicalRow, bool replace)
{
    // All master values come from the one row passed in, the first of the document, so master
    // cells that differ in its other rows are not read.
    for (const MappingRow &row : mappingRows()) {
        // A replaced record keeps its code: it is what found it.
        if (replace && row.target.compare(kCode, Qt::CaseInsensitive) == 0)
            continue;
        const QString mapped = row.mapped.trimmed();
        if (mapped.isEmpty() && row.defaultValue.trimmed().isEmpty())
            continue;
        KxField &field = lMainDataset->FindField(row.target);
        if (!mapped.isEmpty()) {
            if (row.column < 0)
                cdsData.fieldByName(mapped); // the missing column's own error
            const QString cell = cdsData.physicalText(physicalRow, row.column).trimmed();
            if (!cell.isEmpty()) {
                field.SetAsString(host.services().CheckRTF(static_cast<int>(field.DataType()), cell, row.target));
                continue;
            }
        }
        // Reached when there is no mapped column or its cell is blank. A mapped column with a
        // blank cell comes here even if the default is empty too, whereas writeDetailValue() would
        // write nothing.
        writeValue(field, row.target, row.defaultValue.trimmed());
    }
}

void MasterDetailWindow::postRows()
{
    // The base class supplies the stop test, which postDocuments() asks before each document.
    runOwnPostStep([this](const std::function<bool(int, int)> &stop) { postDocuments(stop); });
}

void MasterDetailWindow::postDocuments(const std::function<bool(int, int)> &stop)
{
    // Looked up first, so that a missing code column raises its error before any filter or link
    // has been changed.
    const int codeColumn = cdsData.fieldByName(m_codeColumn).index();
    // The record range counts documents and takes the place of the list's own filter.
    if (frSEFT->limited())
        setDocFilter(QStringLiteral("Seq >= %1 AND Seq <= %2").arg(frSEFT->fromValue()).arg(frSEFT->toValue()));
    // The choice is fixed here as physical rows, before the filter is taken off. A range of 2 to 3
    // leaves the documents with Seq 2 and 3; without a range, a filter chosen in the pop-up
    // decides what is posted.
    const QList<int> documents = ViewRows::presented(cdsDocNo);
    // A document's rows as the row grid's own filter presents them, wherever they stand.
    unlinkRows();
    // Gathered after the link is removed, so that rows of all documents are seen, and before the
    // row filter is switched off, so that rows it hides stay out of the posting.
    QHash<QString, QList<int>> rowsOf;
    for (int row : ViewRows::presented(cdsData))
        rowsOf[cdsData.physicalText(row, codeColumn)] << row;
    const bool rowsFiltered = cdsData.filtered();
    cdsData.disableControls();
    cdsData.setFiltered(false);
    cdsDocNo.disableControls();
    cdsDocNo.setFiltered(false);
    // Both filters are off by now, so every row has a view row, and writing Status or Checked
    // cannot make one drop out and shift the others. The maps therefore hold for the whole run.
    const QHash<int, int> rowViews = viewRowsOf(cdsData);
    const QHash<int, int> docViews = viewRowsOf(cdsDocNo);
    // Restores the grids on every way out. The row filter returns as it was, while the document
    // list ends unfiltered with its menu item set to match, so that all results can be seen.
    auto finish = qScopeGuard([this, rowsFiltered] {
        cxPB->hide();
        cdsData.setFiltered(rowsFiltered);
        cdsData.enableControls();
        cdsDocNo.setFilterText(QString());
        cdsDocNo.enableControls();
        ShowAll->setChecked(true);
        linkRows();
        cdsDocNo.first();
    });

    BizObject = ComServer->BizObjects().Find(lBizType);
    lMainDataset = &BizObject->DataSets().Find(hostDataSetName());
    lDocDetail = &BizObject->DataSets().Find(detailDataSetName());
    cxPB->setMaximum(qMax(1, static_cast<int>(documents.size())));
    cxPB->setValue(0);
    cxPB->show();

    const int checked = cdsData.fieldIndex(kChecked);
    const int status = cdsData.fieldIndex(kStatus);
    const int docCode = cdsDocNo.fieldIndex(QStringLiteral("Code"));
    const int docAction = cdsDocNo.fieldIndex(QStringLiteral("Action"));
    const int docStatus = cdsDocNo.fieldIndex(kStatus);
    const auto log = [this](const QString &text) {
        if (host.AAuto())
            host.AddLog(text);
    };
    // The counts of the outcome are documents, not loaded rows.
    PostOutcome outcome;
    outcome.rows = documents.size();
    // A run that ends part-way unticks the rows of the documents it saved; they keep "Ok", and a
    // later run passes over them instead of posting them again or calling them failed.
    QList<int> landed;
    bool walked = false;
    const auto untickLanded = [&] {
        for (int row : std::as_const(landed))
            cdsData.setCell(rowViews.value(row), checked, QStringLiteral("F"));
    };
    // Guards run in reverse order of their declaration, so this one writes its ticks before the
    // guard above restores the filters, while the view rows in the map are still right.
    const auto afterError = qScopeGuard([&] {
        if (!walked)
            untickLanded();
    });
    for (int place = 0; place < documents.size(); ++place) {
        cxPB->setValue(place + 1);
        // place is also the number of documents already walked: a stop before the third records 2.
        if (stop(place, outcome.rows)) {
            outcome.stoppedAfter = place;
            break;
        }
        const int document = documents.at(place);
        const QString code = cdsDocNo.physicalText(document, docCode);
        QList<int> rows = rowsOf.value(code);
        // The rows came in the order of the view; sorting puts them in physical order, so the
        // first of them supplies the master values.
        std::sort(rows.begin(), rows.end());
        // One ticked row makes the document postable, and all its rows are then handed to
        // writeDetailLines(). A document whose rows are all filtered out counts as unticked, so
        // rows.first() below is not called on an empty list.
        const bool ticked = std::any_of(rows.cbegin(), rows.cend(), [&](int row) {
            return cdsData.physicalText(row, checked) == QLatin1String("T");
        });
        if (!ticked && cdsDocNo.physicalText(document, docStatus) == QLatin1String("Ok"))
            continue; // saved by an earlier run that ended part-way
        // An unticked document is marked "Fail" without raising outcome.failed, so it does not by
        // itself cause the saved ones to be unticked.
        if (!ticked) {
            cdsDocNo.setCell(docViews.value(document), docStatus, QStringLiteral("Fail"));
            log(QStringLiteral("Post %1 - Code : %2 - Fail").arg(lBizType, CutValue(code)));
            continue;
        }
        // Read from the list at this moment, because the user may have changed the action since
        // the verification.
        const bool replace = cdsDocNo.physicalText(document, docAction) == QLatin1String("RR");
        try {
            if (replace) {
                // The record is looked up by the trimmed code, although blanks around a code keep
                // documents apart in the list.
                BizObject->Params().Find(QStringLiteral("Code")).SetAsString(code.trimmed());
                BizObject->Open();
                BizObject->Edit();
            } else {
                BizObject->New();
            }
            writeMaster(rows.first(), replace);
            lMainDataset->Post();
            if (replace && replacesDetailLines()) {
                // The first line is deleted until none is left, so the count has to be asked again
                // each time. Where replacesDetailLines() is false, the existing lines are still
                // there when the new ones are written.
                while (lDocDetail->RecordCount() > 0) {
                    lDocDetail->First();
                    lDocDetail->Delete();
                }
            }
            writeDetailLines(rows);
            BizObject->Save();
            // Set only after Save() has returned, so "Ok" and the entry in landed stand for a
            // saved record.
            cdsDocNo.setCell(docViews.value(document), docStatus, QStringLiteral("Ok"));
            landed << rows;
            ++outcome.posted;
            log(QStringLiteral("Post %1 - Code : %2 - Ok").arg(lBizType, CutValue(code)));
        } catch (const AppError &error) {
            // Nothing of the document is kept: its record is closed unsaved, and the next follows.
            CanMove = false;
            ++outcome.failed;
            const QString message = CutValue(error.message(), 1000);
            cdsDocNo.setCell(docViews.value(document), docStatus, QStringLiteral("Fail"));
            // The document shows only "Fail"; the message itself goes to the Status of each of its
            // rows.
            for (int row : std::as_const(rows))
                cdsData.setCell(rowViews.value(row), status, message);
            log(QStringLiteral("Error Post : Message %1 - Code : %2 - %3").arg(lBizType, CutValue(code), message));
        }
        // Reached after a save and after a caught error alike, so the next document starts with
        // the business object closed.
        BizObject->Close();
    }
    // From here afterError has nothing to do. With five documents saved and none failed the ticks
    // stay; with a stop after two, or one failure among them, the rows of the saved ones become
    // "F" and a later run skips those documents.
    walked = true;
    if (outcome.stoppedAfter >= 0 || outcome.failed > 0)
        untickLanded();
    if (!host.AAuto())
        MessageLayer::show(this, outcome.closingMessage());
}
