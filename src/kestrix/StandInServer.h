#pragma once

#include "KxServer.h"
#include "Session.h"

#include <memory>

// The stand-in for Kestrix's automation server, in process, over a Firebird company database.
class StandInServer : public KxServer, private KxDBManager, private KxBizObjects
{
public:
    StandInServer();
    ~StandInServer() override;

    void Login(const QString &user, const QString &password, const QString &dcfPath, const QString &dbName) override;
    bool IsLogin() override;
    void expectLogin(const KxLogin &login) override { m_expected = login; }
    KxLogin currentLogin() const override;
    QString loginError() const override { return m_loginError; }
    int BuildNo() override;
    QStringList companyNotices() const override { return m_notices; }
    KxDBManager &DBManager() override { return *this; }
    KxBizObjects &BizObjects() override { return *this; }

    // Opens a company database without a user check (tests, the kestrix command), giving it
    // the keys that keep numbers to one record where it lacks them (NumberKeys).
    void attach(const DatabaseLocation &location);
    void logout();
    void setBuildNo(int buildNo);
    CompanyDatabase &database(); // raises when not logged in

private:
    QByteArray Execute(const QString &statement) override;
    std::shared_ptr<KxBizObject> Find(const QString &name) override;
    Session &requireSession();
    bool adoptRunningLogin();

    std::shared_ptr<Session> m_session;
    KxLogin m_login;    // what m_session is logged into
    KxLogin m_expected; // what the caller means to use (expectLogin)
    QString m_loginError; // why the running login found last could not be taken
    QStringList m_notices; // of the company attached
};
