#include "ReadOnlyQuery.h"

#include "CompanyDatabase.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <ibase.h>

#include <vector>

namespace {

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

FieldDef fieldOf(const QSqlField &field, const QString &name)
{
    FieldDef def;
    def.name = name;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
        def.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
        def.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
        def.type = field.precision() > 0 ? FieldType::FMTBcd : FieldType::Float;
        def.size = field.precision() > 0 ? 18 : 0;
        break;
    case QMetaType::QDate:
        def.type = FieldType::Date;
        break;
    case QMetaType::QTime:
        def.type = FieldType::Time;
        break;
    case QMetaType::QDateTime:
        def.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        def.type = FieldType::Blob;
        break;
    default:
        def.type = FieldType::String;
        def.size = field.length() > 0 ? field.length() : 255;
        break;
    }
    return def;
}

// Firebird's type codes carry the nullable flag in their lowest bit.
bool isFixedText(const QSqlField &field)
{
    return (field.typeID() & ~1) == SQL_TEXT;
}

QByteArray rowsOf(QSqlQuery &query)
{
    MemTable table;
    const QSqlRecord record = query.record();
    QStringList used;
    std::vector<bool> fixed;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        QString name = field.name();
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n)
            name = field.name() + QLatin1Char('_') + QString::number(n);
        used << name;
        table.addField(fieldOf(field, name));
        fixed.push_back(isFixedText(field));
    }
    table.createDataSet();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < record.count(); ++i) {
            QVariant value = query.value(i);
            // Fixed-length texts come padded to their byte length; the blanks are no part of the value.
            if (fixed[size_t(i)] && !value.isNull() && value.typeId() == QMetaType::QString) {
                QString text = value.toString();
                while (text.endsWith(QLatin1Char(' ')))
                    text.chop(1);
                value = text;
            }
            row << value;
        }
        table.appendRecord(row);
    }
    return DataPacket::write(table);
}

} // namespace

namespace ReadOnlyQuery {

QByteArray packet(CompanyDatabase &db, const QString &sql)
{
    // Whatever the company's own connection holds open is committed first, so that the reader
    // sees it.
    if (db.inTransaction())
        db.commit();
    QSqlDatabase &reader = db.reader();
    if (!reader.transaction())
        throw AppError(errorText(reader.lastError()));
    QSqlQuery query(reader);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    try {
        if (!query.exec(sql))
            throw AppError(errorText(query.lastError()));
        if (!query.isSelect())
            throw AppError(QStringLiteral("Only a SELECT statement can be run here"));
        const QByteArray packet = rowsOf(query);
        query.finish();
        reader.rollback();
        return packet;
    } catch (...) {
        query.finish();
        reader.rollback();
        throw;
    }
}

} // namespace ReadOnlyQuery
