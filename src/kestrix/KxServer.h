#pragma once

#include "KxBizObjects.h"
#include "KxDBManager.h"
#include "KxVariantArray.h"

#include <QString>
#include <QStringList>

// A login to Kestrix: which database of which database-list file, as which user.
struct KxLogin
{
    QString dcfPath;
    QString database;
    QString user;

    bool isEmpty() const { return dcfPath.isEmpty() && database.isEmpty() && user.isEmpty(); }
};

// The Kestrix automation server ("Kestrix.BizApp") as the program calls it.
class KxServer
{
public:
    virtual ~KxServer() = default;

    // Logs into database dbName of the database-list file dcfPath; a refusal raises.
    virtual void Login(const QString &user, const QString &password, const QString &dcfPath,
                       const QString &dbName) = 0;
    virtual bool IsLogin() = 0;

    // The login the caller means to use. While it is set, IsLogin takes a login that another
    // process holds only when its database-list file, database and user are these, and it drops
    // a login of its own that is another; left empty, IsLogin takes any (an interactive start).
    virtual void expectLogin(const KxLogin &login) = 0;
    // The login the server holds (the database-list file is empty for a database opened by
    // path); empty when it holds none.
    virtual KxLogin currentLogin() const = 0;
    // Why IsLogin found no login it could use although one was running (its company could not be
    // opened); empty otherwise.
    virtual QString loginError() const { return {}; }
    virtual int BuildNo() = 0;
    // What the user should know about the company logged in (one line each), such as numbers it
    // holds more than once; none by default.
    virtual QStringList companyNotices() const { return {}; }

    virtual KxDBManager &DBManager() = 0;
    virtual KxBizObjects &BizObjects() = 0;
    virtual KxVariantArray CreateOleVariantArray(int count) { return KxVariantArray(count); }
};
