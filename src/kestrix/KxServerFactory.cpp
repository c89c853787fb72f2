/*
 * Turns a ProgID into a new server object owned by the caller; letter case is ignored and any
 * other name raises.
 */
#include "KxServerFactory.h"

#include "StandInServer.h"

#include "AppError.h"

namespace KxServerFactory {

std::unique_ptr<KxServer> create(const QString &progId)
{
    if (progId.compare(QLatin1String("Kestrix.BizApp"), Qt::CaseInsensitive) == 0)
        return std::make_unique<StandInServer>();
    throw AppError(QStringLiteral("Invalid class string"));
}

} // namespace KxServerFactory
