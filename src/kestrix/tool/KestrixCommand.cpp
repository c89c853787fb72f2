/*
 * Runs one verb per call. The verb is taken from the arguments, and its method builds its own
 * option parser, checks the options and only then touches the database list or a database.
 * Failures travel as AppError up to run, which prints the message and turns it into exit code 1; a
 * printed help text travels the same way as UsageShown and ends with 0. Results go to m_out, while
 * errors and notices go to m_err, so the output of a verb can be piped. A login that succeeds is
 * the exception: it ends the process itself and does not come back to run.
 */
#include "KestrixCommand.h"

#include "CompanyCreator.h"
#include "CompanyDirectory.h"
#include "LoginSessions.h"
#include "StandInServer.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const char kUsage[] = "Usage: kestrix create|login|sql --dcf FILE --db NAME ...\n"
                      "  create  make a company database and list it in a database-list file\n"
                      "  login   log in and hold the login until the process is ended\n"
                      "  sql     print the rows of one SELECT statement\n"
                      "kestrix VERB --help shows the options of a verb.\n";

// Must be called before parse, which asks for the "help" option by name and so needs it
// registered.
void addCommonOptions(QCommandLineParser &parser, const QString &command, const QString &description)
{
    parser.setApplicationDescription(QStringLiteral("kestrix ") + command + QStringLiteral(": ") + description);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dcf"), QStringLiteral("Database-list file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("db"), QStringLiteral("Database file name in the list."), QStringLiteral("name")});
}

// The parser's help names the program as started; it names the verb too, as the user typed both.
QString verbHelp(const QCommandLineParser &parser, const QString &invoked)
{
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    // The program's name is the stretch between "Usage: " and " [options]", and only that is
    // replaced. With "Usage: ./kestrix [options]" the name starts at 7 and ends at 16, so 9
    // characters give way to "./kestrix sql". A help text of another form is returned unchanged.
    const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(usage) && options > usage.size())
        text.replace(usage.size(), options - usage.size(), invoked);
    return text;
}

// Thrown when the verb's usage was asked for and printed: the command ends at once, with success.
struct UsageShown
{
};

// Stops at the first missing name. An option given with empty text counts as missing too, while
// one with a default value passes even when the user leaves it out.
void requireOptions(const QCommandLineParser &parser, const QStringList &names)
{
    for (const QString &name : names) {
        if (parser.value(name).isEmpty())
            throw AppError(QStringLiteral("Missing --%1").arg(name));
    }
}

// The login lasts until the process is ended; SIGTERM and SIGINT end it in order.
void quitOnSignal(int)
{
    QCoreApplication::quit();
}

} // namespace

int KestrixCommand::run(const QStringList &arguments)
{
    // value(1) is empty when no verb was given, so that case falls through to the usage text below
    // instead of reading past the end of the list.
    const QString command = arguments.value(1);
    // The parser takes the first item for the program's name and skips it, so program and verb are
    // joined into that one item: "kestrix", "sql", "--db", "X" becomes "kestrix sql", "--db", "X".
    // verbHelp shows the same item in its usage line.
    const QStringList rest = QStringList{arguments.value(0) + QLatin1Char(' ') + command} + arguments.mid(2);
    try {
        if (command == QLatin1String("create"))
            return create(rest);
        if (command == QLatin1String("login"))
            return login(rest);
        if (command == QLatin1String("sql"))
            return sql(rest);
        if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
            m_out << kUsage;
            return 0;
        }
        // An unknown or absent verb gives exit code 2, which lets a script tell it from a verb
        // that ran and failed with 1.
        m_err << kUsage;
        return 2;
    } catch (const UsageShown &) {
        return 0;
    } catch (const AppError &error) {
        m_err << error.message() << '\n';
        return 1;
    }
}

void KestrixCommand::parse(QCommandLineParser &parser, const QStringList &arguments)
{
    // QCommandLineParser::process would print and exit the program by itself; parse only reports,
    // so errors and help reach run as exceptions and use this object's streams.
    if (!parser.parse(arguments))
        throw AppError(parser.errorText() + QStringLiteral("\n\n") + verbHelp(parser, arguments.value(0)).trimmed());
    // Handled here, before the caller checks its required options, so that "--help" works without
    // --dcf and --db.
    if (parser.isSet(QStringLiteral("help"))) {
        m_out << verbHelp(parser, arguments.value(0));
        throw UsageShown();
    }
}

// Refuses a name that is listed already, settles folder and server, makes the database and lists
// it last. A failure while the database is made therefore leaves the list without an entry for it.
int KestrixCommand::create(const QStringList &arguments)
{
    QCommandLineParser parser;
    addCommonOptions(parser, QStringLiteral("create"), QStringLiteral("makes a company database and lists it in a database-list file."));
    parser.addOption({QStringLiteral("company"), QStringLiteral("Company name."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("remark"), QStringLiteral("Remark of the profile."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of a new list (default: the list's folder)."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("Firebird server of a new list (default: embedded)."), QStringLiteral("host")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Kestrix user (default ADMIN)."), QStringLiteral("name"), QStringLiteral("ADMIN")});
    parser.addOption({QStringLiteral("password-env"), QStringLiteral("Environment variable holding the user's password."), QStringLiteral("var")});
    parser.addOption({QStringLiteral("db-password-env"), QStringLiteral("Environment variable holding the database user's password."), QStringLiteral("var")});
    parser.addOption({QStringLiteral("build"), QStringLiteral("Build number (default 823)."), QStringLiteral("n"), QStringLiteral("823")});
    parser.addOption({QStringLiteral("legacy-profile"), QStringLiteral("Keep the profile in a PROFILE view instead of SY_PROFILE.")});
    parse(parser, arguments);
    requireOptions(parser, {QStringLiteral("dcf"), QStringLiteral("db"), QStringLiteral("company")});

    const QString dcf = parser.value(QStringLiteral("dcf"));
    QString folder = parser.value(QStringLiteral("folder"));
    QString server = parser.value(QStringLiteral("server"));
    if (QFileInfo::exists(dcf)) {
        // For a new company the lookup is expected to fail, so its AppError becomes an empty
        // location here; a path that is not empty means the name is taken.
        const DatabaseLocation existing = [&] {
            try {
                return CompanyDirectory::locate(dcf, parser.value(QStringLiteral("db")));
            } catch (const AppError &) {
                return DatabaseLocation();
            }
        }();
        if (!existing.path.isEmpty())
            throw AppError(QStringLiteral("%1 is listed in %2 already").arg(parser.value(QStringLiteral("db")), dcf));
    }
    NewCompany newCompany;
    newCompany.companyName = parser.value(QStringLiteral("company"));
    newCompany.remark = parser.value(QStringLiteral("remark"));
    newCompany.user = parser.value(QStringLiteral("user"));
    // The option carries the name of a variable, not the password, which keeps the password out of
    // the process's argument list. A variable that is not set gives a null text.
    newCompany.password = qEnvironmentVariable(parser.value(QStringLiteral("password-env")).toLocal8Bit().constData());
    newCompany.buildNo = parser.value(QStringLiteral("build")).toInt();
    newCompany.legacyProfile = parser.isSet(QStringLiteral("legacy-profile"));
    if (QFileInfo::exists(dcf)) {
        // A list that exists keeps its own server and folder.
        const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(dcf, CompanyDirectory::passPhrase());
        // These replace whatever --folder and --server said; the two options count only when the
        // list is new.
        folder = group->Folder();
        server = group->Server().trimmed();
    }
    // With --dcf /data/demo.dcf and no folder from the option or the list, the folder becomes
    // /data, and --db A.FDB then gives the path /data/A.FDB.
    if (folder.isEmpty())
        folder = QFileInfo(dcf).absolutePath();
    DatabaseLocation location;
    location.server = server;
    location.path = QDir(folder).filePath(parser.value(QStringLiteral("db")));
    // Without this option the password stays as DatabaseLocation sets it up, instead of being
    // overwritten with an empty text.
    if (!parser.value(QStringLiteral("db-password-env")).isEmpty())
        location.password = qEnvironmentVariable(parser.value(QStringLiteral("db-password-env")).toLocal8Bit().constData());
    CompanyCreator::create(location, newCompany);
    CompanyCreator::listInDcf(dcf, folder, server, parser.value(QStringLiteral("db")), newCompany, location);
    m_out << "Created " << location.path << '\n';
    return 0;
}

// The session is published after Login has returned without an error and withdrawn when the event
// loop ends, so a failed login publishes nothing.
int KestrixCommand::login(const QStringList &arguments)
{
    QCommandLineParser parser;
    addCommonOptions(parser, QStringLiteral("login"), QStringLiteral("logs in and holds the login until the process is ended."));
    parser.addOption({QStringLiteral("user"), QStringLiteral("Kestrix user."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("password-env"), QStringLiteral("Environment variable holding the password."), QStringLiteral("var")});
    parse(parser, arguments);
    requireOptions(parser, {QStringLiteral("dcf"), QStringLiteral("db"), QStringLiteral("user")});
    StandInServer server;
    const QString password = qEnvironmentVariable(parser.value(QStringLiteral("password-env")).toLocal8Bit().constData());
    server.Login(parser.value(QStringLiteral("user")), password, parser.value(QStringLiteral("dcf")), parser.value(QStringLiteral("db")));
    // The list's path is made absolute so that its meaning does not depend on the folder this
    // process was started in.
    LoginSessions::publish({QCoreApplication::applicationPid(), QFileInfo(parser.value(QStringLiteral("dcf"))).absoluteFilePath(),
                            parser.value(QStringLiteral("db")), parser.value(QStringLiteral("user"))});
    std::signal(SIGTERM, quitOnSignal);
    std::signal(SIGINT, quitOnSignal);
    for (const QString &notice : server.companyNotices())
        m_err << notice << Qt::endl;
    // Qt::endl flushes. The event loop below blocks until the process is told to end, and without
    // the flush a program waiting for this line through a pipe would not see it until then.
    m_out << "Logged in to " << parser.value(QStringLiteral("db")) << " as " << parser.value(QStringLiteral("user")) << Qt::endl;
    const int code = QCoreApplication::exec();
    LoginSessions::withdraw();
    // A login holds no work of its own. Detaching from the embedded engine while another process
    // has the database open can spin in the engine for minutes, holding its lock folder and so
    // stalling every other user of embedded databases on the machine: end as a killed Kestrix ends.
    m_out.flush();
    // _Exit runs no destructors and flushes nothing, so buffered text has to be written out by
    // hand. The text streams come first because they may write into the buffers of the C streams,
    // which fflush(nullptr) then empties.
    m_err.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

// Uses attach instead of Login, so it needs no Kestrix user and publishes no session.
int KestrixCommand::sql(const QStringList &arguments)
{
    QCommandLineParser parser;
    addCommonOptions(parser, QStringLiteral("sql"), QStringLiteral("prints the rows of one SELECT statement, tab-separated, under a line of column names."));
    parser.addPositionalArgument(QStringLiteral("statement"), QStringLiteral("One SELECT statement."));
    parse(parser, arguments);
    requireOptions(parser, {QStringLiteral("dcf"), QStringLiteral("db")});
    // The shell must pass the statement as a single quoted argument: SELECT CODE FROM AGENT
    // without quotes arrives as four and is refused.
    if (parser.positionalArguments().size() != 1)
        throw AppError(QStringLiteral("Give exactly one statement"));
    StandInServer server;
    server.attach(CompanyDirectory::locate(parser.value(QStringLiteral("dcf")), parser.value(QStringLiteral("db"))));
    MemTable rows;
    DataPacket::read(rows, server.DBManager().Execute(parser.positionalArguments().first()));
    // Written before the loop, so a query without rows still prints its column names.
    m_out << rows.fieldNames().join(QLatin1Char('\t')) << '\n';
    for (rows.first(); !rows.eof(); rows.next()) {
        QStringList cells;
        for (int i = 0; i < rows.fieldCount(); ++i)
            cells << rows.asString(i);
        m_out << cells.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
}
