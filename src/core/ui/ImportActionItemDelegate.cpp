/*
 * Shows action codes as captions and lets the user pick one from a combo box. Each combo entry
 * carries its caption as text and its code as item data; loading and storing go through that data,
 * so the model receives the code and not the caption.
 */
#include "ImportActionItemDelegate.h"

#include <QComboBox>

QString ImportActionItemDelegate::captionOf(const QString &code)
{
    if (code == QLatin1String("IM"))
        return QStringLiteral("Import");
    if (code == QLatin1String("RR"))
        return QStringLiteral("Replace");
    return code;
}

QString ImportActionItemDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return captionOf(value.toString());
}

QWidget *ImportActionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("Import"), QStringLiteral("IM"));
    combo->addItem(QStringLiteral("Replace"), QStringLiteral("RR"));
    return combo;
}

void ImportActionItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // findData gives -1 for a code that is not listed, and qMax turns that into 0. The editor then
    // opens on "Import", and committing it replaces the unlisted code with "IM".
    combo->setCurrentIndex(qMax(0, combo->findData(index.data(Qt::EditRole).toString())));
}

void ImportActionItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentData());
}
