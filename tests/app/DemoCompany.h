/*
 * Creates a company in a temporary folder during construction and offers the list file, database
 * name and password a test needs to log in to it. The folder is deleted with the object, so the
 * object must outlive the use of the company.
 */
#pragma once

#include "CompanyCreator.h"
#include "CompanyDatabase.h"

#include <QDir>
#include <QTemporaryDir>

// A Kestrix company database made by the stand-in's own creator, listed in a database-list file.
class DemoCompany
{
public:
    explicit DemoCompany(const QString &companyName = QStringLiteral("Demo Trading Sdn Bhd"),
                         const QString &remark = QString())
    {
        location.path = QDir(m_dir.path()).filePath(QStringLiteral("DEMO"));
        NewCompany newCompany;
        newCompany.companyName = companyName;
        newCompany.remark = remark;
        newCompany.password = password;
        CompanyCreator::create(location, newCompany);
        CompanyCreator::listInDcf(dcfPath(), m_dir.path(), QString(), QStringLiteral("DEMO"), newCompany, location);
    }
    QString dcfPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("Default.DCF")); }
    QString dbName() const { return QStringLiteral("DEMO"); }

    DatabaseLocation location;
    // Copied into the new company by the constructor; changing it later does not change that
    // company.
    QString password = QStringLiteral("secret");

private:
    QTemporaryDir m_dir;
};
