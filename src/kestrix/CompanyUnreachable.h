#pragma once

#include "AppError.h"

#include <functional>

// The company's database cannot be reached any more: its connection broke (the server ended, the
// network failed) or its server stopped answering. Unlike a refused record, no later call on the
// same connection can succeed, so a run must stop rather than fail row after row. The connection
// is opened afresh at the next call of the automation interface.
class CompanyUnreachable : public AppError
{
public:
    enum Cause { Lost, Silent };

    CompanyUnreachable(Cause cause, const QString &detail);

    Cause cause() const { return m_cause; }

    // The program's one listener, told of every such failure before it is thrown, so that it
    // can stop a run whatever the layers between swallow. Set once at start-up.
    static void setListener(std::function<void(const CompanyUnreachable &)> listener);
    [[noreturn]] static void raise(Cause cause, const QString &detail);

private:
    Cause m_cause;
};
