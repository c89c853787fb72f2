/*
 * Flattens a multi-line text to one line for the grid and edits it in a plain text box. Byte
 * arrays are decoded as UTF-8 for both display and editor; other values use their own text form.
 */
#include "MemoItemDelegate.h"

#include <QPlainTextEdit>

QString MemoItemDelegate::displayText(const QVariant &value, const QLocale &) const
{
    const QVariant text = value.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(value.toByteArray())) : value;
    // Pairs go first, so "a\r\nb" becomes "a b" with one space. Replacing line feeds first would
    // leave the carriage returns behind.
    return text.toString().replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QWidget *MemoItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("cxERBlobItemEditor"));
    return editor;
}

void MemoItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    static_cast<QPlainTextEdit *>(editor)->setPlainText(
        value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString());
}

void MemoItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Stores a QString even if the cell held a byte array, with line feeds alone as line breaks.
    model->setData(index, static_cast<QPlainTextEdit *>(editor)->toPlainText());
}

void MemoItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The pop-up opens below the cell, large enough for several messages.
    editor->setGeometry(QRect(option.rect.topLeft(), QSize(qMax(option.rect.width(), 320), 140)));
}
