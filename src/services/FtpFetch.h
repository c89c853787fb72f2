#pragma once

#include "ServiceContext.h"

// Downloads every file of the FTP folder (options FTPHost, FTPPortNo, FTPUser, FTPPass, FTPPath)
// into the pending folder (PendingFolder), then deletes them on the server (FTPAction 0), moves
// them into FTPPath/Archive/YYYYMMDD (1) or leaves them (2), logging each step. A download lands
// under a temporary name and takes its own name only when complete; a pending file of the same
// name is never written over (the new one gets a time-stamped name), and a download with the
// same bytes as that file or one of its time-stamped copies is not kept ("Skip FTP File, same as
// pending file : " + that file's name), so a file left on the server is pending once. Only names
// that are bare file names are fetched, and only fetched (or skipped) files are deleted or moved.
// Each entry is fetched, deleted or moved on its own: its failure is logged and the others go
// on. Every error once the connection is being made is logged as "Error : " + message and goes no
// further; a port or action that is not a whole number raises to the caller.
// A stop (context.stopRequested) gives the running transfer up within a second, removes its
// temporary file and ends the fetch with an "Error : " line; what was fetched stays pending and
// what is on the server stays there.
void GetFTPFile(const ServiceContext &context);

// Removes the temporary files of downloads that no running copy of the program is writing (left
// by a copy that was killed or ended past its grace time mid-transfer), logging each.
void RemoveUnfinishedFtpDownloads(const ServiceContext &context);
