#pragma once

#include "MemTableModel.h"

// The option file's rows in the options editor: CONTENT (bytes) is shown and edited as text,
// and the row "Icon" can be viewed but not changed.
class OptionsModel : public MemTableModel
{
    Q_OBJECT
public:
    explicit OptionsModel(MemTable *table, QObject *parent = nullptr);

    bool rowEditable(int row) const; // every row but "Icon" (letter case counts)
    QString typeOf(int row) const;
    int contentColumn() const;
    int typeColumn() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
