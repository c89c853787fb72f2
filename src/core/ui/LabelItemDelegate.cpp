/*
 * Blocks editing in the grid by giving the view no editor.
 */
#include "LabelItemDelegate.h"

QWidget *LabelItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}
