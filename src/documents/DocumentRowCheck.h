#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The window's switches a document verification follows.
struct DocumentSwitches
{
    bool isOpening = false;    // "Is Opening Transactions" / "No Branch Info..." (cxCBIsOpening)
    bool autoKnockOff = false; // "Auto &KnockOff..." (actAutoKO)
    bool autoReplace = false;  // "&Auto Replace for Duplicate..." (edAutoReplace)
    bool automatic = false;    // an unattended run (AAuto)
};

// What the checks of one loaded row found: its messages in the order the checks add them, the
// error mark (a fault auto replace must not cover) and the duplicate mark (the record exists
// already, which auto replace may take as a replacement).
struct DocumentRowCheck
{
    QStringList messages;
    bool error = false;
    bool duplicate = false;
    // The item and unit the line checks resolved and have not written yet (DocumentLineChecks::
    // writeItem): a passed row is given them with its status, its block rebuilt once.
    std::optional<std::pair<QString, QString>> item;

    void fail(const QString &message)
    {
        messages << message;
        error = true;
    }
    // A message that leaves the error mark as it is.
    void note(const QString &message) { messages << message; }
    bool passed() const { return messages.isEmpty(); }
    // Each message ended by a line break, as Status shows them.
    QString text() const
    {
        QString text;
        for (const QString &message : messages)
            text += message + QStringLiteral("\r\n");
        return text;
    }
};
