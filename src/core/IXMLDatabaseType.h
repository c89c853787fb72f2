/*
 * Abstract access to one database entry, with a getter and a setter for each value and the DOM
 * element behind them available through Node. Callers hold entries by shared pointer, so an entry
 * object lives as long as its last holder.
 */
#pragma once

#include <QDomElement>
#include <QString>

#include <memory>

// One company database of Kestrix's database-list file (a `Database` element).
class IXMLDatabaseType
{
public:
    virtual ~IXMLDatabaseType() = default;

    virtual QString CompanyName() const = 0;
    virtual QString Remark() const = 0;
    virtual QString DBUsername() const = 0;
    virtual QString DBPassword() const = 0;
    virtual QString Database() const = 0;
    virtual int Version() const = 0; // throws AppError when absent or not an integer
    virtual QString Logo() const = 0;

    virtual void SetCompanyName(const QString &value) = 0;
    virtual void SetRemark(const QString &value) = 0;
    virtual void SetDBUsername(const QString &value) = 0;
    virtual void SetDBPassword(const QString &value) = 0;
    virtual void SetDatabase(const QString &value) = 0;
    virtual void SetVersion(int value) = 0;
    virtual void SetLogo(const QString &value) = 0;

    // A QDomElement is a handle, not a deep copy: changes made through it show in the document it
    // belongs to.
    virtual QDomElement Node() const = 0;
};

using IXMLDatabaseTypePtr = std::shared_ptr<IXMLDatabaseType>;
