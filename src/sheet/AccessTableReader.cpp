/*
 * Reads Access tables by running the extract helper once per question and collecting the frames it
 * sends back. The constructor asks for the table names, defineFields for one table's columns, and
 * readRows for the columns again and then the rows. A table is named to the helper by its position
 * in m_names, which is why both methods check the index against that list first.
 */
#include "AccessTableReader.h"

#include "ExtractProcess.h"
#include "MemTable.h"
#include "ReaderSupport.h"

#include <QFile>

#include <vector>

AccessTableReader::AccessTableReader(const QString &fileName) : m_fileName(fileName)
{
    if (!QFile::exists(fileName))
        throw AppError(QStringLiteral("Cannot open %1: the file does not exist.").arg(fileName));
    ExtractProcess helper({QStringLiteral("mdb"), QStringLiteral("names"), fileName}, fileName);
    while (helper.next() != ExtractProcess::Frame::Done)
        m_names = helper.names;
}

QStringList AccessTableReader::tableNames()
{
    return m_names;
}

void AccessTableReader::defineFields(MemTable &table, int index)
{
    if (index < 0 || index >= m_names.size())
        throw AppError(QStringLiteral("The database has no table number %1.").arg(index + 1));
    ExtractProcess helper({QStringLiteral("mdb"), QStringLiteral("fields"), m_fileName, QString::number(index)}, m_fileName);
    // The columns are gathered before the table is touched, so an exception while they are read
    // leaves its definition as it was.
    std::vector<FieldDef> fields;
    while (helper.next() != ExtractProcess::Frame::Done)
        fields = helper.fields;
    ReaderSupport::startDefinition(table);
    for (const FieldDef &def : fields)
        ReaderSupport::addField(table, def);
}

ReadStatus AccessTableReader::readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress)
{
    // The index counts from 0, the number in the message from 1.
    if (index < 0 || index >= m_names.size())
        throw AppError(QStringLiteral("The database has no table number %1.").arg(index + 1));
    std::vector<FieldDef> columns;
    {
        ExtractProcess helper({QStringLiteral("mdb"), QStringLiteral("fields"), m_fileName, QString::number(index)}, m_fileName);
        while (helper.next() != ExtractProcess::Frame::Done)
            columns = helper.fields;
    }
    // Columns go to the table's fields of the same name, wherever the caller put them.
    std::vector<int> fieldOf;
    // A column the table has no field for gets a negative entry here, and its values are dropped
    // below.
    for (const FieldDef &def : columns)
        fieldOf.push_back(table.fieldIndex(def.name));
    const int first = std::max(1, ReaderSupport::firstOf(range));
    const int last = ReaderSupport::lastOf(range);
    ExtractProcess helper({QStringLiteral("mdb"), QStringLiteral("rows"), m_fileName, QString::number(index),
                           QString::number(first), QString::number(last)},
                          m_fileName);
    const int fieldCount = table.fieldCount();
    ReaderSupport::ControlsGuard guard(table);
    qint64 rows = 0;
    while (helper.next() == ExtractProcess::Frame::Row) {
        QVariantList values;
        // Each field starts as an invalid QVariant, so fields without a column in the database
        // stay empty.
        for (int f = 0; f < fieldCount; ++f)
            values.append(QVariant());
        for (qsizetype c = 0; c < helper.values.size() && size_t(c) < fieldOf.size(); ++c) {
            if (fieldOf[size_t(c)] >= 0)
                values[fieldOf[size_t(c)]] = helper.values.at(c);
        }
        table.appendRecord(values);
        // The row is already in the table when the cancel is noticed, so a cancelled read keeps
        // the rows it got, this one included.
        if (ReaderSupport::cancelled(progress, ++rows)) {
            helper.stop();
            return ReadStatus::Cancelled;
        }
    }
    return ReadStatus::Complete;
}
