#pragma once

#include "Catalog.h"
#include "CompanyDatabase.h"

#include <QHash>
#include <QString>

#include <memory>

// What every business object of one logged-in server shares: the catalog and the connection.
struct Session
{
    const Catalog *catalog = nullptr;
    std::unique_ptr<CompanyDatabase> db;
    QHash<QString, QString> statements; // SQL texts built from the catalog, by purpose and table

    // Keys drawn ahead from a generator; generators stand outside transactions, so a key drawn
    // and not used by one Save serves the next.
    struct KeyRange
    {
        qint64 next = 0;
        qint64 last = -1;
    };
    QHash<QString, KeyRange> keys;

    qint64 nextKey(const QString &generator)
    {
        KeyRange &range = keys[generator];
        if (range.next > range.last) {
            constexpr int chunk = 32;
            range.next = db->drawKeys(generator, chunk);
            range.last = range.next + chunk - 1;
        }
        return range.next++;
    }
};
