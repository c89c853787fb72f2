/*
 * Draws and edits three kinds of control cell in an item view: a check box, a drop-down memo and a
 * two-way choice. The model keeps plain text for each of them ("T", a message, "IM"), which the
 * delegates turn into a picture or an editor and write back under Qt::EditRole. The check box has
 * no editor widget: paint draws the state and editorEvent flips it in place. The other two follow
 * the usual Qt order of createEditor, setEditorData and setModelData, each casting the widget to
 * the type its own createEditor made.
 */
#include "ControlColumnDelegates.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

bool ticked(const QModelIndex &index)
{
    // The comparison is exact, so an empty cell, "F" or even "t" counts as not ticked.
    return index.data(Qt::EditRole).toString() == QLatin1String("T");
}

} // namespace

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text goes before the item is drawn; otherwise the stored letter would show beside the
    // box. Selection and background are still painted by the style.
    background.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (ticked(index) ? QStyle::State_On : QStyle::State_Off);
    const QSize indicator(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget),
                          style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget));
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator, option.rect);
    style->drawControl(QStyle::CE_CheckBox, &box, painter, option.widget);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // The event arrives for read-only cells too, so the flag has to be tested here before anything
    // is written.
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    const bool click = event->type() == QEvent::MouseButtonRelease
                       && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                       && option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (!click && !key)
        return false;
    // Whatever is not "T" turns into "T", so an empty cell becomes ticked on the first click or
    // space.
    return model->setData(index, ticked(index) ? QStringLiteral("F") : QStringLiteral("T"), Qt::EditRole);
}

QWidget *MemoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("cxERBlobItem"));
    return editor;
}

void MemoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QPlainTextEdit *>(editor)->setPlainText(index.data(Qt::EditRole).toString());
}

void MemoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QPlainTextEdit *>(editor)->toPlainText(), Qt::EditRole);
}

// With a cell 100 wide and 20 high the editor becomes 320 wide and 120 high; a cell wider than 320
// keeps its own width.
void MemoDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // drops down below the cell so that every message line can be read
    editor->setGeometry(option.rect.x(), option.rect.y(), qMax(option.rect.width(), 320), option.rect.height() * 6);
}

QString ActionDelegate::displayText(const QString &code)
{
    if (code == QLatin1String("IM"))
        return QStringLiteral("Import");
    if (code == QLatin1String("RR"))
        return QStringLiteral("Replace");
    // An unknown code is shown as it stands, and an empty one stays blank.
    return code;
}

QString ActionDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return displayText(value.toString());
}

QWidget *ActionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cxERImgComboBoxItem"));
    combo->addItem(QStringLiteral("Import"), QStringLiteral("IM"));
    combo->addItem(QStringLiteral("Replace"), QStringLiteral("RR"));
    return combo;
}

void ActionDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // findData gives -1 for a code not in the list; qMax turns that into 0, so the editor then
    // opens on "Import".
    combo->setCurrentIndex(qMax(0, combo->findData(index.data(Qt::EditRole).toString())));
}

void ActionDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The item's data is stored, not its caption: choosing "Replace" writes "RR".
    model->setData(index, static_cast<QComboBox *>(editor)->currentData().toString(), Qt::EditRole);
}
