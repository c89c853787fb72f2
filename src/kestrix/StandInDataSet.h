#pragma once

#include "Catalog.h"
#include "KxDataSet.h"
#include "StandInField.h"

#include "MemTable.h"

#include <QHash>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A data set of a stand-in business object: an in-memory table holding the opened record's rows
// of one table (or the rows the server builds, for knock-offs), typed after the catalog.
class StandInDataSet : public KxDataSet, public KxFields
{
public:
    using ChangeHook = std::function<void(StandInDataSet &, int column)>;

    StandInDataSet(const DataSetDef &def, std::vector<ColumnDef> columns);

    const DataSetDef &def() const { return m_def; }
    // The document lines ("cdsDocDetail"), which the line rules fill and total.
    bool isDocLines() const { return m_docLines; }
    // The catalog's table of the set's rows; null for a set the server builds (knock-offs).
    const TableDef *tableDef() const { return m_tableDef; }
    void setTableDef(const TableDef *table) { m_tableDef = table; }
    MemTable &table() { return m_table; }
    const ColumnDef &column(int index) const { return m_columns[size_t(index)]; }
    const std::vector<ColumnDef> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const { return m_table.fieldIndex(name); }
    void addNestedField(const QString &name);
    void setChangeHook(ChangeHook hook) { m_changeHook = std::move(hook); }
    bool controlsEnabled() const { return m_disableCount == 0; }
    // A column only the server writes (the link of a set nested below a detail): writes to it
    // through a field are ignored, so that a row copied from another record stays with its parent.
    void setServerColumn(int index) { m_serverColumn = index; }
    // A column of the table beside the catalog's: per row, the texts written into columns that
    // cannot hold them (RefusedValues), so that they travel with their row until Save refuses them.
    int refusedColumn() const { return m_refusedColumn; }

    QVariant cellValue(int index) const;
    void setCellValue(int index, const QVariant &value); // a write through a field: needs edit state
    void postIfEditing();

    // KxDataSet
    QString Name() const override { return m_def.name; }
    KxFields &Fields() override { return *this; }
    KxField &FindField(const QString &name) override;
    bool Active() const override;
    int State() const override;
    bool IsStateBrowse() const override;
    int RecordCount() const override;
    bool Eof() const override;
    void First() override;
    void Next() override;
    void Last() override;
    void Append() override;
    void Edit() override;
    void Post() override;
    void Delete() override;
    void EmptyDataSet() override;
    bool Locate(const QString &fields, const QVariant &values, bool caseInsensitive, bool partialKey) override;
    void DisableControls() override;
    void EnableControls() override;

    // KxFields
    int Count() const override;
    KxField &Items(int index) override;

    // Called after Append, so that the owner can fill link and default values.
    std::function<void(StandInDataSet &)> onAppend;

private:
    void indexField(const QString &name, int index);

    DataSetDef m_def;
    const TableDef *m_tableDef = nullptr;
    std::vector<ColumnDef> m_columns;
    MemTable m_table;
    std::vector<std::unique_ptr<StandInField>> m_fields;
    QHash<QString, int> m_fieldsByName;   // every spelling declared or found so far
    QHash<QString, int> m_fieldsByFolded; // case-folded
    std::map<QString, std::unique_ptr<StandInField>> m_missing;
    ChangeHook m_changeHook;
    int m_disableCount = 0;
    int m_serverColumn = -1;
    int m_refusedColumn = -1;
    bool m_docLines = false;
};
