#pragma once

#include "StandInServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// One company database per test program, made the way `kestrix create` makes it, in a folder
// that disappears with the program. Tests use their own codes, so they share it.
class TestCompany
{
public:
    static TestCompany &shared();

    QString dcfPath() const { return m_dcfPath; }
    QString dbName() const { return QStringLiteral("TEST.FDB"); }
    QString folder() const { return m_dir.path(); }
    DatabaseLocation location() const;

    // A server logged in to the company.
    std::unique_ptr<StandInServer> server();

    // A code no other test of this program has used ("A0001", "A0002", ...).
    static QString uniqueCode(const QString &prefix);

private:
    TestCompany();

    QTemporaryDir m_dir;
    QString m_dcfPath;
};
