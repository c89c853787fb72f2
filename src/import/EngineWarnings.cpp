/*
 * Hands the posting engine's manager a handler that passes its warnings to MessageLayer.
 */
#include "EngineWarnings.h"

#include "MessageLayer.h"
#include "TImportActionManager.h"

void InstallEngineWarnings()
{
    ImportActionManager().setWarningHandler([](const QString &message) { MessageLayer::warning(nullptr, message); });
}
