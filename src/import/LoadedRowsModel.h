#pragma once

#include "MemTableModel.h"

// The data grid's model: the loaded rows with the control column Checked captioned by a single
// blank, and every cell of an unticked row in red on the tooltip background.
class LoadedRowsModel : public MemTableModel
{
    Q_OBJECT
public:
    using MemTableModel::MemTableModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool rowUnchecked(int row) const;
};
