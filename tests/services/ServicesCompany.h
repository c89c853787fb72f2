#pragma once

#include "CompanyCreator.h"
#include "CompanyDatabase.h"
#include "CountingServer.h"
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
struct OwnStandIn
{
    StandInServer standIn;
};

class CountingKestrix : private OwnStandIn, public CountingServer
{
public:
    explicit CountingKestrix(const DatabaseLocation &location) : CountingServer(standIn) { standIn.attach(location); }
};
