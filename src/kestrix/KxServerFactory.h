#pragma once

#include "KxServer.h"

#include <QString>

#include <memory>

namespace KxServerFactory {

// The automation server registered under progId ("Kestrix.BizApp"); an unknown ProgID raises
// AppError "Invalid class string".
std::unique_ptr<KxServer> create(const QString &progId);

} // namespace KxServerFactory
