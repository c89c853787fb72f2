#include "AutoPostList.h"
#include "OptionScrambler.h"
#include "OptionStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// Prepares the demo installation's option file for an unattended run, as the settings window
// would: the stored login, the pending and done folders, the automatic knock-off of customer
// payments, and the auto post list with the kinds of the demo's sample files ticked. An option
// file whose list was set up already is left alone, so choices made in the settings window
// survive the next start of the demo.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prepares the demo option file for kestrix-import -Auto."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {QStringLiteral("options"), QStringLiteral("The option file."), QStringLiteral("file")},
        {QStringLiteral("dcf"), QStringLiteral("The database-list file."), QStringLiteral("file")},
        {QStringLiteral("db"), QStringLiteral("The database name in it."), QStringLiteral("name")},
        {QStringLiteral("user"), QStringLiteral("The Kestrix user."), QStringLiteral("name")},
        {QStringLiteral("password-env"), QStringLiteral("The environment variable holding the password."), QStringLiteral("variable")},
        {QStringLiteral("pending"), QStringLiteral("The pending folder."), QStringLiteral("folder")},
        {QStringLiteral("done"), QStringLiteral("The done folder."), QStringLiteral("folder")},
    };
    parser.addOptions(options);
    parser.process(app);
    for (const QCommandLineOption &option : options) {
        if (parser.value(option).isEmpty()) {
            std::fprintf(stderr, "--%s is needed\n", qPrintable(option.names().first()));
            return 2;
        }
    }
    const QString optionPath = parser.value(QStringLiteral("options"));
    if (!QFileInfo::exists(optionPath)) {
        std::fprintf(stderr, "No option file %s: the run command makes it from src/main/Common/ProjOptions\n", qPrintable(optionPath));
        return 1;
    }
    if (!ReadOption(optionPath, QStringLiteral("AutoPostListVersion")).trimmed().isEmpty())
        return 0;

    const QString password = qEnvironmentVariable(qPrintable(parser.value(QStringLiteral("password-env"))));
    const auto write = [&](const QString &key, const QString &value) {
        WriteOption(optionPath, key, value, QStringLiteral("Memo"));
    };
    write(QStringLiteral("LastDCF"), QFileInfo(parser.value(QStringLiteral("dcf"))).absoluteFilePath());
    write(QStringLiteral("LastDB"), parser.value(QStringLiteral("db")));
    write(QStringLiteral("UserName"), parser.value(QStringLiteral("user")));
    write(QStringLiteral("Password"), ScrambleOptionText(password));
    write(QStringLiteral("PendingFolder"), QDir(parser.value(QStringLiteral("pending"))).absolutePath());
    write(QStringLiteral("DoneFolder"), QDir(parser.value(QStringLiteral("done"))).absolutePath());
    write(QStringLiteral("InclSubFolder"), QStringLiteral("F"));

    // The customer payment spreads its amount over the open invoices by itself.
    WriteOption(optionPath, QStringLiteral("AutoKO-AR_PM"), QStringLiteral("T"), QStringLiteral("String"));

    // The list's own order posts the items and the customer before the documents that name them,
    // and a credit note before its knock-off.
    const QStringList ticked = {QStringLiteral("Maintain Agent"),         QStringLiteral("Maintain Area"),
                                QStringLiteral("Maintain Term"),          QStringLiteral("Maintain Project"),
                                QStringLiteral("Maintain Stock Item"),    QStringLiteral("Maintain Customer - New"),
                                QStringLiteral("Sales Invoice"),          QStringLiteral("Customer Invoice"),
                                QStringLiteral("Customer Credit Note"),   QStringLiteral("Customer Credit Note - Knock Off"),
                                QStringLiteral("Customer Payment")};
    AutoPostList::resetTicked(optionPath, ticked);
    return 0;
}
