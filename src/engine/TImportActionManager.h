#pragma once

#include "TCustomImportAction.h"
#include "TNestedStringList.h"

#include "KxServer.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Which import action posts which Kestrix business object, under which key field and with which
// fields never written. Names are looked up without regard to letter case; the first
// registration of a name wins.
class TImportActionManager : public QObject
{
    Q_OBJECT
public:
    struct ImportActionEntry
    {
        QString text; // business object "=" key field
        ImportActionClass importClass;
    };
    struct ExcludeFieldEntry
    {
        QString bizObject;
        ExcludeFieldClass excludeClass; // nullptr: nothing excluded
    };
    // How the "Unsupported Business Objects." warning reaches the user; the program shows a box.
    using WarningHandler = std::function<void(const QString &message)>;

    explicit TImportActionManager(QObject *owner = nullptr);

    void Register(const QString &ABizObject, const QString &AKeyField, ImportActionClass AImportClass,
                  ExcludeFieldClass AExcludeFieldClass);
    // A new action owned by AOwner for the business object as registered (its letter case, its
    // key field, its exclude list); nullptr after the warning when the name is not registered.
    TCustomImportAction *CreateImportAction(QObject *AOwner, KxServer *AComSvr, const QString &ABizObject);

    const QList<ImportActionEntry> &ImportActionList() const { return FImportActionList; }
    const QList<ExcludeFieldEntry> &ExcludeFieldList() const { return FExcludeFieldList; }
    KxServer *ComServer() const { return FComServer; }
    void setWarningHandler(WarningHandler handler);

private:
    QList<ImportActionEntry> FImportActionList;
    QList<ExcludeFieldEntry> FExcludeFieldList;
    KxServer *FComServer = nullptr;
    WarningHandler FWarning;
};

// The program's one manager, made on first use with the application object as owner and filled
// with the standard registrations.
TImportActionManager &ImportActionManager();

// The 54 business objects the engine posts, in their fixed order.
void RegisterImportActions(TImportActionManager &manager);
