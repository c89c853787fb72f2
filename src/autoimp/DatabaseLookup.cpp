/*
 * Replaces the drop-down of a combo box with a popup frame that holds a filter box, a table and a
 * count. setEntries fills m_items, which is the combo's own model; the table shows the same rows
 * through the proxy m_shown, so typing narrows the table but leaves the combo's indexes alone. Row
 * numbers taken from the table are proxy rows, and choose() maps them back before it sets the
 * combo's index. Keys pressed in the filter box or the table pass through eventFilter, which also
 * reports the closing of the popup.
 */
#include "DatabaseLookup.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the list of texts in setEntries, which fills the
// columns by position.
enum Column { DatabaseColumn, CompanyColumn, RemarkColumn, VersionColumn, ColumnCount };

} // namespace

DatabaseLookup::DatabaseLookup(QWidget *parent)
    : QComboBox(parent)
{
    m_items = new QStandardItemModel(0, ColumnCount, this);
    m_items->setHorizontalHeaderLabels({tr("Database"), tr("Company Name"), tr("Remark"), tr("Version")});
    setModel(m_items);
    // The closed box shows this column, and findData and currentData read their item data from it
    // too.
    setModelColumn(CompanyColumn);

    m_shown = new QSortFilterProxyModel(this);
    m_shown->setSourceModel(m_items);
    // Column -1 makes the filter search all columns, so a remark or a version finds a row as well.
    m_shown->setFilterKeyColumn(-1);
    m_shown->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("DatabaseList"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_filterBox = new QLineEdit(m_popup);
    m_filterBox->setObjectName(QStringLiteral("edDatabaseFilter"));
    m_filterBox->setPlaceholderText(tr("Type to filter"));
    m_filterBox->setClearButtonEnabled(true);
    m_list = new QTableView(m_popup);
    m_list->setModel(m_shown);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_count = new QLabel(m_popup);
    m_count->setObjectName(QStringLiteral("lbDatabaseCount"));
    auto *grip = new QSizeGrip(m_popup);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_filterBox);
    layout->addWidget(m_list, 1);
    auto *foot = new QHBoxLayout;
    foot->addWidget(m_count, 1);
    foot->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(foot);

    // After a change of the text the first remaining row becomes current, so that Enter can pick
    // it at once.
    connect(m_filterBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_shown->setFilterFixedString(text);
        if (m_shown->rowCount() > 0)
            m_list->setCurrentIndex(m_shown->index(0, CompanyColumn));
        updateCount();
    });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, &DatabaseLookup::updateCount);
    m_filterBox->installEventFilter(this);
    m_list->installEventFilter(this);
    m_popup->installEventFilter(this);
}

void DatabaseLookup::setEntries(const QList<Entry> &entries)
{
    const QString chosen = currentData().toString();
    // Silences the combo while its rows are removed and refilled, which would otherwise report
    // index changes nobody made. The blocker covers this object and not m_items, so the proxy and
    // the table still follow.
    const QSignalBlocker blocker(this);
    m_items->removeRows(0, m_items->rowCount());
    for (const Entry &entry : entries) {
        QList<QStandardItem *> row;
        for (const QString &text : {entry.database, entry.companyName, entry.remark, entry.version}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            row << item;
        }
        // The name is stored on the company item because the combo looks for item data in its
        // model column.
        row.at(CompanyColumn)->setData(entry.database, Qt::UserRole);
        m_items->appendRow(row);
    }
    // A database that is no longer listed gives -1, which leaves nothing chosen.
    setCurrentIndex(findData(chosen));
    updateCount();
}

void DatabaseLookup::showPopup()
{
    // Emitted before anything is measured or selected, since a handler may replace the rows and
    // with them the current index.
    Q_EMIT listAboutToShow();
    // The old filter has to go first: a chosen row that it hides could not be mapped to the table
    // below.
    m_filterBox->clear();
    m_list->resizeColumnsToContents();
    const QModelIndex chosen = m_shown->mapFromSource(m_items->index(currentIndex(), CompanyColumn));
    m_list->setCurrentIndex(chosen.isValid() ? chosen : m_shown->index(0, CompanyColumn));
    int width = m_list->verticalHeader()->width() + 2 * m_list->frameWidth() + 8;
    for (int c = 0; c < ColumnCount; ++c)
        width += m_list->columnWidth(c);
    // One entry still gets the height of 3 rows; 40 entries get 12 and a scroll bar.
    const int rows = qBound(3, m_items->rowCount(), 12);
    const int height = m_filterBox->sizeHint().height() + m_list->horizontalHeader()->sizeHint().height()
        + rows * m_list->verticalHeader()->defaultSectionSize() + m_count->sizeHint().height() + 20;
    m_popup->resize(qMax(width, this->width()), height);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // With the combo's lower edge at 900, a popup 300 high and a screen ending at 1079, 1200
        // is too low, so the popup goes above the combo instead.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qMin(at.x(), area.right() - m_popup->width()));
    }
    m_popup->move(at);
    m_popup->show();
    m_filterBox->setFocus();
    updateCount();
}

void DatabaseLookup::hidePopup()
{
    m_popup->hide();
}

bool DatabaseLookup::isListShown() const
{
    return m_popup->isVisible();
}

void DatabaseLookup::choose(int shownRow)
{
    // Row -1, when nothing is current, gives an invalid index: the choice stays as it was and the
    // list just closes.
    const QModelIndex index = m_shown->mapToSource(m_shown->index(shownRow, CompanyColumn));
    if (index.isValid())
        setCurrentIndex(index.row());
    hidePopup(); // listClosed tells the window, once
}

// The count stands under the company names, wherever that column is.
void DatabaseLookup::updateCount()
{
    m_count->setText(tr("Count = %1").arg(m_shown->rowCount()));
    // Scrolled to the right, the column's position turns negative, and the indent then stops at 0.
    const int indent = m_list->frameWidth() + m_list->columnViewportPosition(CompanyColumn);
    m_count->setIndent(qMax(0, indent));
}

// Typing goes to the filter; Up and Down walk the list; Enter chooses and Escape closes.
bool DatabaseLookup::eventFilter(QObject *watched, QEvent *event)
{
    // Watching the popup's Hide event catches a click outside it as well as hidePopup.
    if (watched == m_popup && event->type() == QEvent::Hide) {
        Q_EMIT listClosed();
        return false;
    }
    if ((watched == m_filterBox || watched == m_list) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_list->currentIndex().row();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(row);
            return true;
        case Qt::Key_Escape:
            hidePopup();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            // The bounds stop the walk at both ends: in a list of 5, Down on row 4 stays on row 4.
            const int next = qBound(0, row + (key->key() == Qt::Key_Down ? 1 : -1), m_shown->rowCount() - 1);
            m_list->setCurrentIndex(m_shown->index(next, CompanyColumn));
            return true;
        }
        default:
            // A character typed while the table has the focus is inserted by hand, because moving
            // the focus alone would lose it.
            if (watched == m_list && !key->text().isEmpty() && key->text().at(0).isPrint()) {
                m_filterBox->setFocus();
                m_filterBox->insert(key->text());
                return true;
            }
        }
    }
    return QComboBox::eventFilter(watched, event);
}
