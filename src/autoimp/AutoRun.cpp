#include "AutoRun.h"

#include "AppError.h"
#include "AutoPostList.h"
#include "AutoRunHost.h"
#include "FtpFetch.h"
#include "OptionStore.h"

#include <QDateTime>
#include <QScopeGuard>

const QString AutoRun::kBanner = QString(90, QLatin1Char('='));
const QString AutoRun::kNotLoggedInLine = QStringLiteral("Error : Kestrix is not logged in. Nothing was imported.");
const QString AutoRun::kListOutdatedLine =
    QStringLiteral("Error : Auto Post List Had update. Please Resetup the Auto Import Settings...");

namespace {

QString errorLine(const std::exception &error)
{
    const auto *app = dynamic_cast<const AppError *>(&error);
    QString message = app ? app->message() : QString::fromLocal8Bit(error.what());
    return QStringLiteral("Error : ") + message.replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace

AutoRun::AutoRun(AutoRunHost &host)
    : m_host(host)
{
}

void AutoRun::log(const QString &text)
{
    m_host.AddLog(text, 0);
}

void AutoRun::FormActivate()
{
    if (!m_host.AAuto() || m_running)
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    m_exitCode = Completed;

    try {
        m_host.KillTask();
        m_host.dropBizApp();
        m_host.CheckLogin();
    } catch (const std::exception &error) {
        log(errorLine(error)); // no automation server: the login check below ends the run
    }

    bool current = false;
    try {
        current = AutoPostList::versionCurrent(m_host.sOptionPath());
        if (!current)
            log(kListOutdatedLine);
    } catch (const std::exception &error) {
        log(errorLine(error));
    }
    if (!current) {
        // With the settings window open the user can reset the list; the next activation runs.
        if (!m_host.settingsWindowOpen())
            end(ListOutdated);
        return;
    }
    if (!m_host.loggedIn()) {
        // CheckLogin has logged why; without Kestrix no entry could post a single record.
        log(kNotLoggedInLine);
        if (!m_host.settingsWindowOpen())
            end(Failed);
        return;
    }

    m_host.ShowWait([this] {
        try {
            AutoExe();
        } catch (const std::exception &error) {
            log(errorLine(error));
            m_exitCode = Failed;
        }
    });
    m_host.setAAuto(false);
    if (!m_host.settingsWindowOpen())
        end(m_exitCode);
}

void AutoRun::AutoExe()
{
    m_host.processEvents();
    log(kBanner);
    log(QStringLiteral("Import Program Started..."));
    if (ReadOption(m_host.sOptionPath(), QStringLiteral("UsingFTP")) == QLatin1String("T"))
        fetchFtp();

    for (const AutoPostEntry &entry : AutoPostList::read(m_host.sOptionPath())) {
        m_host.closeChildWindows();
        if (!entry.checked)
            continue;
        log(QStringLiteral("Begin Posting %1 - %2...").arg(entry.description, entry.bizObj));
        m_host.setHandOver(entry.description + QStringLiteral("...") + QStringLiteral("-Auto"), entry.bizObj.toUpper(),
                           entry.description.contains(QStringLiteral("- New")));
        if (entry.ftype < AutoPostList::TableSingle || entry.ftype > AutoPostList::TableMultiARAPSLPH)
            continue;
        try {
            if (!m_host.createWindow(entry.ftype))
                log(QStringLiteral("Not available : %1 - %2 (window type %3) is skipped")
                        .arg(entry.description, entry.bizObj)
                        .arg(entry.ftype));
        } catch (const std::exception &error) {
            log(errorLine(error));
        }
    }

    log(QStringLiteral("Import Done..."));
    WriteOption(m_host.sOptionPath(), QStringLiteral("LastDate"), QString::number(QDateTime::currentSecsSinceEpoch()),
                QStringLiteral("Memo"));
}

// The fetch logs and swallows its own errors; an "Error : " line it writes marks the run failed
// for the scheduler, while the run goes on with what the pending folder holds.
void AutoRun::fetchFtp()
{
    ServiceContext context = m_host.serviceContext();
    bool failed = false;
    const auto addLog = context.addLog;
    context.addLog = [&failed, addLog](const QString &text, int kind) {
        if (text.startsWith(QLatin1String("Error : ")))
            failed = true;
        if (addLog)
            addLog(text, kind);
    };
    GetFTPFile(context);
    if (failed)
        m_exitCode = Failed;
}

void AutoRun::end(int exitCode)
{
    m_exitCode = exitCode;
    m_host.KillTask();
    m_host.sleep(5000);
    m_host.setAAuto(false);
    m_host.quit(exitCode);
}
