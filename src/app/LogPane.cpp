#include "LogPane.h"

#include "AppLog.h"
#include "StatusLineButton.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

LogPane::LogPane(AppLog &log, QPlainTextEdit &pane, StatusLineButton &status, QObject *parent)
    : QObject(parent)
    , m_pane(pane)
    , m_statusButton(status)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kBatchMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &LogPane::showWaiting);
    connect(&log, &AppLog::lineAdded, this, &LogPane::lineAdded);
    connect(&log, &AppLog::newestLineReplaced, this, &LogPane::newestLineReplaced);
    connect(&log, &AppLog::textReset, this, &LogPane::textReset);
    connect(&log, &AppLog::statusLine, this, &LogPane::statusLine);
    connect(&log, &AppLog::repaintDue, this, &LogPane::repaintDue);
    connect(&log, &AppLog::busyOperationEnded, this, &LogPane::busyOperationEnded);
}

void LogPane::setBatched(bool on)
{
    m_batched = on;
    if (!on)
        showWaiting();
}

void LogPane::lineAdded(const QString &line)
{
    m_added.append(line);
    shown();
}

void LogPane::newestLineReplaced(const QString &line)
{
    if (m_added.isEmpty())
        m_replacement = line;
    else
        m_added.last() = line;
    shown();
}

void LogPane::textReset(const QString &text)
{
    m_added.clear();
    m_replacement.reset();
    m_pane.setPlainText(text);
}

void LogPane::statusLine(const QString &line)
{
    m_statusText = line;
    shown();
}

void LogPane::busyOperationEnded()
{
    // A pane whose window paints nothing (an unattended run off screen) is caught up by the timer:
    // three busy operations a file would otherwise lay out the pane three times for each file.
    if (m_pane.updatesEnabled())
        showWaiting();
    else
        shown();
}

void LogPane::shown()
{
    if (!m_batched)
        showWaiting();
    else if (!m_timer.isActive())
        m_timer.start();
}

void LogPane::showWaiting()
{
    m_timer.stop();
    if (!m_replacement && m_added.isEmpty() && !m_statusText)
        return;
    // Placed by position in one edit block, the writing cursor lays out no line of the pane.
    QTextCursor cursor(m_pane.document());
    cursor.beginEditBlock();
    if (m_replacement) {
        const QTextBlock newest = m_pane.document()->firstBlock();
        cursor.setPosition(newest.position() + newest.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(*m_replacement);
        m_replacement.reset();
    }
    const bool adding = !m_added.isEmpty();
    if (adding) {
        // The newest line goes on top: the waiting lines in reverse, in one insertion.
        QStringList newestFirst;
        newestFirst.reserve(m_added.size());
        for (auto it = m_added.crbegin(); it != m_added.crend(); ++it)
            newestFirst.append(*it);
        m_added.clear();
        QString text = newestFirst.join(QLatin1Char('\n'));
        if (!m_pane.document()->isEmpty())
            text += QLatin1Char('\n');
        cursor.setPosition(0);
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    // Bringing the newest line into view lays out the lines around it: only for someone who sees them.
    if (adding && m_pane.isVisible() && m_pane.updatesEnabled())
        m_pane.moveCursor(QTextCursor::Start);
    if (m_statusText) {
        m_statusButton.setLine(*m_statusText);
        m_statusText.reset();
    }
}

void LogPane::repaintDue()
{
    showWaiting();
    m_pane.moveCursor(QTextCursor::Start);
    m_pane.ensureCursorVisible();
    QCoreApplication::processEvents();
}
