#pragma once

#include <QHash>
#include <QSet>
#include <QTableView>
#include <QWidget>

#include <functional>

class ColumnFilterModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// A table view whose open cell editor can be kept (posted) or dropped (cancelled) from outside,
// as the navigator's Post and Cancel buttons do.
class ListGridView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    void postEditor();
    void cancelEditor();
};

// The grid of a settings list: a filter row above the columns (a box per column, a tick choice
// for a check-box column), quick column customisation (the header's context menu shows and
// hides columns, and so does the button in the corner above the row numbers), several selected rows and a "Count = #" footer under the first column that
// counts the rows the filters let through. Optionally a navigator bar below it.
class ListGrid : public QWidget
{
    Q_OBJECT
public:
    enum Navigate { First, Prior, Next, Last, Append, Delete, Edit, Post, Cancel };

    explicit ListGrid(QAbstractItemModel *source, QWidget *parent = nullptr);

    ListGridView *view() const { return m_view; }
    ColumnFilterModel *filterModel() const { return m_filter; }
    QLabel *countLabel() const { return m_count; }

    // A check-box column: its filter is a three-state tick (all rows, ticked, not ticked).
    void setTickColumn(int column);
    // The filter box of a column, or the tick of a check-box column; nullptr for the other kind.
    QLineEdit *filterBox(int column) const;
    QCheckBox *tickFilter(int column) const;

    // A column the user can neither see nor bring back (a key the list needs but nobody reads).
    void setColumnAlwaysHidden(int column);
    // What the customisation menu does.
    void setColumnShown(int column, bool shown);
    QMenu *customisationMenu();

    // Rows in the list's own numbering (the source model's), whatever the filters hide.
    int currentSourceRow() const;
    // column -1 keeps the current column.
    void setCurrentSourceRow(int row, int column = -1);

    void fitColumns();

    // A navigator bar below the grid: first, prior, next, last, append, delete, edit, post,
    // cancel. Moving and editing work on the grid; append and delete call back, since they are
    // the list's own business.
    void addNavigator(std::function<void()> append, std::function<void()> remove);
    QToolButton *navigatorButton(Navigate which) const { return m_navButtons.value(which); }
    void navigate(Navigate which);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildFilterRow();
    void placeRowWidgets();
    void updateCount();
    void updateNavigator();

    QAbstractItemModel *m_source = nullptr;
    ColumnFilterModel *m_filter = nullptr;
    ListGridView *m_view = nullptr;
    QWidget *m_filterRow = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_count = nullptr;
    QHash<int, QWidget *> m_filterWidgets;
    QWidget *m_filterClip = nullptr;
    QToolButton *m_customise = nullptr; // in the corner above the row numbers
    QWidget *m_footerClip = nullptr;
    QSet<int> m_alwaysHidden;
    QSet<int> m_tickColumns;
    QHash<int, QToolButton *> m_navButtons;
    std::function<void()> m_append;
    std::function<void()> m_remove;
};
