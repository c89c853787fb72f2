#pragma once

#include <QComboBox>

class QFrame;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The database drop-down of the settings window: shows a company's name and keeps its database
// file name as the item data. Its list is a resizable table of Database, Company Name, Remark
// and Version with a count under the company names, filtered as the user types by "contains".
class DatabaseLookup : public QComboBox
{
    Q_OBJECT
public:
    struct Entry
    {
        QString database;
        QString companyName;
        QString remark;
        QString version;
    };

    explicit DatabaseLookup(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);

    void showPopup() override;
    void hidePopup() override;
    bool isListShown() const;

    // The list's parts, for the window's tests.
    QLineEdit *filterBox() const { return m_filterBox; }
    QTableView *listView() const { return m_list; }
    QLabel *countLabel() const { return m_count; }
    // Picks the row shown at this place of the (filtered) list and closes the list.
    void choose(int shownRow);

Q_SIGNALS:
    void listAboutToShow(); // the window refills the entries from the file
    void listClosed();      // whether a row was chosen or not; a choice made with the list
                            // closed (wheel, arrow keys) is activated() as in any combo box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCount();

    QStandardItemModel *m_items = nullptr;
    QSortFilterProxyModel *m_shown = nullptr;
    QFrame *m_popup = nullptr;
    QLineEdit *m_filterBox = nullptr;
    QTableView *m_list = nullptr;
    QLabel *m_count = nullptr;
};
