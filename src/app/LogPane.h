#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class AppLog;
class StatusLineButton;
class QPlainTextEdit;

// The log as the main window's pane and status bar show it. Interactively each line shows as it
// is written. In an unattended run the lines wait and reach the pane together, at most a few
// times a second and at the end of every busy operation while the pane paints: laying out the pane and the status bar
// for every line of a run of thousands of rows took longer than posting the rows.
class LogPane : public QObject
{
    Q_OBJECT
public:
    // The longest a line waits for the pane.
    static constexpr int kBatchMilliseconds = 250;

    LogPane(AppLog &log, QPlainTextEdit &pane, StatusLineButton &status, QObject *parent = nullptr);

    void setBatched(bool on); // switching it off shows what waits
    void showWaiting();
    bool waiting() const { return !m_added.isEmpty() || m_replacement || m_statusText; }

private:
    void lineAdded(const QString &line);
    void newestLineReplaced(const QString &line);
    void textReset(const QString &text);
    void statusLine(const QString &line);
    void repaintDue();
    void busyOperationEnded();
    void shown(); // shows at once unless batched, else makes sure the wait ends

    QPlainTextEdit &m_pane;
    StatusLineButton &m_statusButton;
    bool m_batched = false;
    QStringList m_added;                 // oldest first, to go on top of the pane
    std::optional<QString> m_replacement; // overwrites the pane's newest line before them
    std::optional<QString> m_statusText; // the newest line, for the status bar
    QTimer m_timer;
};
