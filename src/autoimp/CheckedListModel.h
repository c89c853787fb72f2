#pragma once

#include "MemTableModel.h"

// A list table in a grid whose CHECKED column ("T"/"F") is a check box and whose other columns
// may be kept read-only.
class CheckedListModel : public MemTableModel
{
    Q_OBJECT
public:
    CheckedListModel(MemTable *table, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setCaption(const QString &fieldName, const QString &caption);

private:
    bool isChecked(const QModelIndex &index) const;
    QHash<QString, QString> m_captions;
};
