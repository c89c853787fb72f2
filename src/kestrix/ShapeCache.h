#pragma once

#include "DataPacket.h"
#include "FbStatement.h"

#include <QList>
#include <QString>

#include <ibase.h>

#include <memory>

// The statements prepared for the shapes of callers' SELECT texts (SelectShape) on one connection,
// the most recently used kept: Firebird keeps no statement of its own from one prepare to the
// next, and preparing a short SELECT costs far more than running it. A shape is prepared the
// second time it is seen: a text whose shape never comes again (a check of every code of a file
// at once) would only pay for its parameters' casts. A shape whose text does not prepare is
// remembered too, so that it is not tried again. The cache belongs to its connection and must go
// before the connection does.
class ShapeCache
{
public:
    static constexpr int capacity = 32;

    // A kept statement, and what the packets of its answers begin with (made at its first answer).
    struct Kept
    {
        Kept(isc_db_handle db, isc_tr_handle &tr, const QString &shape, LockWatch *watch) : statement(db, tr, shape, watch) {}
        FbStatement statement;
        std::unique_ptr<DataPacket::PacketHead> answerHead;
    };

    // What is kept for shape, prepared now if the shape was seen before; null when the shape is
    // new or does not prepare (its text is then run as written).
    Kept *statement(isc_db_handle db, isc_tr_handle &tr, const QString &shape, LockWatch *watch = nullptr);

    // How many shapes were prepared (or tried) since the cache began.
    int prepares() const { return m_prepares; }
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QString shape;
        bool tried = false;                     // prepared, or found not to prepare
        std::shared_ptr<Kept> kept; // null: not tried yet, or does not prepare
    };
    QList<Entry> m_entries; // the most recently used last
    int m_prepares = 0;
};
