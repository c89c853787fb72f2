/*
 * Draws a "T"/"F" cell as a centred check box and flips its value on a left click or the space
 * bar. Painting and toggling both ask isChecked, so the box shown and the value written follow the
 * same reading of the cell. No editor widget is involved: editorEvent writes straight to the
 * model.
 */
#include "CheckBoxItemDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

bool CheckBoxItemDelegate::isChecked(const QModelIndex &index)
{
    // Any text other than "T" or "t", the empty one included, counts as unchecked, so the next
    // toggle writes "T".
    return index.data(Qt::EditRole).toString().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

void CheckBoxItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without this the style would draw the letter beneath the box.
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    // Aligns the two centres: for a 16 by 16 indicator at 0,0, whose centre is 7,7, a cell centre
    // of 50,10 puts the box at 43,3.
    box.rect = QRect(option.rect.center() - indicator.center(), indicator.size());
    box.state = QStyle::State_Enabled | (isChecked(index) ? QStyle::State_On : QStyle::State_Off);
    style->drawControl(QStyle::CE_CheckBox, &box, painter, widget);
}

bool CheckBoxItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                       const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    // The position is not tested, so a click anywhere in the cell toggles it.
    const bool click = event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (!click && !key)
        return event->type() == QEvent::MouseButtonDblClick; // a double click must not open a text editor
    return model->setData(index, isChecked(index) ? QStringLiteral("F") : QStringLiteral("T"));
}

QWidget *CheckBoxItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}
