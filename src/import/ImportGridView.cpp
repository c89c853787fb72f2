/*
 * A table view that takes part in drag and drop according to its role and puts off layout work
 * until it can be seen. The receiving grid asks MappingDrop whether the drag's origin suits it and
 * reports a drop as a signal, leaving the data to whoever is connected. Column fitting and
 * geometry updates wait behind pending flags that the show and paint events settle.
 */
#include "ImportGridView.h"

#include "MemTableModel.h"

#include <QDrag>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QShowEvent>

namespace {

const QString kMime = QStringLiteral("application/x-kestrix-import-grid");

// The import window a grid sits in; null for a grid outside any.
const QObject *importWindowOf(const QObject *grid)
{
    for (const QObject *at = grid; at; at = at->parent()) {
        if (at->inherits("TfmImportWindow"))
            return at;
    }
    return nullptr;
}

} // namespace

ImportGridView::ImportGridView(MappingDrop::Grid role, QWidget *parent)
    : QTableView(parent)
    , m_role(role)
{
    setDragEnabled(role != MappingDrop::Grid::Data);
    setAcceptDrops(role == MappingDrop::Grid::Source || role == MappingDrop::Grid::Target);
    setDropIndicatorShown(false);
    setDragDropMode(role == MappingDrop::Grid::Data ? QAbstractItemView::NoDragDrop : QAbstractItemView::DragDrop);
}

MappingDrop::Grid ImportGridView::dragOrigin(const QObject *source) const
{
    // A drag from another program has no source object, and a grid in another import window fails
    // the comparison; both count as None.
    const auto *view = qobject_cast<const ImportGridView *>(source);
    if (!view || importWindowOf(view) != importWindowOf(this))
        return MappingDrop::Grid::None;
    return view->role();
}

void ImportGridView::setModel(QAbstractItemModel *model)
{
    if (auto *rows = qobject_cast<MemTableModel *>(model))
        rows->setDragEnabled(m_role != MappingDrop::Grid::Data);
    QTableView::setModel(model);
}

void ImportGridView::startDrag(Qt::DropActions)
{
    // The drop side goes by the event's source, not by this payload. The base version is not
    // called, so the view removes no rows of its own after a drag.
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(kMime, QByteArray::number(static_cast<int>(m_role)));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void ImportGridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (MappingDrop::accepts(m_role, dragOrigin(event->source())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImportGridView::dragMoveEvent(QDragMoveEvent *event)
{
    if (MappingDrop::accepts(m_role, dragOrigin(event->source())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImportGridView::dropEvent(QDropEvent *event)
{
    const MappingDrop::Grid origin = dragOrigin(event->source());
    if (!MappingDrop::accepts(m_role, origin)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A drop on free space, such as below the last row, has no index and is reported as row -1.
    const QModelIndex at = indexAt(event->position().toPoint());
    Q_EMIT rowsDropped(origin, at.isValid() ? at.row() : -1);
}

void ImportGridView::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited the key stays with the base class, and so does
    // Ctrl+Shift+Delete, as the modifiers must equal Ctrl alone.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && m_role != MappingDrop::Grid::Source
        && currentIndex().isValid() && state() != QAbstractItemView::EditingState) {
        Q_EMIT deleteRowRequested(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ImportGridView::seen() const
{
    return isVisible() && updatesEnabled() && window()->updatesEnabled();
}

void ImportGridView::fitColumns()
{
    m_fitPending = true;
    if (seen())
        fitIfPending();
}

void ImportGridView::fitIfPending()
{
    if (!m_fitPending)
        return;
    // Cleared before the resize, so a paint it brings about finds nothing left to do.
    m_fitPending = false;
    resizeColumnsToContents();
}

void ImportGridView::updateGeometries()
{
    if (!isVisible()) {
        m_geometriesPending = true;
        return;
    }
    m_geometriesPending = false;
    QTableView::updateGeometries();
}

void ImportGridView::showEvent(QShowEvent *event)
{
    // The widget already counts as visible here, so the postponed update runs now, ahead of the
    // column fit.
    if (m_geometriesPending)
        updateGeometries();
    QTableView::showEvent(event);
    if (seen())
        fitIfPending();
}

bool ImportGridView::viewportEvent(QEvent *event)
{
    // Catches a fit asked for while updates were off: turning them on again brings a paint but no
    // show event.
    if (event->type() == QEvent::Paint)
        fitIfPending();
    return QTableView::viewportEvent(event);
}
