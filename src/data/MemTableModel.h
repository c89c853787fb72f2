#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

class MemTable;

// Shows a table's view (filter, index and master link applied) in a QTableView. The column
// header is the field name; cells show the field's text. Check-box, memo and Import/Replace
// columns are drawn by the windows' own delegates.
class MemTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MemTableModel(MemTable *table, QObject *parent = nullptr);

    MemTable *table() const;
    void setEditable(bool editable);                 // all columns
    void setReadOnlyFields(const QSet<QString> &names); // upper-cased names kept read-only
    // Rows a view may start a drag from: a view drags only indexes whose flags allow it.
    void setDragEnabled(bool enabled);
    // Held, the model shows an empty table and tells its views of no change of the table's: views
    // nobody sees need not start again at every reset of the rows. Let go, they start again once,
    // from the table as it then is.
    void setHeld(bool held);
    bool held() const { return m_held; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool inRange(const QModelIndex &index) const;

    QPointer<MemTable> m_table;
    bool m_editable = false;
    bool m_dragEnabled = false;
    bool m_held = false;
    QSet<QString> m_readOnly;
};
