/*
 * Reads one table or sheet into a MemTable in two stages: the reader fills a local source table
 * under the file's own column names, then loadDirect copies the rows to the caller's table under
 * cleaned names, with the extra columns behind. The extension is checked before a reader is
 * opened.
 */
#include "SourceLoad.h"

#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <QFileInfo>

namespace SourceLoad {

void requireDirectFile(const QString &fileName)
{
    static const QStringList kinds = {QStringLiteral("MDB"), QStringLiteral("ACCDB"), QStringLiteral("XLS"), QStringLiteral("XLSX")};
    // The suffix is the text after the last dot, compared in capitals: "Data.v2.xlsx" passes, a
    // name without a dot does not.
    if (!kinds.contains(QFileInfo(fileName).suffix().toUpper()))
        throw AppError(QStringLiteral("%1 is no Access database or Excel workbook; open it through \"Get File 2...\".")
                           .arg(QFileInfo(fileName).fileName()));
}

void requireColumns(const MemTable &fields, const QString &fileName)
{
    if (fields.fieldCount() == 0)
        throw AppError(QStringLiteral("%1 has no columns to read: the first row of the chosen sheet names none.").arg(fileName));
}

QStringList directTables(const QString &fileName)
{
    requireDirectFile(fileName);
    return TableReader::open(fileName)->tableNames();
}

QString directColumnName(const QString &name)
{
    QString out = name;
    out.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Inner runs of blanks shrink to one as well: "Qty ( pcs )" becomes "Qty pcs".
    return out.simplified();
}

void loadDirect(const QString &fileName, int tableIndex, MemTable &out, bool split, int from, int to,
                const std::vector<FieldDef> &extra)
{
    requireDirectFile(fileName);
    std::unique_ptr<TableReader> reader = TableReader::open(fileName);
    MemTable source;
    reader->defineFields(source, tableIndex);
    requireColumns(source, fileName);
    source.createDataSet();
    RowRange range;
    range.limit = split;
    // With split, 0 to 5 becomes 1 to 5, and 10 to 3 becomes 10 to 10.
    range.from = split ? qMax(1, from) : 1;
    range.to = split ? qMax(range.from, to) : 0;
    reader->readRows(source, tableIndex, range);

    std::vector<FieldDef> defs = source.fieldDefs();
    for (FieldDef &def : defs) {
        def.name = directColumnName(def.name);
        if (def.type == FieldType::AutoInc)
            def.type = FieldType::Integer;
        def.readOnly = false;
    }
    defs.insert(defs.end(), extra.begin(), extra.end());
    // The definitions keep the source's order, so the values below are copied by position; the
    // cleaned names no longer have to match.
    out.setFieldDefs(defs);
    out.createDataSet();
    out.disableControls();
    for (int row = 0; row < source.physicalCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < source.fieldCount(); ++column)
            values << source.physicalValue(row, column);
        // One Null per extra column keeps the values as many as the fields.
        for (size_t i = 0; i < extra.size(); ++i)
            values << QVariant();
        out.appendRecord(values);
    }
    out.enableControls();
}

} // namespace SourceLoad
