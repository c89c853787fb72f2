/*
 * Implements the host interface over a temporary folder and keeps log lines, captions and a count
 * of waits in public members for a test to read. The service context holds lambdas that point back
 * to the host, so the host must outlive it.
 */
#pragma once

#include "AutoImpHost.h"
#include "AppError.h"
#include "MemTable.h"
#include "OptionStore.h"

class KxServer;

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

// A small real host for the settings window: an option file in a temporary folder, the main log
// kept as lines (newest last), the window list as captions.
class AutoImpTestHost : public AutoImpHost
{
public:
    AutoImpTestHost()
    {
        MemTable options;
        DefineOptionTable(options);
        SaveOptionFile(options, optionPath);
    }

    QString lCaption() const override { return QStringLiteral("Auto Import Settings..."); }
    QString sOptionPath() const override { return optionPath; }
    QString programDir() const override { return dir.path(); }
    void AddLog(const QString &text, int kind) override
    {
        // Kind 0 adds a line, any other kind replaces the newest: "a" with 0 and then "b" with 1
        // leaves only "b". An empty log has no line to replace, so it takes the text as new.
        if (kind == 0 || log.isEmpty())
            log << text;
        else
            log.last() = text;
    }
    void ShowWait(const std::function<void()> &proc) override
    {
        ++busy;
        proc();
    }
    void addWindow(const QString &caption, QWidget *) override { windows << caption; }
    void removeWindow(const QWidget *) override { windows.removeOne(lCaption()); }
    ServiceContext serviceContext() override
    {
        ServiceContext context;
        context.addLog = [this](const QString &text, int kind) { AddLog(text, kind); };
        context.optionPath = [this] { return optionPath; };
        // The server is looked up at each call, so a test may set kestrix after taking the
        // context.
        context.bizApp = [this]() -> KxServer & {
            if (!kestrix)
                throw AppError(QStringLiteral("Please Login the Kestrix First"));
            return *kestrix;
        };
        context.ftpConnectSeconds = 5;
        context.ftpStallSeconds = 5;
        return context;
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Must stay above optionPath, whose initialiser uses it.
    QTemporaryDir dir;
    QString optionPath = QDir(dir.path()).filePath(QStringLiteral("ProjOptions"));
    KxServer *kestrix = nullptr; // logged in, for the export test
    QStringList log;
    QStringList windows;
    int busy = 0;
};
