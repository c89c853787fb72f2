/*
 * Builds the refusal once in text and lets box extend it, so the box opens with the same line an
 * unattended run logs, for example "DETAIL - QTY - Must Map".
 */
#include "MustMapMessage.h"

namespace MustMapMessage {

QString text(const QString &list, const QString &target)
{
    return list + QStringLiteral(" - ") + target + QStringLiteral(" - Must Map");
}

QString box(const QString &list, const QString &target)
{
    return text(list, target)
           + QStringLiteral("\nDrag the file's column that holds it from the source list onto %1 in the mapping list "
                            "(drag a mapped row back onto the source list to unmap it), or type its DefaultValue.")
                 .arg(target);
}

} // namespace MustMapMessage
