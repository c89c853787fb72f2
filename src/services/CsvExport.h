#pragma once

#include "ServiceContext.h"

#include <QString>

// Exports the rows of one Kestrix query to "<stem>.<YYYYMMDDHHMMSS>.csv" in the export folder
// (option ExportFolder): field names, then one line per row, values joined with "|", UTF-8 with a
// byte-order mark, lines ended by CR LF. A value holding "|", a double quote or a line break is
// put in double quotes (inner quotes doubled), so a row never splits. ":DateTo" in the query
// becomes the day after the last export (option LastDateExp, Unix seconds) as 'dd MMM yyyy' with
// English month names. The query must be a single SELECT (or WITH); the stem a bare file name.
// Blank SQL does nothing; a query without rows logs "No data to Export..." and writes no file.
// Returns the path written, or the empty text.
QString ExpCSV(const ServiceContext &context, const QString &sql, const QString &fileStem);

// The query text with ":DateTo" filled from lastDateExp (Unix seconds); throws AppError when
// lastDateExp is not a whole number.
QString ExpandDateTo(const QString &sql, const QString &lastDateExp);
