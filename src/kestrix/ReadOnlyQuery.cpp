#include "ReadOnlyQuery.h"

#include "CompanyDatabase.h"
#include "FbStatement.h"
#include "SelectShape.h"

#include "AppError.h"
#include "CompanyUnreachable.h"
#include "DataPacket.h"

#include <ibase.h>

#include <vector>

namespace {

// The field a column of the rows becomes, as Qt's driver has always described it: scaled whole
// numbers are fixed-point, texts as long as their bytes.
FieldDef fieldOf(const XSQLVAR &column, const QString &name)
{
    FieldDef def;
    def.name = name;
    switch (column.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        if (column.sqlscale < 0) {
            def.type = FieldType::FMTBcd;
            def.size = 18;
        } else if ((column.sqltype & ~1) == SQL_INT64) {
            def.type = FieldType::LargeInt;
        } else if ((column.sqltype & ~1) == SQL_SHORT || (column.sqltype & ~1) == SQL_LONG) {
            def.type = FieldType::Integer;
        } else {
            def.type = FieldType::Float;
        }
        break;
    case SQL_TYPE_DATE:
        def.type = FieldType::Date;
        break;
    case SQL_TYPE_TIME:
        def.type = FieldType::Time;
        break;
    case SQL_TIMESTAMP:
        def.type = FieldType::DateTime;
        break;
    case SQL_BLOB:
        def.type = FieldType::Blob;
        break;
    default:
        def.type = FieldType::String;
        def.size = column.sqllen > 0 ? column.sqllen : 255;
        break;
    }
    return def;
}

// The fields the statement's rows become, as packets describe them.
std::vector<FieldDef> fieldsOf(const FbStatement &query)
{
    std::vector<FieldDef> fields;
    QStringList used;
    const int count = query.columnCount();
    for (int i = 0; i < count; ++i) {
        const XSQLVAR &column = query.column(i);
        const QString alias = QString::fromUtf8(column.aliasname, column.aliasname_length).simplified();
        QString name = alias;
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n)
            name = alias + QLatin1Char('_') + QString::number(n);
        used << name;
        fields.push_back(fieldOf(column, name));
    }
    return fields;
}

// The rows as a packet, written as they are fetched: a lookup's answer is one row or none, and a
// table to hold it would cost more than the lookup.
QByteArray rowsOf(FbStatement &query, const DataPacket::PacketHead &head)
{
    DataPacket::RowWriter packet(head);
    const int count = query.columnCount();
    QVariantList row;
    while (query.next()) {
        row.clear();
        for (int i = 0; i < count; ++i) {
            QVariant value = query.value(i);
            // Fixed-length texts come padded to their byte length; the blanks are no part of the value.
            if ((query.column(i).sqltype & ~1) == SQL_TEXT && !value.isNull()) {
                QString text = value.toString();
                while (text.endsWith(QLatin1Char(' ')))
                    text.chop(1);
                value = text;
            }
            row << value;
        }
        packet.row(row);
    }
    return packet.take();
}

} // namespace

namespace ReadOnlyQuery {

QByteArray packet(CompanyDatabase &db, const QString &sql)
{
    db.reopenIfBroken();
    // Whatever the company's own connection holds open is committed first, so that the reader
    // sees it.
    if (db.inTransaction())
        db.commit();
    const SelectShape shape = SelectShape::of(sql);
    if (shape.text.isEmpty())
        return packetAsWritten(db, sql);
    isc_tr_handle &transaction = db.readerTransaction();
    ShapeCache::Kept *kept = db.readerShapes().statement(db.readerHandle(), transaction, shape.text, db.readerWatch());
    if (!kept)
        return packetAsWritten(db, sql);
    FbStatement &statement = kept->statement;
    try {
        statement.execute(transaction, shape.values);
        if (!kept->answerHead)
            kept->answerHead = std::make_unique<DataPacket::PacketHead>(fieldsOf(statement));
        const QByteArray packet = rowsOf(statement, *kept->answerHead);
        statement.finish();
        return packet;
    } catch (const CompanyUnreachable &) {
        throw;
    } catch (const AppError &) {
        // A value the shape's parameter cannot take, or any other failure: the text as written
        // answers, with its own rows or its own error.
        statement.finish();
    }
    return packetAsWritten(db, sql);
}

QByteArray packetAsWritten(CompanyDatabase &db, const QString &sql)
{
    if (db.inTransaction())
        db.commit();
    isc_tr_handle &transaction = db.readerTransaction();
    FbStatement query(db.readerHandle(), transaction, sql, db.readerWatch());
    if (!query.isSelect())
        throw AppError(QStringLiteral("Only a SELECT statement can be run here"));
    query.execute(transaction, {});
    const QByteArray packet = rowsOf(query, DataPacket::PacketHead(fieldsOf(query)));
    query.finish();
    return packet;
}

} // namespace ReadOnlyQuery
