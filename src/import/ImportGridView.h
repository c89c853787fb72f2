#pragma once

#include "MappingDrop.h"

#include <QTableView>

// A grid of an import window that takes part in mapping by hand: it starts drags of its rows and
// takes the drops that MappingDrop allows, reporting them with the row under the drop point.
class ImportGridView : public QTableView
{
    Q_OBJECT
public:
    ImportGridView(MappingDrop::Grid role, QWidget *parent = nullptr);

    MappingDrop::Grid role() const { return m_role; }
    // Fits the columns to their contents. A grid that no one can see (hidden, or on a window that
    // paints nothing, as in an unattended run) is fitted when it is shown or painted next instead:
    // measuring every cell and header of it for each file of a run was time lost.
    void fitColumns();
    // Columns were moved, hidden or shown with the header's signals blocked: the view lays itself
    // out once, when events are next processed or something asks for its geometry first, instead
    // of measuring its headers again for every change.
    void layoutSoon() { scheduleDelayedItemsLayout(); }
    // The grid a drag comes from (GetDragSourceGridView): None when it is no grid of this kind or
    // belongs to another import window, whose lists this window's drop would not read.
    MappingDrop::Grid dragOrigin(const QObject *source) const;

    // The lists hand their rows to a drag; the loaded rows do not.
    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    void rowsDropped(MappingDrop::Grid origin, int row); // row -1: the drop point is on no cell
    void deleteRowRequested(int row);                    // Ctrl+Delete on a row (the navigator's delete)

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // A grid hidden with its window's controls (an unattended run off screen) places its headers
    // and scroll bars once it shows, not at every reset of its rows: each placing measured every
    // header section.
    void updateGeometries() override;

private:
    bool seen() const;
    void fitIfPending();

    MappingDrop::Grid m_role;
    bool m_fitPending = false;
    bool m_geometriesPending = false;
};
