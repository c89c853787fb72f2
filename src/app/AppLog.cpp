/*
 * Keeps the log in memory newest line first, tells the views about each change by signals, and
 * writes the newest lines to the option file. AddLog puts a line in the pane's list and in the
 * unsaved list, then lineToSave either saves at once or leaves the line to the timer. A successful
 * save moves the unsaved lines into the saved list. Those two lists have their own mutex because
 * storeLastLines may rebuild PostLog from them on another thread, without touching the pane's
 * list.
 */
#include "AppLog.h"

#include "AppError.h"
#include "OptionStore.h"

#include "TableFile.h"

#include <QDir>
#include <QStringBuilder>

#include <optional>

AppLog::AppLog(QObject *parent)
    : QObject(parent)
{
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &AppLog::flush);
}

AppLog::~AppLog()
{
    // A batched line may still be waiting for the timer, which dies with this object.
    flush();
}

void AppLog::setOptionPath(const QString &path)
{
    m_optionPath = path;
}

void AppLog::setText(const QString &text)
{
    // Splitting an empty text would give one empty line, so it is handled apart. SaveLog joins
    // lines with CR LF, hence the carriage returns cut off below.
    m_lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    Q_EMIT textReset(this->text());
}

QString AppLog::formatLine(const QDateTime &when, const QString &text)
{
    return QStringLiteral("[%1] %2 ").arg(when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), text);
}

QString AppLog::dayFileName(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
}

void AppLog::AddLog(const QString &AStr, int AType)
{
    // The stamp shows seconds: the local time is asked once a second, not once a line, since
    // each time the C library may read the time zone file again.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stamp = formatLine(QDateTime::fromMSecsSinceEpoch(second * 1000), QString());
        // With an empty text formatLine gives "[stamp]" and two spaces; cutting both leaves the
        // bare stamp that each line of this second starts with.
        m_stamp.chop(2);
    }
    const QString line = m_stamp % QLatin1Char(' ') % AStr % QLatin1Char(' ');
    Q_EMIT statusLine(line);
    if (AType != 0 && !m_lines.isEmpty())
        m_lines.removeFirst();
    prependLines(line);
    // Must come before lineToSave: a save empties the unsaved list, and a line added after it
    // would be stored twice by storeLastLines.
    keepUnsaved(line, AType != 0);
    if (AType == 0) {
        Q_EMIT lineAdded(line);
        if (m_echo) {
            // The line ends in a space, which the echo drops.
            std::fputs(QStringView(line).chopped(1).toLocal8Bit().constData(), m_echo);
            std::fputc('\n', m_echo);
            std::fflush(m_echo);
        }
        lineToSave(AStr);
        ACounter = 0;
    } else {
        Q_EMIT newestLineReplaced(line);
        ++ACounter;
    }
    if (ACounter >= kRepaintEvery) {
        Q_EMIT repaintDue();
        ACounter = 0;
    }
}

// A text with line breaks makes as many lines of the pane; most have none and are taken as they are.
void AppLog::prependLines(const QString &line)
{
    if (!line.contains(QLatin1Char('\n'))) {
        m_lines.prepend(line);
        return;
    }
    const QStringList parts = line.split(QLatin1Char('\n'));
    // Going backwards leaves the first part on top: "a\nb" puts a above b.
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        m_lines.prepend(parts.at(i));
}

void AppLog::keepUnsaved(const QString &line, bool replacesNewest)
{
    std::lock_guard<std::mutex> saved(m_savedMutex);
    // A line already saved stays in PostLog under the line that replaces it.
    if (replacesNewest && !m_unsavedLines.isEmpty())
        m_unsavedLines.removeFirst();
    const QStringList parts = line.split(QLatin1Char('\n'));
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        m_unsavedLines.prepend(parts.at(i));
    // storeLastLines writes no more than m_savedCount lines, so older ones need not be held; this
    // bounds the list when saves keep failing.
    if (m_unsavedLines.size() > m_savedCount)
        m_unsavedLines.resize(m_savedCount);
}

bool AppLog::savesAtOnce(const QString &text)
{
    static const QStringList closing = {
        QStringLiteral("Error"),
        QStringLiteral("No file to Import... - "),
        QStringLiteral("Import Done..."),
    };
    for (const QString &start : closing) {
        if (text.startsWith(start))
            return true;
    }
    return false;
}

void AppLog::lineToSave(const QString &text)
{
    // An invalid m_sinceSave means nothing was saved yet, so the first line goes out at once.
    if (!m_batched || savesAtOnce(text) || !m_sinceSave.isValid() || m_sinceSave.elapsed() >= kBatchMilliseconds) {
        SaveLog();
        return;
    }
    m_pending = true;
    // A running timer is not restarted, or a steady flow of lines would put the save off for ever.
    // If the last save began 300 ms ago, the timer gets the remaining 700 ms.
    if (!m_saveTimer.isActive())
        m_saveTimer.start(static_cast<int>(qMax<qint64>(0, kBatchMilliseconds - m_sinceSave.elapsed())));
}

void AppLog::setBatched(bool on)
{
    m_batched = on;
    if (!on)
        flush();
}

void AppLog::flush()
{
    if (m_pending)
        SaveLog();
}

void AppLog::SaveLog()
{
    // Cleared before the write, so a failed save is not repeated by the timer or flush; the next
    // new line brings the next attempt.
    m_pending = false;
    m_saveTimer.stop();
    m_sinceSave.start();
    if (m_optionPath.isEmpty())
        return;
    // The log must never break the action that writes it: a line that cannot be kept stays in
    // the pane, and the first failure is reported once.
    std::optional<Settings> settings;
    try {
        settings = currentSettings();
        const int keep = settings->logCount;
        // The newest lines come first, so the cut drops the oldest. A negative LogCount keeps
        // none.
        const QStringList kept = keep < m_lines.size() ? m_lines.mid(0, qMax(0, keep)) : m_lines;
        {
            std::lock_guard<std::timed_mutex> file(m_fileMutex);
            WriteOption(m_optionPath, QStringLiteral("PostLog"), kept.join(QStringLiteral("\r\n")), QStringLiteral("Memo"));
        }
        // Reached only when the write succeeded; after a failure the unsaved lines stay available
        // to storeLastLines.
        std::lock_guard<std::mutex> saved(m_savedMutex);
        m_savedLines = kept;
        m_unsavedLines.clear();
        m_savedCount = qMax(0, keep);
    } catch (const std::exception &error) {
        if (m_saveError.isEmpty()) {
            const auto *app = dynamic_cast<const AppError *>(&error);
            m_saveError = QStringLiteral("The log could not be saved in the option file %1: %2")
                              .arg(m_optionPath, app ? app->message() : QString::fromLocal8Bit(error.what()));
            Q_EMIT saveFailed(m_saveError);
        }
        return;
    }
    // A day file is a copy for the reader's convenience: failing to write it is ignored.
    if (settings->dayFileFolder.isEmpty())
        return;
    try {
        TableFile::save(dayFileName(settings->dayFileFolder, QDate::currentDate()), text().toUtf8() + '\n');
    } catch (const std::exception &) {
    }
}

void AppLog::storeLastLines(const QStringList &texts)
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines;
    for (const QString &text : texts) {
        const QString line = formatLine(now, text);
        // The texts come oldest first: prepending turns them newest first for PostLog, while the
        // echo keeps their order.
        lines.prepend(line);
        if (m_echo) {
            std::fputs(line.chopped(1).toLocal8Bit().constData(), m_echo);
            std::fputc('\n', m_echo);
            std::fflush(m_echo);
        }
    }
    // The window's thread may be stuck inside a write, so the wait is limited to two seconds. Once
    // taken, the lock is held until this write is over.
    std::unique_lock<std::timed_mutex> file(m_fileMutex, std::defer_lock);
    if (m_optionPath.isEmpty() || !file.try_lock_for(std::chrono::seconds(2)))
        return;
    QStringList kept;
    int keep = 0;
    {
        std::lock_guard<std::mutex> saved(m_savedMutex);
        // Newest to oldest, as in the pane. With a limit of 1000, 2 new lines, 5 unsaved and 1000
        // saved, the 7 oldest saved lines fall off.
        kept = lines + m_unsavedLines + m_savedLines;
        keep = m_savedCount;
    }
    try {
        WriteOption(m_optionPath, QStringLiteral("PostLog"), kept.mid(0, keep).join(QStringLiteral("\r\n")), QStringLiteral("Memo"));
    } catch (const std::exception &) {
    }
}

// Batched, the settings are read again at most once a second, like the log is saved.
const AppLog::Settings &AppLog::currentSettings()
{
    if (m_batched && m_settingsRead.isValid() && m_settingsRead.elapsed() < kBatchMilliseconds)
        return m_settings;
    // If a read below throws, the half-filled settings must not pass as fresh at the next call.
    m_settingsRead.invalidate();
    bool ok = false;
    // A text such as "abc" fails to convert and gives the default; a negative number is kept here
    // and clamped by SaveLog.
    const int count = ReadOption(m_optionPath, QStringLiteral("LogCount")).trimmed().toInt(&ok);
    m_settings.logCount = ok ? count : kDefaultLogCount;
    m_settings.dayFileFolder.clear();
    if (ReadOption(m_optionPath, QStringLiteral("ExpLog")) == QLatin1String("T"))
        m_settings.dayFileFolder = ReadOption(m_optionPath, QStringLiteral("ExpLogFolder"));
    m_settingsRead.start();
    return m_settings;
}
