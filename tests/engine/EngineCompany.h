#pragma once

#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"
#include "QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One fresh Kestrix company for a test program, logged in through the stand-in, with the master
// records the documents of the tests refer to. Made on first use; every test uses codes of its own.
class EngineCompany
{
public:
    static EngineCompany &instance();

    KxServer &server() { return *m_server; }

    // A new business object of that name.
    std::shared_ptr<KxBizObject> bizObject(const QString &name);
    // The packet of a record that is filled but never saved: the shape Kestrix gives the object.
    QByteArray newPacket(const QString &name, const std::function<void(KxBizObject &)> &fill);
    // The packet of the saved record whose keyField ("Code" or "DocNo") is value; empty when none.
    QByteArray savedPacket(const QString &name, const QString &keyField, const QString &value);
    // Rows of a SELECT on the company database.
    std::unique_ptr<MemTable> query(const QString &sql);
    QString uniqueCode(const QString &prefix); // short enough for every code column

    // Master records the documents refer to.
    QString customer() const { return QStringLiteral("C-ENG"); }
    QString supplier() const { return QStringLiteral("S-ENG"); }
    QString item() const { return QStringLiteral("ITEM-ENG"); }
    QString account() const { return m_account; }
    QString taxCode() const { return m_taxCode; } // a code whose rate is taxRate()
    double taxRate() const { return m_taxRate; }

private:
    EngineCompany();
    void seed();

    QTemporaryDir m_dir;
    std::unique_ptr<KxServer> m_server;
    QString m_account;
    QString m_taxCode;
    double m_taxRate = 0;
    int m_counter = 0;
};

// Loads a packet into a table, master on its first row.
std::unique_ptr<MemTable> readPacket(const QByteArray &xml);
