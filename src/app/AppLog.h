#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <mutex>

// The program's one log, newest line first, as the main window's log pane shows it. New lines
// are kept in the option file (the newest LogCount of them, as PostLog) and, with ExpLog "T",
// the whole log in a file per day. Progress lines overwrite the newest line and touch no file.
//
// Interactively every new line is saved at once. An unattended run logs thousands of lines, and
// rewriting the whole option file for each made the run several times slower than its posting:
// batched, the log is saved at most once a second, at once for an error line or a line that
// ends an entry without files or the run, and on flush(). An echo stream gets every new line as
// it comes.
//
// A log that cannot be kept is never silent: the first failed save of PostLog is reported
// (saveFailed, saveError) so that an unattended run does not end as if its log were there.
class AppLog : public QObject
{
    Q_OBJECT
public:
    // Kept when LogCount is missing or not a whole number: the settings window writes it, but a
    // log must survive an option file that never saw that window.
    static constexpr int kDefaultLogCount = 1000;
    // Progress lines between forced repaints of the pane.
    static constexpr int kRepaintEvery = 1000;
    // The longest a batched line waits for the option file.
    static constexpr int kBatchMilliseconds = 1000;

    explicit AppLog(QObject *parent = nullptr);
    ~AppLog() override;

    void setOptionPath(const QString &path);
    QString optionPath() const { return m_optionPath; }

    // The pane's lines, newest first.
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    void setText(const QString &text); // fills the pane (PostLog at start-up); saves nothing

    // AType 0 adds a new line; any other value overwrites the newest line.
    void AddLog(const QString &AStr, int AType = 0);
    void SaveLog();
    // A busy operation has written its elapsed line: what the log's views hold back shows now.
    void endOfBusyOperation() { Q_EMIT busyOperationEnded(); }

    void setBatched(bool on); // switching it off saves what waits
    bool batched() const { return m_batched; }
    void flush();             // saves now when a new line waits
    bool pending() const { return m_pending; }
    // Each new line, oldest first, as "[stamp] text" with a line break; nullptr for none.
    void setEcho(std::FILE *stream) { m_echo = stream; }

    // Why PostLog could not be written, naming the option file; empty while every save went well.
    QString saveError() const { return m_saveError; }

    // New lines (oldest first) written to the echo and put on top of PostLog as last saved and the
    // lines that waited for the next save, from any thread and without the window's thread: the
    // last words of a program that must end while its thread is stuck. Gives up on PostLog when a
    // save of the window's thread holds the file for longer than a moment.
    void storeLastLines(const QStringList &texts);

    int ACounter = 0;

    static QString formatLine(const QDateTime &when, const QString &text);
    static QString dayFileName(const QString &folder, const QDate &day);
    // Lines after which a batched log is saved at once: errors, and the lines that end an entry
    // without files or the run of an unattended run. A file that went well waits for the
    // second like any other line: a durable write per file would cost more than its rows.
    static bool savesAtOnce(const QString &text);

Q_SIGNALS:
    void lineAdded(const QString &line);       // put on top of the pane
    void newestLineReplaced(const QString &line);
    void textReset(const QString &text);
    void statusLine(const QString &line);      // the status bar shows the newest line
    void repaintDue();                         // let the window catch up after many progress lines
    void busyOperationEnded();
    void saveFailed(const QString &reason);    // once, at the first save of PostLog that failed

private:
    struct Settings
    {
        int logCount = kDefaultLogCount;
        QString dayFileFolder; // empty: no day file
    };
    void lineToSave(const QString &text);
    void prependLines(const QString &line); // on top of the pane's lines
    void keepUnsaved(const QString &line, bool replacesNewest);
    const Settings &currentSettings();

    QString m_optionPath;
    QStringList m_lines;
    bool m_batched = false;
    bool m_pending = false;
    QElapsedTimer m_sinceSave;
    Settings m_settings;
    QElapsedTimer m_settingsRead;
    QTimer m_saveTimer;
    std::FILE *m_echo = nullptr;
    QString m_saveError;
    qint64 m_stampSecond = -1; // the second, since the epoch, that m_stamp shows
    QString m_stamp;           // "[dd/MM/yyyy hh:mm:ss]"
    std::timed_mutex m_fileMutex;  // a write of PostLog
    std::mutex m_savedMutex;
    QStringList m_savedLines;      // what PostLog holds since the last save
    QStringList m_unsavedLines;    // the pane's lines on top of those, newest first
    std::atomic<int> m_savedCount {kDefaultLogCount};
};
