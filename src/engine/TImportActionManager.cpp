/*
 * Turns a business object name into a ready import action: registrations fill two parallel lists,
 * CreateImportAction searches both, and the entries found supply the spelling, key field and
 * exclude class passed to the action's factory. The program-wide manager comes from
 * ImportActionManager, which fills it before handing it out.
 */
#include "TImportActionManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtDebug>

TImportActionManager::TImportActionManager(QObject *owner)
    : QObject(owner)
    , FWarning([](const QString &message) { qWarning().noquote() << message; })
{
}

void TImportActionManager::Register(const QString &ABizObject, const QString &AKeyField,
                                    ImportActionClass AImportClass, ExcludeFieldClass AExcludeFieldClass)
{
    FImportActionList.append({ABizObject + QLatin1Char('=') + AKeyField, AImportClass});
    FExcludeFieldList.append({ABizObject, AExcludeFieldClass});
}

TCustomImportAction *TImportActionManager::CreateImportAction(QObject *AOwner, KxServer *AComSvr,
                                                              const QString &ABizObject)
{
    // Kept before the search, so ComServer() returns this server even when the name turns out to
    // be unregistered.
    FComServer = AComSvr;
    const ImportActionEntry *action = nullptr;
    for (const ImportActionEntry &entry : FImportActionList) {
        if (entry.text.section(QLatin1Char('='), 0, 0).compare(ABizObject, Qt::CaseInsensitive) == 0) {
            action = &entry;
            break;
        }
    }
    const ExcludeFieldEntry *exclude = nullptr;
    for (const ExcludeFieldEntry &entry : FExcludeFieldList) {
        if (entry.bizObject.compare(ABizObject, Qt::CaseInsensitive) == 0) {
            exclude = &entry;
            break;
        }
    }
    if (!action || !exclude) {
        FWarning(QStringLiteral("Unsupported Business Objects."));
        return nullptr;
    }
    const QString bizObject = action->text.section(QLatin1Char('='), 0, 0);
    // Everything after the first "=" is the key field: "A=B" gives "B".
    const QString keyField = action->text.section(QLatin1Char('='), 1);
    return action->importClass(AOwner, FComServer, bizObject, keyField, exclude->excludeClass);
}

void TImportActionManager::setWarningHandler(WarningHandler handler)
{
    FWarning = std::move(handler);
}

TImportActionManager &ImportActionManager()
{
    static QPointer<TImportActionManager> manager;
    // The QPointer clears itself when the application object deletes the manager, so a later call
    // builds and registers a new one.
    if (!manager) {
        manager = new TImportActionManager(QCoreApplication::instance());
        RegisterImportActions(*manager);
    }
    return *manager;
}
