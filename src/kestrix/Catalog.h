#pragma once

#include "FieldDef.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The stand-in's description of the company database and its business objects, read from the
// catalog resource. Every lookup by name ignores letter case.
struct ColumnDef
{
    QString name;
    QString sqlType;
    FieldType type = FieldType::String;
    int size = 0;
    int scale = 0;
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    QStringList pk;
    QStringList unique;

    int columnIndex(const QString &name) const; // -1 when absent, names compared without regard to case
    const ColumnDef *column(const QString &name) const;
    // Makes the name lookups above hash lookups; called once the columns are all there.
    void indexColumns();

private:
    QHash<QString, int> m_byName;   // the catalog's own spelling, the one callers nearly always use
    QHash<QString, int> m_byFolded; // case-folded, as a comparison without regard to case sees it
};

struct ColumnFilter
{
    QString column; // empty: none
    QString value;
};

struct DataSetDef
{
    QString name;            // "MainDataSet", "Main", "cdsDocDetail" ...
    QString table;
    QString linkDetail;      // column of this table holding the parent's value
    QString linkMaster;      // column of the parent
    QString parent;          // parent data set; empty for the master
    QString nestedField;     // the parent's nested field ("sdsDocDetail", "BatchItem")
    ColumnFilter filter;
    QStringList calcFields;
    bool isVirtual = false;  // built by the server (knock-off rows), not a table's rows
    QStringList virtualFields;

    bool isMaster() const { return parent.isEmpty(); }
};

struct BizObjectDef
{
    QString name;
    QString mainTable;
    QString keyColumn;   // DOCKEY, AUTOKEY, DTLKEY or CODE
    QString codeColumn;  // CODE or DOCNO (OPENINGSTOCK for GL_STOCK)
    QStringList params;
    QString mirror;      // table that gets a summary row of each document
    ColumnFilter filter; // the rows of the main table that belong to this object
    std::vector<DataSetDef> dataSets; // master first

    const DataSetDef *dataSet(const QString &name) const;
    bool isDocument() const { return codeColumn.compare(QLatin1String("DOCNO"), Qt::CaseInsensitive) == 0; }
    QString docType() const; // "IV", "PM", "PV" ...
};

struct ReferenceDef
{
    QString table;
    QString column;
};

class Catalog
{
public:
    // The catalog built into the library.
    static const Catalog &builtIn();
    static QString builtInSchema(); // the DDL of a company database

    explicit Catalog(const QByteArray &json);

    const TableDef *table(const QString &name) const;
    const BizObjectDef *bizObject(const QString &name) const; // aliases included
    QStringList bizObjectNames() const;
    QString keyGenerator(const QString &table) const; // generator that numbers the table's key
    // The business objects whose documents keep their summary row in table (SL_IV and SL_CS for
    // AR_IV), in name order.
    std::vector<const BizObjectDef *> summaryOwners(const QString &table) const;
    // The business object with detail lines whose documents have docType ("DO"), preferring one
    // whose main table begins like ledgerPrefix ("SL_"); nullptr when none has.
    const BizObjectDef *documentOfType(const QString &docType, const QString &ledgerPrefix) const;
    // What a column's value must exist in, or nullptr.
    const ReferenceDef *reference(const QString &table, const QString &column) const;
    // The same for every column of a table, in the table's column order (an empty table: none).
    const std::vector<ReferenceDef> &columnReferences(const TableDef &table) const;
    // The columns of the table whose references lead to another table, in column order.
    const std::vector<int> &referencingColumns(const TableDef &table) const;

    static ColumnDef parseColumn(const QString &name, const QString &sqlType);

private:
    QHash<QString, std::shared_ptr<TableDef>> m_tables;
    QHash<QString, std::shared_ptr<BizObjectDef>> m_bizObjects;
    QHash<QString, QString> m_keyGenerators;
    QHash<QString, ReferenceDef> m_references;
    QHash<QString, ReferenceDef> m_tableReferences; // "TABLE.COLUMN"
    QHash<const TableDef *, std::vector<ReferenceDef>> m_columnReferences;
    QHash<const TableDef *, std::vector<int>> m_referencingColumns;
};
