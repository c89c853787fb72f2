#pragma once

#include "CompanyCreator.h"
#include "CompanyDatabase.h"
#include "KxServer.h"
#include "StandInServer.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

// One Kestrix company per test program, made by the stand-in's own creator.
class ServicesCompany
{
public:
    static ServicesCompany &shared()
    {
        static ServicesCompany company;
        return company;
    }

    DatabaseLocation location;

    // Rows the tests rely on, written straight into the company database.
    void run(const QString &sql, const QVariantList &values = {})
    {
        StandInServer server;
        server.attach(location);
        CompanyDatabase::Scope scope(server.database());
        server.database().run(sql, values);
        scope.commit();
    }

private:
    ServicesCompany()
    {
        location.path = QDir(m_dir.path()).filePath(QStringLiteral("SERVICES.FDB"));
        NewCompany newCompany;
        newCompany.companyName = QStringLiteral("Services Test Sdn Bhd");
        newCompany.password = QStringLiteral("secret");
        CompanyCreator::create(location, newCompany);
    }

    QTemporaryDir m_dir;
};

// The stand-in with a count of the statements Kestrix was asked to run, to prove what the verify
// cache saves.
class CountingKestrix : public KxServer, private KxDBManager
{
public:
    explicit CountingKestrix(const DatabaseLocation &location) { m_inner.attach(location); }

    void Login(const QString &user, const QString &password, const QString &dcfPath, const QString &dbName) override
    {
        m_inner.Login(user, password, dcfPath, dbName);
    }
    bool IsLogin() override { return m_inner.IsLogin(); }
    void expectLogin(const KxLogin &login) override { m_inner.expectLogin(login); }
    KxLogin currentLogin() const override { return m_inner.currentLogin(); }
    int BuildNo() override { return m_inner.BuildNo(); }
    KxDBManager &DBManager() override { return *this; }
    KxBizObjects &BizObjects() override { return m_inner.BizObjects(); }

    QStringList statements;

private:
    QByteArray Execute(const QString &statement) override
    {
        statements << statement;
        return m_inner.DBManager().Execute(statement);
    }

    StandInServer m_inner;
};
