#pragma once

#include "CompanyCreator.h"
#include "StandInServer.h"

#include <QDir>
#include <QTemporaryDir>

// A new company in a temporary folder, removed with it, and the stand-in attached to it.
struct BenchCompany
{
    BenchCompany()
    {
        location.path = QDir(folder.path()).filePath(QStringLiteral("BENCH.FDB"));
        NewCompany company;
        company.companyName = QStringLiteral("Bench");
        CompanyCreator::create(location, company);
        kestrix.attach(location);
    }

    QTemporaryDir folder; // made first, removed last
    DatabaseLocation location;
    StandInServer kestrix;
};
