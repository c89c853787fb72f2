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

const QString kErrorMarker = QStringLiteral("Error : ");

QString messageOf(const std::exception &error)
{
    const auto *app = dynamic_cast<const AppError *>(&error);
    QString message = app ? app->message() : QString::fromLocal8Bit(error.what());
    return message.replace(QLatin1Char('\r'), QLatin1Char(' '));
}

QString errorLine(const std::exception &error)
{
    return kErrorMarker + messageOf(error);
}

QString withoutMarker(const QString &line)
{
    return line.startsWith(kErrorMarker) ? line.mid(kErrorMarker.size()) : line;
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

QString AutoRun::endLine(int exitCode)
{
    QString how;
    switch (exitCode) {
    case Completed:
        how = QStringLiteral("completed");
        break;
    case Failed:
        how = QStringLiteral("failed");
        break;
    case ListOutdated:
        how = QStringLiteral("the auto post list must be reset");
        break;
    default:
        how = QStringLiteral("stopped by a signal");
        break;
    }
    return QStringLiteral("Unattended run ended : %1, exit code %2").arg(how).arg(exitCode);
}

void AutoRun::fail(const QString &reason)
{
    m_exitCode = Failed;
    if (m_reason.isEmpty())
        m_reason = reason;
}

void AutoRun::noteFailure(const QString &line)
{
    if (!m_running)
        return;
    fail(QStringLiteral("%1 (settings of the run in %2)").arg(withoutMarker(line), m_host.sOptionPath()));
}

void AutoRun::requestStop(const QString &by, int exitCode, const QString &reason)
{
    if (m_stopCode != 0)
        return;
    m_stopBy = by;
    m_stopCode = exitCode;
    m_stopReason = reason.isEmpty() ? QStringLiteral("%1 stopped the run; the log is in %2").arg(by, m_host.sOptionPath()) : reason;
}

bool AutoRun::optionFileReadable()
{
    try {
        ReadOption(m_host.sOptionPath(), QStringLiteral("AutoPostListVersion"));
        return true;
    } catch (const std::exception &error) {
        log(errorLine(error));
        fail(messageOf(error));
        return false;
    }
}

void AutoRun::FormActivate()
{
    if (!m_host.AAuto() || m_running)
        return;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });
    m_exitCode = Completed;
    m_reason.clear();

    try {
        m_host.KillTask();
        m_host.dropBizApp();
        m_host.CheckLogin();
    } catch (const std::exception &error) {
        log(errorLine(error)); // no automation server: the login check below ends the run
    }

    // A missing or corrupt option file is a failed run, not a list to reset.
    if (!optionFileReadable()) {
        if (!m_host.settingsWindowOpen())
            end(Failed);
        return;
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
        m_reason = QStringLiteral("The auto post list in %1 must be reset in \"File > Auto Import Settings...\"")
                       .arg(m_host.sOptionPath());
        if (!m_host.settingsWindowOpen())
            end(ListOutdated);
        return;
    }
    if (!m_host.loggedIn()) {
        // CheckLogin has logged why; without Kestrix no entry could post a single record.
        log(kNotLoggedInLine);
        fail(QStringLiteral("Kestrix did not log in with the login stored in %1; nothing was imported").arg(m_host.sOptionPath()));
        if (!m_host.settingsWindowOpen())
            end(Failed);
        return;
    }

    m_host.ShowWait([this] {
        try {
            AutoExe();
        } catch (const std::exception &error) {
            log(errorLine(error));
            fail(messageOf(error));
        }
    });
    m_host.setAAuto(false);
    if (m_stopCode != 0) {
        m_exitCode = m_stopCode;
        m_reason = m_stopReason;
    }
    if (!m_host.settingsWindowOpen() || m_stopCode != 0)
        end(m_exitCode);
}

void AutoRun::AutoExe()
{
    m_host.processEvents();
    log(kBanner);
    log(QStringLiteral("Import Program Started..."));
    RemoveUnfinishedFtpDownloads(m_host.serviceContext());
    if (m_stopCode == 0 && ReadOption(m_host.sOptionPath(), QStringLiteral("UsingFTP")) == QLatin1String("T")) {
        fetchFtp();
        // A stop that gave the fetch up is seen before the first entry begins.
        m_host.processEvents();
    }

    for (const AutoPostEntry &entry : AutoPostList::read(m_host.sOptionPath())) {
        m_host.closeChildWindows();
        if (m_stopCode != 0) {
            log(QStringLiteral("Error : %1 stopped the run before %2 - %3").arg(m_stopBy, entry.description, entry.bizObj));
            return;
        }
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
            // The error box a user would have seen: the run goes on, but it has failed.
            log(errorLine(error));
            fail(QStringLiteral("%1 (settings of the run in %2)").arg(messageOf(error), m_host.sOptionPath()));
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
    QString failure;
    const auto addLog = context.addLog;
    context.addLog = [&failure, addLog](const QString &text, int kind) {
        if (failure.isEmpty() && text.startsWith(kErrorMarker))
            failure = withoutMarker(text);
        if (addLog)
            addLog(text, kind);
    };
    GetFTPFile(context);
    if (!failure.isEmpty())
        fail(QStringLiteral("The FTP fetch failed: %1 (FTP settings in %2)").arg(failure, m_host.sOptionPath()));
}

void AutoRun::end(int exitCode)
{
    m_exitCode = exitCode;
    if (exitCode == Completed)
        m_reason.clear();
    m_host.KillTask();
    // A stopped run ends as soon as it can: whoever stopped it is waiting.
    if (m_stopCode == 0)
        m_host.sleep(5000);
    m_host.setAAuto(false);
    // Saving what waited may have failed just now: the run then did not complete.
    if (exitCode == Completed && m_stopCode != 0) {
        exitCode = m_stopCode;
        m_exitCode = exitCode;
        m_reason = m_stopReason;
    }
    log(endLine(exitCode));
    m_host.quit(exitCode);
}
