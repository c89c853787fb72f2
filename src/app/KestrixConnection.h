#pragma once

#include "MemTable.h"

#include <QString>

#include <functional>
#include <memory>

class AppLog;
class KxServer;
class QWidget;

// The program's one connection to Kestrix: the automation object every window shares, the
// company profile, the build number and the verify cache. The main window owns it.
class KestrixConnection
{
public:
    static const QString kProgId;              // "Kestrix.BizApp"
    static const QString kProcessNameKey;      // installation value naming the Kestrix process
    static const QString kDefaultProcessName;  // the stand-in's program, "kestrix"

    using ServerFactory = std::function<std::unique_ptr<KxServer>(const QString &progId)>;

    explicit KestrixConnection(AppLog &log);
    ~KestrixConnection();

    // Reads the stored login, creates the automation object when there is none (an error there
    // reaches the caller), logs in when the program was started with "-Auto" and Kestrix is not
    // logged in, then reads profile, caption and build number and defines the verify cache.
    // Every later error is logged as "Error : ...".
    void CheckLogin(const QString &optionPath, bool startedAuto, QWidget *boxParent);

    // Ends every running Kestrix process; the process name comes from the installation settings
    // beside the option file (default: the stand-in's program). A running login counts only when
    // its program bears that name too.
    void KillTask(const QString &optionPath);
    static QString processName(const QString &optionPath);

    // application title + " - " + CompanyName + " [Remark: " + Remark + "]"
    static QString companyCaption(const QString &title, MemTable &profile);
    // The first profile row's value of the column; empty without a row or the column.
    static QString profileValue(MemTable &profile, const QString &column);

    void setServerFactory(ServerFactory factory);
    // Called with the new caption once the profile was read.
    std::function<void(const QString &)> onCaption;

    std::shared_ptr<KxServer> BizApp;
    int lBuildNo = 0;
    std::unique_ptr<MemTable> cdsProfile;
    MemTable cdsCData;
    bool verifyCacheDefined() const;

private:
    void readProfile();

    AppLog &m_log;
    ServerFactory m_factory;
    QString m_loggedLogin; // the stored login last written to the log
};
