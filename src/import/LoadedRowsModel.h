#pragma once

#include "MemTableModel.h"

// The data grid's model: the loaded rows with the control column Checked captioned by a single
// blank, and every cell of an unticked row in red on the tooltip background, except a row left
// unticked with Status "Ok" (saved by a posting that ended part-way), shown in green as posted.
class LoadedRowsModel : public MemTableModel
{
    Q_OBJECT
public:
    using MemTableModel::MemTableModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool rowUnchecked(int row) const;
    // Unticked with Status "Ok": a posting saved it, or the user kept a row that passed out of one.
    bool rowPosted(int row) const;
};
