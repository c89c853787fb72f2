#include "AppLog.h"

#include "OptionStore.h"

#include <QDir>
#include <QSaveFile>

AppLog::AppLog(QObject *parent)
    : QObject(parent)
{
}

void AppLog::setOptionPath(const QString &path)
{
    m_optionPath = path;
}

void AppLog::setText(const QString &text)
{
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
    const QString line = formatLine(QDateTime::currentDateTime(), AStr);
    Q_EMIT statusLine(line);
    const QStringList parts = line.split(QLatin1Char('\n'));
    if (AType == 0) {
        for (qsizetype i = parts.size() - 1; i >= 0; --i)
            m_lines.prepend(parts.at(i));
        Q_EMIT lineAdded(line);
        SaveLog();
        ACounter = 0;
    } else {
        if (m_lines.isEmpty())
            m_lines = parts;
        else {
            m_lines.removeFirst();
            for (qsizetype i = parts.size() - 1; i >= 0; --i)
                m_lines.prepend(parts.at(i));
        }
        Q_EMIT newestLineReplaced(line);
        ++ACounter;
    }
    if (ACounter >= kRepaintEvery) {
        Q_EMIT repaintDue();
        ACounter = 0;
    }
}

void AppLog::SaveLog()
{
    if (m_optionPath.isEmpty())
        return;
    // The log must never break the action that writes it: a line that cannot be kept stays in
    // the pane, like a day file that cannot be written.
    try {
        bool ok = false;
        const int count = ReadOption(m_optionPath, QStringLiteral("LogCount")).trimmed().toInt(&ok);
        const int keep = ok ? count : kDefaultLogCount;
        const QStringList kept = keep < m_lines.size() ? m_lines.mid(0, qMax(0, keep)) : m_lines;
        WriteOption(m_optionPath, QStringLiteral("PostLog"), kept.join(QStringLiteral("\r\n")), QStringLiteral("Memo"));

        if (ReadOption(m_optionPath, QStringLiteral("ExpLog")) != QLatin1String("T"))
            return;
        const QString folder = ReadOption(m_optionPath, QStringLiteral("ExpLogFolder"));
        if (folder.isEmpty())
            return;
        QSaveFile file(dayFileName(folder, QDate::currentDate()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return;
        file.write(text().toUtf8());
        file.write("\n");
        file.commit();
    } catch (const std::exception &) {
    }
}
