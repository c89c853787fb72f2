#pragma once

#include <QString>

// The delete script for general-ledger accounts that the account window hands out: a data packet
// whose field Data holds the script, as the program's patch scripts are kept.
namespace GLAccountPatch {

// Reads the packet at source and writes it to target. A missing or damaged packet raises the
// reader's AppError and writes nothing; a failed write leaves target as it was.
void copy(const QString &source, const QString &target);

} // namespace GLAccountPatch
