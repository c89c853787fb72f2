/*
 * Lets the user browse, edit and delete mapping templates, with one tab per TemplateSetList and a
 * single working grid shared by them all. Button clicks and double clicks pick a list, bind the
 * working grid to it, call the list's own operation and then refresh the controls. m_workingList
 * remembers which list the grid is bound to, so during an edit the tabs may change while the grid
 * stays with the list where the edit began. Drags between the source grid and the working grid set
 * or clear the mapping of one row, and act only while that list is being edited.
 */
#include "DetailTemplatePanel.h"

#include "ImportGridView.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "TemplateSetList.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSeq = QStringLiteral("Seq");

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// A template's cell read as its mapping ("UOM = UOM1, RATE = RATE1") instead of its packet.
class TemplateFieldsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // Rows without a mapped column are left out: UOM mapped to UOM1 and RATE to nothing reads
        // "UOM = UOM1". Text that raises AppError while it is parsed is shown raw, so that
        // painting a cell does not throw.
        try {
            QStringList mapped;
            for (const TemplateRow &row : TemplateRowsOf(value.toString())) {
                if (!row.mapped.isEmpty())
                    mapped.append(row.target + QStringLiteral(" = ") + row.mapped);
            }
            return mapped.isEmpty() ? QStringLiteral("(no column mapped)") : mapped.join(QStringLiteral(", "));
        } catch (const AppError &) {
            return QStyledItemDelegate::displayText(value, locale);
        }
    }
};

} // namespace

DetailTemplatePanel::DetailTemplatePanel(const QList<Tab> &tabs, MemTable &sourceList, ImportGridView *sourceGrid, QWidget *parent)
    : QWidget(parent)
    , m_tabs(tabs)
    , m_source(sourceList)
    , m_sourceGrid(sourceGrid)
{
    setObjectName(QStringLiteral("DetailTemplatePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tabs span the whole panel, so that as many of them as possible show without scrolling;
    // below them the active tab's templates and the working grid share a splitter.
    cxTabDetail = new QTabBar(this);
    cxTabDetail->setObjectName(QStringLiteral("cxTabDetail"));
    cxTabDetail->setExpanding(false);
    cxTabDetail->setUsesScrollButtons(true);
    layout->addWidget(cxTabDetail);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("cxSplitterDetail"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    m_pages = new QStackedWidget(splitter);
    // The index i is the same in m_tabs, the tab bar, m_pages, m_tabGrids and m_workingModels. All
    // of them are filled in the order of m_tabs, and the rest of the class relies on that.
    for (int i = 0; i < m_tabs.size(); ++i) {
        const Tab &tab = m_tabs.at(i);
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(0);
        auto *grid = new ImportGridView(MappingDrop::Grid::Data, page);
        grid->setObjectName(tab.level);
        // The model points at the list's own table, so the lists handed in have to outlive the
        // panel's grids.
        auto *model = new MemTableModel(&tab.list->table(), grid);
        grid->setModel(model);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->minimumSectionSize());
        grid->horizontalHeader()->setStretchLastSection(true);
        // A field's position in the table serves as the grid's column number, here and for the
        // delegate below.
        grid->horizontalHeader()->setSectionResizeMode(tab.list->table().fieldIndex(kSeq), QHeaderView::ResizeToContents);
        grid->setItemDelegateForColumn(tab.list->table().fieldIndex(QStringLiteral("TemplateFields")), new TemplateFieldsDelegate(grid));
        grid->setWordWrap(false);
        pageLayout->addWidget(grid, 1);
        auto *remove = new QToolButton(page);
        remove->setObjectName(tab.level + QStringLiteral("Delete"));
        remove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        remove->setText(QStringLiteral("Delete"));
        remove->setToolTip(QStringLiteral("Delete record (Ctrl+Del)"));
        remove->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        remove->setAutoRaise(true);
        pageLayout->addWidget(remove, 0, Qt::AlignLeft);
        cxTabDetail->addTab(tab.caption);
        m_pages->addWidget(page);
        m_tabGrids.append(grid);

        // The tab number is captured by value, so a grid's signals act on its own list whichever
        // tab is active.
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, i](const QModelIndex &index) { showTemplate(i, index.row()); });
        connect(grid, &ImportGridView::deleteRowRequested, this, [this, i](int row) { deleteTemplate(i, row); });
        connect(remove, &QToolButton::clicked, this, [this, i, grid] {
            const QModelIndex current = grid->currentIndex();
            // Without a current row -1 is passed, which deleteTemplate turns away.
            deleteTemplate(i, current.isValid() ? current.row() : -1);
        });
        connect(tab.list, &TemplateSetList::editingChanged, this, &DetailTemplatePanel::updateControls);
    }
    auto *side = new QWidget(splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    cxlblType = new QLabel(side);
    cxlblType->setObjectName(QStringLiteral("cxlblType"));
    QFont bold = cxlblType->font();
    bold.setBold(true);
    cxlblType->setFont(bold);
    sideLayout->addWidget(cxlblType);
    // A working list is a mapping list: it takes source columns like the master list does. Its
    // rows dropped back onto the source grid are taken here, before the window sees them.
    cxGridWorking = new ImportGridView(MappingDrop::Grid::Target, side);
    cxGridWorking->setObjectName(QStringLiteral("cxGridWorking"));
    cxGridWorking->verticalHeader()->hide();
    cxGridWorking->verticalHeader()->setDefaultSectionSize(cxGridWorking->verticalHeader()->minimumSectionSize());
    cxGridWorking->horizontalHeader()->setStretchLastSection(true);
    sideLayout->addWidget(cxGridWorking, 1);
    for (const Tab &tab : m_tabs) {
        // These models belong to the panel and not to the grid, because the one working grid is
        // switched between them and each must survive while another is shown.
        auto *model = new MemTableModel(&tab.list->working(), this);
        model->setEditable(true);
        model->setReadOnlyFields({QStringLiteral("TargetField")});
        // A reset can rebuild the columns, so Seq is hidden again afterwards. Resets of a model
        // that is not on show are passed over, since the grid's columns then belong to another
        // list.
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            if (cxGridWorking->model() == model)
                hideWorkingSeq();
        });
        m_workingModels.append(model);
    }
    auto *buttons = new QHBoxLayout;
    cxBtnNew = button(side, QStringLiteral("cxBtnNew"), QStringLiteral("&New..."));
    cxbtnEdit = button(side, QStringLiteral("cxbtnEdit"), QStringLiteral("&Edit..."));
    cxbtnSave = button(side, QStringLiteral("cxbtnSave"), QStringLiteral("&Save..."));
    cxBtnCancel = button(side, QStringLiteral("cxBtnCancel"), QStringLiteral("&Cancel..."));
    for (QPushButton *b : {cxBtnNew, cxbtnEdit, cxbtnSave, cxBtnCancel})
        buttons->addWidget(b);
    sideLayout->addLayout(buttons);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    // Clicks go through runAction, which hands errors to the message layer. Code that calls the
    // cx...Click methods directly gets any exception itself.
    connect(cxBtnNew, &QPushButton::clicked, this, [this] { runAction([this] { cxBtnNewClick(); }); });
    connect(cxbtnEdit, &QPushButton::clicked, this, [this] { runAction([this] { cxbtnEditClick(); }); });
    connect(cxbtnSave, &QPushButton::clicked, this, [this] { runAction([this] { cxbtnSaveClick(); }); });
    connect(cxBtnCancel, &QPushButton::clicked, this, [this] { runAction([this] { cxBtnCancelClick(); }); });
    // Outside an edit the working grid follows the tabs: each list keeps the template it showed.
    connect(cxTabDetail, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        if (!workingList().editing())
            bindWorking(activeList());
        updateControls();
    });
    // Only rows dragged from the source grid map a column here; a drop of any other origin is
    // ignored.
    connect(cxGridWorking, &ImportGridView::rowsDropped, this, [this](MappingDrop::Grid origin, int row) {
        if (origin == MappingDrop::Grid::Source)
            runAction([this, row] { dropOnWorking(row); });
    });
    // Qt delivers the drag and drop events of a scroll area to its viewport, so the filter has to
    // sit there and not on the grid.
    if (m_sourceGrid)
        m_sourceGrid->viewport()->installEventFilter(this);

    // The tab bar already made its first tab current while the tabs were being added, before
    // currentChanged was connected, so the first list is bound by hand.
    if (!m_tabs.isEmpty())
        bindWorking(*m_tabs.first().list);
    updateControls();
}

bool DetailTemplatePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_sourceGrid || watched != m_sourceGrid->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Returning false leaves a drag from elsewhere to the source grid's usual handling;
        // returning true below ends the event here. The cast also holds for DragEnter, whose event
        // class derives from QDragMoveEvent.
        if (drag->source() != cxGridWorking)
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->source() != cxGridWorking)
            return false;
        drop->acceptProposedAction();
        runAction([this] { dropOnSource(); });
        return true;
    }
    default:
        return false;
    }
}

void DetailTemplatePanel::runAction(const std::function<void()> &action)
{
    MessageLayer::runAction(this, action);
}

void DetailTemplatePanel::setTemplatesEnabled(bool on)
{
    m_enabled = on;
    updateControls();
}

int DetailTemplatePanel::activeTab() const
{
    return cxTabDetail->currentIndex();
}

void DetailTemplatePanel::setActiveTab(int index)
{
    cxTabDetail->setCurrentIndex(index);
}

TemplateSetList &DetailTemplatePanel::activeList() const
{
    // A tab bar without a current tab reports -1, which is read as the first tab; the panel must
    // therefore have at least one tab when this is called.
    return *m_tabs.at(qMax(0, activeTab())).list;
}

TemplateSetList &DetailTemplatePanel::workingList() const
{
    return m_workingList ? *m_workingList : activeList();
}

ImportGridView *DetailTemplatePanel::tabGrid(int index) const
{
    // An index out of range gives a null pointer.
    return m_tabGrids.value(index);
}

void DetailTemplatePanel::bindWorking(TemplateSetList &list)
{
    // Binding the same list again changes nothing, which keeps the current row and avoids
    // connecting the selection model a second time.
    if (m_workingList == &list)
        return;
    const int index = [&] {
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs.at(i).list == &list)
                return i;
        }
        return -1;
    }();
    if (index < 0)
        return;
    m_workingList = &list;
    // setModel creates a new selection model and leaves the old one alive. The old one is
    // therefore fetched before the switch and deleted after it, which also drops its connection to
    // the lambda below.
    QItemSelectionModel *previous = cxGridWorking->selectionModel();
    cxGridWorking->setModel(m_workingModels.at(index));
    delete previous;
    hideWorkingSeq();
    // Keeps the working list's current record on the focused row. Records count from 1 and rows
    // from 0, so row 0 is record 1.
    connect(cxGridWorking->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && m_workingList && m_workingList->working().active())
            m_workingList->working().setRecNo(current.row() + 1);
    });
}

void DetailTemplatePanel::hideWorkingSeq()
{
    // A negative index means that the list has no Seq field at the moment, and then there is
    // nothing to hide.
    const int seq = m_workingList ? m_workingList->working().fieldIndex(kSeq) : -1;
    if (seq >= 0)
        cxGridWorking->setColumnHidden(seq, true);
}

// Gives the Seq of the tab's focused template, or of its first row when none is focused, and -1
// for an empty table. Callers must test for a negative result, as 0 is a real Seq: that of the
// blank template.
int DetailTemplatePanel::currentSeq(int tab) const
{
    const MemTable &table = m_tabs.at(tab).list->table();
    const QModelIndex current = m_tabGrids.at(tab)->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    if (row < 0 || row >= table.recordCount())
        return -1;
    return table.cell(row, table.fieldIndex(kSeq)).toInt();
}

// Sets every control from two facts, m_enabled and whether the bound list is being edited. New and
// Edit need the first without the second; Save and Cancel depend on the edit alone, so an edit
// already begun can still be ended after the templates are disabled. Call it after whatever may
// change either fact.
void DetailTemplatePanel::updateControls()
{
    const bool editing = m_workingList && m_workingList->editing();
    cxBtnNew->setEnabled(m_enabled && !editing);
    cxbtnEdit->setEnabled(m_enabled && !editing);
    cxbtnSave->setEnabled(editing);
    cxBtnCancel->setEnabled(editing);
    cxGridWorking->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                 | QAbstractItemView::AnyKeyPressed
                                           : QAbstractItemView::NoEditTriggers);
    // The label names the tab a New or an Edit would act on, and during an edit the tab it began on.
    int captionTab = m_enabled ? activeTab() : -1;
    if (editing) {
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs.at(i).list == m_workingList)
                captionTab = i;
        }
    }
    // With templates disabled and no edit under way captionTab is -1, and the label is empty.
    cxlblType->setText(captionTab >= 0 && captionTab < m_tabs.size() ? m_tabs.at(captionTab).caption : QString());
}

void DetailTemplatePanel::cxBtnNewClick()
{
    TemplateSetList &list = activeList();
    // The grid is bound before the edit begins, because once the bound list is editing a change of
    // tab no longer rebinds it.
    bindWorking(list);
    list.beginNew(m_source);
    updateControls();
}

void DetailTemplatePanel::cxbtnEditClick()
{
    // The Seq is read from the active tab's grid first; with no template there, the edit is not
    // begun and the working grid keeps what it shows.
    const int seq = currentSeq(activeTab());
    if (seq < 0)
        return;
    TemplateSetList &list = activeList();
    bindWorking(list);
    list.beginEdit(seq);
    updateControls();
}

void DetailTemplatePanel::cxbtnSaveClick()
{
    // The list saved is the one the grid is bound to, which need not be the active tab's. If save
    // throws, the refresh below is skipped and the buttons stay as they were.
    workingList().save();
    updateControls();
}

void DetailTemplatePanel::cxBtnCancelClick()
{
    workingList().cancel();
    updateControls();
}

void DetailTemplatePanel::showTemplate(int tab, int row)
{
    // A double click during an edit is ignored, so the rows being edited are not replaced by
    // another template.
    if (tab < 0 || tab >= m_tabs.size() || workingList().editing())
        return;
    const MemTable &table = m_tabs.at(tab).list->table();
    if (row < 0 || row >= table.recordCount())
        return;
    TemplateSetList &list = *m_tabs.at(tab).list;
    bindWorking(list);
    list.show(table.cell(row, table.fieldIndex(kSeq)).toInt());
    updateControls();
}

void DetailTemplatePanel::deleteTemplate(int tab, int row)
{
    if (tab < 0 || tab >= m_tabs.size())
        return;
    const MemTable &table = m_tabs.at(tab).list->table();
    if (row < 0 || row >= table.recordCount())
        return;
    // The row is turned into its Seq at once, and the list removes by that number, not by the
    // position in the grid. The blank template, Seq 0, is refused before the user is asked to
    // confirm.
    const int seq = table.cell(row, table.fieldIndex(kSeq)).toInt();
    if (seq == 0) {
        MessageLayer::warning(this, QStringLiteral("This record is Undeleteable."));
        return;
    }
    if (MessageLayer::question(this, QStringLiteral("Delete record?")) != QMessageBox::Yes)
        return;
    m_tabs.at(tab).list->remove(seq);
    updateControls();
}

void DetailTemplatePanel::dropOnWorking(int row)
{
    MemTable &working = workingList().working();
    // A mapping needs an edit under way and a record on both sides; if either list is closed or
    // empty the drop does nothing.
    if (!workingList().editing() || !working.active() || working.recordCount() == 0 || !m_source.active() || m_source.recordCount() == 0)
        return;
    // Only the first column of the source grid can be dropped. A focus in another column cancels
    // the drop, while no focus at all falls back to the source list's current record.
    const QModelIndex focused = m_sourceGrid ? m_sourceGrid->currentIndex() : QModelIndex();
    if (focused.isValid() && focused.column() != 0)
        return;
    // Record numbers become rows by subtracting 1: record 3 is row 2, and qMax keeps record 0 at
    // row 0.
    const QString taken = m_source.cellText(focused.isValid() ? focused.row() : qMax(0, m_source.recNo() - 1), 0);
    // A drop outside the rows, given as a negative or too large row, maps the working list's
    // current record instead.
    if (row >= 0 && row < working.recordCount())
        working.setRecNo(row + 1);
    // The field is written between edit and post, so the change is stored as one finished record.
    working.edit();
    working.setAsString(QStringLiteral("MappedField"), taken);
    working.post();
}

void DetailTemplatePanel::dropOnSource()
{
    const QModelIndex focused = cxGridWorking->currentIndex();
    MemTable &working = workingList().working();
    if (!workingList().editing() || !focused.isValid() || !working.active())
        return;
    // unmapCurrent works on the current record, so the focused row is made current first. The
    // focused column's field name goes with it to tell the list which cell was dragged.
    working.setRecNo(focused.row() + 1);
    workingList().unmapCurrent(working.fieldDefs().at(focused.column()).name);
}
