#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>

// The program's one log, newest line first, as the main window's log pane shows it. New lines
// are kept in the option file (the newest LogCount of them, as PostLog) and, with ExpLog "T",
// the whole log in a file per day. Progress lines overwrite the newest line and touch no file.
class AppLog : public QObject
{
    Q_OBJECT
public:
    // Kept when LogCount is missing or not a whole number: the settings window writes it, but a
    // log must survive an option file that never saw that window.
    static constexpr int kDefaultLogCount = 1000;
    // Progress lines between forced repaints of the pane.
    static constexpr int kRepaintEvery = 1000;

    explicit AppLog(QObject *parent = nullptr);

    void setOptionPath(const QString &path);
    QString optionPath() const { return m_optionPath; }

    // The pane's lines, newest first.
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    void setText(const QString &text); // fills the pane (PostLog at start-up); saves nothing

    // AType 0 adds a new line; any other value overwrites the newest line.
    void AddLog(const QString &AStr, int AType = 0);
    void SaveLog();

    int ACounter = 0;

    static QString formatLine(const QDateTime &when, const QString &text);
    static QString dayFileName(const QString &folder, const QDate &day);

Q_SIGNALS:
    void lineAdded(const QString &line);       // put on top of the pane
    void newestLineReplaced(const QString &line);
    void textReset(const QString &text);
    void statusLine(const QString &line);      // the status bar shows the newest line
    void repaintDue();                         // let the window catch up after many progress lines

private:
    QString m_optionPath;
    QStringList m_lines;
};
