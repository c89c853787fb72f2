#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class MemTable;
class QWidget;

// What one posting run needs from the direct database window: its open connection, the loaded
// rows with the mapping read through `fieldValue`, and the window's log, progress and question.
struct DbPostContext {
    QSqlDatabase db;                                           // the window's open connection
    MemTable *rows = nullptr;                                  // walked first to last in its current order and filter
    std::function<QString(const QString &target)> fieldValue;  // the mapped value of `target` in the rows' current row
    bool deleteExisting = false;                               // "Delete Existing Data..."
    QString tagType;                                           // "C" / "S" for customer / supplier price tags
    int buildNo = 0;                                           // the company database's build
    std::function<bool()> askDelete;                           // the delete question; true = carry out the deletes
    std::function<void(const QString &)> log;
    std::function<void(int position, int maximum)> progress;
    // Called while a statement waits for a row another user holds (at most LockTimeout): lets
    // the window answer, and raises to stop the run.
    std::function<void()> waiting;
};

// Writes the loaded rows straight into one detail table of the company database.
namespace DbPosting {
// "" when every field the table must have is mapped, else the first missing one as the target
// list names it. `cdsTarget` is the window's mapping list (TargetField, MappedField).
QString mustMapMissing(const QString &bizType, int buildNo, const MemTable &cdsTarget);
// Whether `bizType` (matched without regard to case) has a posting routine.
bool hasRoutine(const QString &bizType);
// Runs the routine of `bizType` over the rows and returns its end message ("" when `bizType`
// has no routine). A refused statement raises AppError with the database's message after the
// whole run has been rolled back. A marked row holding the must-map marker as a value (or, for
// supplier bank accounts, without the supplier verification found) is not written: the log names
// it and the end message counts it.
QString post(const QString &bizType, DbPostContext &context);
// The delete question of "Delete Existing Data..."; true when the user chose to delete.
bool askDeleteExisting(QWidget *parent);
}
