#pragma once

#include "KxServer.h"
#include "MemTable.h"

#include "DataPacket.h"

#include <QString>
#include <QVariant>

#include <memory>

// Short ways to do what the windows do through the interface.
namespace KxTest {

inline void set(KxDataSet &dataSet, const QString &field, const QString &text)
{
    if (dataSet.IsStateBrowse())
        dataSet.Edit();
    dataSet.FindField(field).SetAsString(text);
}

inline QString get(KxDataSet &dataSet, const QString &field)
{
    return dataSet.FindField(field).AsString();
}

// Rows of a query through DBManager.Execute, as the tool loads them.
inline std::unique_ptr<MemTable> query(KxServer &server, const QString &sql)
{
    auto table = std::make_unique<MemTable>();
    DataPacket::read(*table, server.DBManager().Execute(sql));
    table->first();
    return table;
}

inline QString scalar(KxServer &server, const QString &sql)
{
    auto table = query(server, sql);
    return table->isEmpty() ? QString() : table->asString(0);
}

} // namespace KxTest
