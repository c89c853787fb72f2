#pragma once

#include "ServiceContext.h"

#include <QString>

// The pending folder (option PendingFolder) holds the files unattended runs import; a finished
// file moves to the done folder (option DoneFolder, or a "Done" folder beside the file when
// InclSubFolder is "T").

// One full path per line (each line ended by CR LF): the .json files of the pending folder and all
// its subfolders first, then .xls, .xlsx, .csv and .txt, letter case aside; files whose own folder
// ends in "DONE" are left out. Raises "Path is empty", "Invalid characters in path" or
// "The specified path was not found" for an unusable pending folder.
QString GetFileList(const ServiceContext &context);

// Where finished files go, as the option file says. Read once for all the files of a list: during
// a run the log keeps rewriting the option file, and every reading of a file written moments ago
// compares the whole of it again.
struct DoneFolder
{
    bool besideFile = false; // InclSubFolder "T"
    QString folder;          // DoneFolder
    static DoneFolder read(const ServiceContext &context);
};

// Moves an imported file to the done folder. Never replaces a file there: a name that is taken
// gets a time-stamped name. A move that cannot be done (no done folder set, folder missing, file
// locked) is logged as an error and the file stays pending. Returns the new path, or the empty
// text when the file stayed.
QString MoveXLS(const ServiceContext &context, const QString &lFN, const DoneFolder &done);

// Where the document window's open dialog starts: the desktop when the shared settings folder is
// usable, the documents folder otherwise.
QString GetDeskTopPath(const ServiceContext &context);

// A name for a new file in folder that keeps the wanted name's stem: the name itself when it is
// free, else stem + "_" + the time as yyyyMMddHHmmss (+ "_2", "_3"... when needed) + its suffix.
QString FreeFileName(const QString &folder, const QString &wanted, const QDateTime &now);
