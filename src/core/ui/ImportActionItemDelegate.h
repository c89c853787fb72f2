#pragma once

#include <QStyledItemDelegate>

// The Action column: "IM" shown as "Import", "RR" as "Replace", chosen from a drop-down list.
class ImportActionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString captionOf(const QString &code); // "IM" -> "Import", "RR" -> "Replace", else as is

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
