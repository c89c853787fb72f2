/*
 * Words the error for an unreachable company and tells one process-wide listener before throwing
 * it. Only raise() calls the listener; an object thrown directly would bypass it.
 */
#include "CompanyUnreachable.h"

namespace {

std::function<void(const CompanyUnreachable &)> &listener()
{
    // Being local to the function, it is built at first use, whichever file asks first.
    static std::function<void(const CompanyUnreachable &)> told;
    return told;
}

QString messageFor(CompanyUnreachable::Cause cause, QString detail)
{
    // Firebird ends its sentences with a full stop; the callers go on after the message.
    while (detail.endsWith(QLatin1Char('.')))
        detail.chop(1);
    return cause == CompanyUnreachable::Lost ? QStringLiteral("The connection to the company was lost: %1").arg(detail)
                                             : QStringLiteral("The company does not answer: %1").arg(detail);
}

} // namespace

CompanyUnreachable::CompanyUnreachable(Cause cause, const QString &detail)
    : AppError(messageFor(cause, detail))
    , m_cause(cause)
{
}

void CompanyUnreachable::setListener(std::function<void(const CompanyUnreachable &)> told)
{
    listener() = std::move(told);
}

void CompanyUnreachable::raise(Cause cause, const QString &detail)
{
    const CompanyUnreachable error(cause, detail);
    // An empty function must not be called, so without a listener the error is just thrown.
    if (listener())
        listener()(error);
    throw error;
}
