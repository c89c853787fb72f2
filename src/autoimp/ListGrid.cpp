/*
 * Puts a filter row, a table, a count and an optional navigator bar into one widget. The source
 * model reaches the table through m_filter; the filter boxes set that proxy's conditions, and its
 * row signals refresh the count and the navigator. The boxes are separate widgets and not part of
 * the header, so placeRowWidgets has to line them up again whenever columns are resized, moved,
 * scrolled or hidden. Positions in the table are proxy rows, while currentSourceRow and
 * setCurrentSourceRow speak in rows of the source.
 */
#include "ListGrid.h"

#include "ColumnFilterModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

void ListGridView::postEditor()
{
    // indexWidget also finds the editor that a delegate has opened on the current cell. Without an
    // open editor the call does nothing.
    if (QWidget *editor = indexWidget(currentIndex())) {
        // The value must be committed first, since closing with NoHint does not write it to the
        // model.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ListGridView::cancelEditor()
{
    // Closes without commitData, so what was typed never reaches the model.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

ListGrid::ListGrid(QAbstractItemModel *source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
{
    m_filter = new ColumnFilterModel(this);
    // The proxy belongs to the grid but the source does not: it is merely pointed to and must stay
    // alive as long as the grid uses it.
    m_filter->setSourceModel(source);
    m_view = new ListGridView(this);
    m_view->setModel(m_filter);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->horizontalHeader()->setToolTip(tr("Right-click to choose the columns shown"));
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);

    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("FilterRow"));
    // The boxes are children of this strip, which is as wide as the table's viewport. A box whose
    // column is scrolled partly out of sight is cut off at its edge and does not cover the corner
    // button.
    m_filterClip = new QWidget(m_filterRow);
    m_customise = new QToolButton(m_filterRow);
    m_customise->setObjectName(QStringLiteral("btnCustomise"));
    m_customise->setText(QStringLiteral("\u2630"));
    m_customise->setAutoRaise(true);
    m_customise->setToolTip(tr("Choose the columns shown"));
    connect(m_customise, &QToolButton::clicked, this,
            [this] { customisationMenu()->popup(m_customise->mapToGlobal(QPoint(0, m_customise->height()))); });
    // A temporary box supplies the height, because the row has no boxes of its own yet.
    m_filterRow->setFixedHeight(QLineEdit().sizeHint().height());
    m_footer = new QWidget(this);
    m_footerClip = new QWidget(m_footer);
    m_count = new QLabel(m_footerClip);
    m_count->setObjectName(QStringLiteral("lbCount"));
    m_footer->setFixedHeight(m_count->sizeHint().height() + 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterRow);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    QHeaderView *header = m_view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &ListGrid::placeRowWidgets);
    connect(header, &QHeaderView::sectionMoved, this, &ListGrid::placeRowWidgets);
    connect(header, &QHeaderView::geometriesChanged, this, &ListGrid::placeRowWidgets);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ListGrid::placeRowWidgets);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &at) { customisationMenu()->popup(header->mapToGlobal(at)); });
    // Connected to the proxy and not to the source, so a change of a filter refreshes the count
    // and the buttons just as a change of the data does.
    const auto rowsChanged = [this] {
        updateCount();
        updateNavigator();
    };
    connect(m_filter, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    // The boxes are keyed by column number, so a change in the source's columns makes them stale
    // and they are built anew.
    connect(m_source, &QAbstractItemModel::modelReset, this, &ListGrid::rebuildFilterRow);
    connect(m_source, &QAbstractItemModel::columnsInserted, this, &ListGrid::rebuildFilterRow);
    connect(m_source, &QAbstractItemModel::columnsRemoved, this, &ListGrid::rebuildFilterRow);
    // The selection model exists since setModel above. Giving the view another model later would
    // replace it and lose this connection.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ListGrid::updateNavigator);
    // The viewport is watched too, as it can change size while the view does not, for instance
    // when a scroll bar appears.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    rebuildFilterRow();
    updateCount();
}

// Rebuilds the whole filter row, so filters already entered in other columns are lifted too. Best
// called while the grid is being set up.
void ListGrid::setTickColumn(int column)
{
    m_tickColumns.insert(column);
    rebuildFilterRow();
}

QLineEdit *ListGrid::filterBox(int column) const
{
    // An unknown column gives nullptr from the hash, and the cast gives nullptr for a tick column.
    return qobject_cast<QLineEdit *>(m_filterWidgets.value(column));
}

QCheckBox *ListGrid::tickFilter(int column) const
{
    return qobject_cast<QCheckBox *>(m_filterWidgets.value(column));
}

void ListGrid::rebuildFilterRow()
{
    // The hash is emptied before the widgets are deleted, so a call of placeRowWidgets in between
    // cannot meet a dead pointer.
    const QHash<int, QWidget *> old = m_filterWidgets;
    m_filterWidgets.clear();
    qDeleteAll(old);
    // The new boxes start empty, so conditions left in the proxy would hide rows with nothing on
    // screen to show why.
    m_filter->clearFilters();
    for (int column = 0; column < m_source->columnCount(); ++column) {
        if (m_tickColumns.contains(column)) {
            auto *tick = new QCheckBox(m_filterClip);
            tick->setTristate(true);
            // Half ticked stands for no filter. It is set before the connection is made, so the
            // starting state sets off no filtering.
            tick->setCheckState(Qt::PartiallyChecked);
            tick->setToolTip(tr("Rows shown: all (half ticked), ticked only or not ticked only"));
            tick->setObjectName(QStringLiteral("cbFilter%1").arg(column));
            connect(tick, &QCheckBox::stateChanged, this,
                    [this, column](int state) { m_filter->setCheckFilter(column, Qt::CheckState(state)); });
            m_filterWidgets.insert(column, tick);
        } else {
            auto *box = new QLineEdit(m_filterClip);
            box->setClearButtonEnabled(true);
            box->setToolTip(tr("Shows the rows whose %1 contains this text")
                                .arg(m_source->headerData(column, Qt::Horizontal).toString().trimmed()));
            box->setObjectName(QStringLiteral("edFilter%1").arg(column));
            connect(box, &QLineEdit::textChanged, this,
                    [this, column](const QString &text) { m_filter->setTextFilter(column, text); });
            m_filterWidgets.insert(column, box);
        }
    }
    // A reset of the model can bring hidden sections back, so the permanently hidden columns are
    // hidden again before the boxes are placed.
    for (int column : std::as_const(m_alwaysHidden))
        m_view->setColumnHidden(column, true);
    placeRowWidgets();
    updateCount();
}

// The filter boxes and the count follow the columns as they are resized, moved and scrolled.
void ListGrid::placeRowWidgets()
{
    const QHeaderView *header = m_view->horizontalHeader();
    // Shifts the strips past the frame and the row numbers. With a frame of 1 and row numbers 20
    // wide, left is 21, and a box at x 0 in the strip then stands right above a column at viewport
    // position 0.
    const int left = m_view->frameWidth() + (m_view->verticalHeader()->isHidden() ? 0 : m_view->verticalHeader()->width());
    const int width = m_view->viewport()->width();
    m_filterClip->setGeometry(left, 0, width, m_filterRow->height());
    // Without row numbers left is just the frame's width, so the button falls back to a square as
    // wide as the row is high.
    m_customise->setGeometry(0, 0, qMax(left, m_filterRow->height()), m_filterRow->height());
    m_footerClip->setGeometry(left, 0, width, m_footer->height());
    for (auto it = m_filterWidgets.cbegin(); it != m_filterWidgets.cend(); ++it) {
        QWidget *widget = it.value();
        if (header->isSectionHidden(it.key())) {
            widget->hide();
            continue;
        }
        const int x = header->sectionViewportPosition(it.key());
        const int size = header->sectionSize(it.key());
        if (qobject_cast<QCheckBox *>(widget)) {
            // The tick is centred: in a column 60 wide, a tick 20 wide starts 20 to the right of
            // the column's edge.
            const int w = qMin(size, widget->sizeHint().width());
            widget->setGeometry(x + (size - w) / 2, 0, w, m_filterRow->height());
        } else {
            widget->setGeometry(x, 0, size, m_filterRow->height());
        }
        widget->show();
    }
    // Searches in visual order, as the user may have dragged another column to the front. With all
    // columns hidden first stays -1 and the count goes to the left edge.
    int first = -1;
    for (int visual = 0; visual < header->count() && first < 0; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            first = logical;
    }
    const int x = first < 0 ? 0 : header->sectionViewportPosition(first);
    m_count->setGeometry(x + 3, 3, qMax(m_count->sizeHint().width(), 40), m_count->sizeHint().height());
}

void ListGrid::updateCount()
{
    m_count->setText(tr("Count = %1").arg(m_filter->rowCount()));
    // The label is resized with its text, so that going from 9 rows to 100 does not cut off the
    // number.
    m_count->resize(m_count->sizeHint());
}

void ListGrid::setColumnAlwaysHidden(int column)
{
    m_alwaysHidden.insert(column);
    m_view->setColumnHidden(column, true);
    placeRowWidgets();
}

void ListGrid::setColumnShown(int column, bool shown)
{
    // Keeps the always hidden columns out of reach, whoever calls this.
    if (m_alwaysHidden.contains(column))
        return;
    m_view->setColumnHidden(column, !shown);
    placeRowWidgets();
}

// Builds a fresh menu from the present state of the columns at each call. It deletes itself when
// it closes, so callers should pop it up and not keep the pointer.
QMenu *ListGrid::customisationMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ColumnCustomisation"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int column = 0; column < m_source->columnCount(); ++column) {
        if (m_alwaysHidden.contains(column))
            continue;
        QString caption = m_source->headerData(column, Qt::Horizontal).toString().trimmed();
        if (caption.isEmpty())
            caption = tr("(tick)");
        QAction *action = menu->addAction(caption);
        action->setCheckable(true);
        // Set before the connection below, so that showing the present state does not itself
        // switch a column.
        action->setChecked(!m_view->isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool on) { setColumnShown(column, on); });
    }
    return menu;
}

int ListGrid::currentSourceRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // The table's row differs from the source's as soon as a filter hides rows; -1 means that no
    // cell is current.
    return current.isValid() ? m_filter->mapToSource(current).row() : -1;
}

void ListGrid::setCurrentSourceRow(int row, int column)
{
    const QModelIndex current = m_view->currentIndex();
    if (column < 0)
        column = current.isValid() ? current.column() : 0;
    // A row that the filters hide, or one outside the source, maps to an invalid index, and the
    // current cell then stays where it is.
    const QModelIndex index = m_filter->mapFromSource(m_source->index(row, column));
    if (index.isValid())
        m_view->setCurrentIndex(index);
}

void ListGrid::fitColumns()
{
    m_view->resizeColumnsToContents();
    placeRowWidgets();
}

void ListGrid::addNavigator(std::function<void()> append, std::function<void()> remove)
{
    m_append = std::move(append);
    m_remove = std::move(remove);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Navigator"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(2);
    // QT_TR_NOOP only marks the hints for translation; tr() below translates them when the button
    // is made. The captions hold symbols beyond Latin-1 and are therefore read as UTF-8.
    const struct
    {
        Navigate which;
        const char *name;
        const char *text;
        const char *hint;
    } buttons[] = {
        {First, "navFirst", "|\u25C0", QT_TR_NOOP("First record")},  {Prior, "navPrior", "\u25C0", QT_TR_NOOP("Prior record")},
        {Next, "navNext", "\u25B6", QT_TR_NOOP("Next record")},      {Last, "navLast", "\u25B6|", QT_TR_NOOP("Last record")},
        {Append, "navAppend", "+", QT_TR_NOOP("Append record")},     {Delete, "navDelete", "\u2212", QT_TR_NOOP("Delete record")},
        {Edit, "navEdit", "\u270E", QT_TR_NOOP("Edit record")},      {Post, "navPost", "\u2713", QT_TR_NOOP("Post edit")},
        {Cancel, "navCancel", "\u2717", QT_TR_NOOP("Cancel edit")},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.text));
        button->setToolTip(tr(b.hint));
        button->setAutoRaise(true);
        button->setMinimumWidth(28);
        // The value is copied into the lambda, because the array is gone when the button is
        // clicked.
        connect(button, &QToolButton::clicked, this, [this, which = b.which] { navigate(which); });
        row->addWidget(button);
        m_navButtons.insert(b.which, button);
    }
    row->addStretch();
    // The cast relies on the constructor having made this widget's layout a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
    updateNavigator();
}

void ListGrid::navigate(Navigate which)
{
    const int rows = m_filter->rowCount();
    const QModelIndex current = m_view->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // Keeps the target inside the list: with 10 rows, Next on row 9 asks for 10 and stays on 9. An
    // empty list is left alone.
    const auto moveTo = [&](int row) {
        if (rows > 0)
            m_view->setCurrentIndex(m_filter->index(qBound(0, row, rows - 1), column));
    };
    switch (which) {
    case First: moveTo(0); break;
    case Prior: moveTo(current.isValid() ? current.row() - 1 : 0); break;
    case Next: moveTo(current.isValid() ? current.row() + 1 : 0); break;
    case Last: moveTo(rows - 1); break;
    case Append:
        if (m_append)
            m_append();
        break;
    case Delete:
        if (current.isValid() && m_remove)
            m_remove();
        break;
    case Edit:
        if (current.isValid()) {
            // If the current cell cannot be edited, the first visible cell in the same row that
            // can is taken instead. With column 0 read-only, column 1 hidden and column 2
            // editable, the editor opens in column 2.
            QModelIndex target = current;
            for (int c = 0; !(target.flags() & Qt::ItemIsEditable) && c < m_filter->columnCount(); ++c)
                if (!m_view->isColumnHidden(c))
                    target = m_filter->index(current.row(), c);
            m_view->setCurrentIndex(target);
            m_view->edit(target);
        }
        break;
    case Post: m_view->postEditor(); break;
    case Cancel: m_view->cancelEditor(); break;
    }
    // Append and Delete may have changed the rows, so the buttons are worked out again from the
    // model.
    updateNavigator();
}

void ListGrid::updateNavigator()
{
    // The constructor's connections call this whether or not a navigator was added.
    if (m_navButtons.isEmpty())
        return;
    const int rows = m_filter->rowCount();
    const QModelIndex current = m_view->currentIndex();
    // Without a current row this is -1: in a list of 5 First, Next and Last are then enabled,
    // while Prior, Delete and Edit are not. Append, Post and Cancel are not touched here.
    const int row = current.isValid() ? current.row() : -1;
    m_navButtons.value(First)->setEnabled(rows > 0 && row != 0);
    m_navButtons.value(Prior)->setEnabled(row > 0);
    m_navButtons.value(Next)->setEnabled(rows > 0 && row < rows - 1);
    m_navButtons.value(Last)->setEnabled(rows > 0 && row != rows - 1);
    m_navButtons.value(Delete)->setEnabled(row >= 0);
    m_navButtons.value(Edit)->setEnabled(row >= 0);
}

bool ListGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Just reacts to the event and passes it on, so the table still handles it itself.
    if ((watched == m_view || watched == m_view->viewport()) && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeRowWidgets();
    return QWidget::eventFilter(watched, event);
}
