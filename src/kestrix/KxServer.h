#pragma once

#include "KxBizObjects.h"
#include "KxDBManager.h"
#include "KxVariantArray.h"

#include <QString>

// The Kestrix automation server ("Kestrix.BizApp") as the program calls it.
class KxServer
{
public:
    virtual ~KxServer() = default;

    // Logs into database dbName of the database-list file dcfPath; a refusal raises.
    virtual void Login(const QString &user, const QString &password, const QString &dcfPath,
                       const QString &dbName) = 0;
    virtual bool IsLogin() = 0;
    virtual int BuildNo() = 0;

    virtual KxDBManager &DBManager() = 0;
    virtual KxBizObjects &BizObjects() = 0;
    virtual KxVariantArray CreateOleVariantArray(int count) { return KxVariantArray(count); }
};
