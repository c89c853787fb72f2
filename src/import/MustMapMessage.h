#pragma once

#include <QString>

// The refusal of a step while a field that must be mapped is not: "MASTER - CODE - Must Map" (the
// list "MASTER", or "DETAIL" for a window's line list), which an unattended run logs as it
// stands, and the box a user sees, which also says how to map it.
namespace MustMapMessage {

QString text(const QString &list, const QString &target);
QString box(const QString &list, const QString &target);

} // namespace MustMapMessage
