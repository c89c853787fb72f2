/*
 * Shows a three-column list of databases in a combo box whose closed box displays the company name
 * while its value is the database name. The rows live in a model owned by the box; setEntries()
 * refills it from a table, and value() and choose() translate between the current row and its
 * database. Opening the drop-down emits a signal first, so a directly connected slot can refill
 * the list before it is measured and shown.
 */
#include "DatabaseCombo.h"

#include "MemTable.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

namespace {
constexpr int kDatabase = 0;
constexpr int kCompanyName = 1;
} // namespace

DatabaseCombo::DatabaseCombo(QWidget *parent)
    : QComboBox(parent)
    , m_model(new QStandardItemModel(0, 3, this))
{
    m_model->setHorizontalHeaderLabels({QStringLiteral("Database"), QStringLiteral("CompanyName"), QStringLiteral("Remark")});
    auto *view = new QTreeView(this);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setModel(m_model);
    setView(view);
    setModelColumn(kCompanyName);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setCurrentIndex(-1);
}

// The choice is remembered by database name, because row numbers may change with the new list.
// Signals are blocked throughout: emptying and refilling would otherwise report passing
// selections. Listeners are therefore not told when the old choice is gone, and value() must be
// read again.
void DatabaseCombo::setEntries(const MemTable &cdsDCF)
{
    const QString chosen = value();
    const QSignalBlocker blocker(this);
    m_model->removeRows(0, m_model->rowCount());
    const int database = cdsDCF.fieldIndex(QStringLiteral("Database"));
    const int company = cdsDCF.fieldIndex(QStringLiteral("CompanyName"));
    const int remark = cdsDCF.fieldIndex(QStringLiteral("Remark"));
    for (int row = 0; row < cdsDCF.recordCount(); ++row) {
        m_model->appendRow({new QStandardItem(cdsDCF.cellText(row, database)), new QStandardItem(cdsDCF.cellText(row, company)),
                            new QStandardItem(cdsDCF.cellText(row, remark))});
    }
    choose(chosen);
}

QString DatabaseCombo::value() const
{
    const int row = currentIndex();
    return row < 0 ? QString() : m_model->item(row, kDatabase)->text();
}

// Takes the first row whose database matches exactly, case included. An empty or unknown name
// leaves the box without a choice (-1), and value() is then empty.
void DatabaseCombo::choose(const QString &database)
{
    int found = -1;
    for (int row = 0; row < m_model->rowCount() && found < 0 && !database.isEmpty(); ++row) {
        if (m_model->item(row, kDatabase)->text() == database)
            found = row;
    }
    setCurrentIndex(found);
}

void DatabaseCombo::showPopup()
{
    emit aboutToShowPopup();
    // The drop-down is as wide as its columns need, however narrow the box.
    auto *tree = static_cast<QTreeView *>(view());
    for (int column = 0; column < m_model->columnCount(); ++column)
        tree->resizeColumnToContents(column);
    // With columns 420 wide and a frame of 1, the list gets at least 422 even under a box 150
    // wide; a wider box sets the minimum instead.
    tree->setMinimumWidth(qMax(tree->header()->length() + tree->frameWidth() * 2, width()));
    QComboBox::showPopup();
}
