/*
 * Sends one SELECT through the server's DBManager and unpacks the answer into a MemTable; the
 * document key lookup builds on that.
 */
#include "HostQuery.h"

#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"
#include "SqlText.h"

namespace HostQuery {

void open(KxServer &server, const QString &statement, MemTable &answer)
{
    DataPacket::read(answer, server.DBManager().Execute(statement));
}

QString FindExistingDocKey(KxServer &server, const QString &table, const QString &docNo)
{
    MemTable answer;
    open(server, QStringLiteral("SELECT Dockey FROM ") + table + QStringLiteral(" WHERE DocNo=") + SqlText::QuotedStr(docNo), answer);
    answer.first();
    if (answer.eof())
        return {};
    // Several matching records yield the key of the answer's first.
    return answer.asString(QStringLiteral("Dockey")).trimmed();
}

} // namespace HostQuery
