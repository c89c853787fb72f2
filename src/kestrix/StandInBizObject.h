#pragma once

#include "KxBizObject.h"
#include "Session.h"
#include "StandInDataSet.h"
#include "StandInParams.h"

#include <QHash>

#include <memory>
#include <unordered_map>
#include <vector>

// A business object of the stand-in, driven wholly by its catalog entry: it holds one record
// (master row and detail rows) in its data sets and reads and writes it in the company database.
class StandInBizObject : public KxBizObject, public KxDataSets
{
public:
    StandInBizObject(std::shared_ptr<Session> session, const BizObjectDef &def);

    // KxBizObject
    QString Name() const override { return m_def.name; }
    KxDataSets &DataSets() override { return *this; }
    KxParams &Params() override { return m_params; }
    int State() const override { return m_state; }
    void New() override;
    void Open() override;
    void Edit() override;
    void Save() override;
    void Close() override;
    void Delete() override;
    QVariant FindKeyByRef(const QString &fieldName, const QVariant &value) override;
    QByteArray XMLData() override;
    QByteArray Select(const QString &fields, const QString &filter, const QString &orderBy,
                      const QString &options, const QString &separator, const QString &extra) override;

    // KxDataSets
    KxDataSet &Find(const QString &name) override;

    // For the record helpers.
    const BizObjectDef &def() const { return m_def; }
    Session &session() { return *m_session; }
    CompanyDatabase &db() { return *m_session->db; }
    const Catalog &catalog() const { return *m_session->catalog; }
    const TableDef &mainTable() const { return *m_mainTable; }
    StandInDataSet &master() { return *m_dataSets.front(); }
    StandInDataSet *dataSet(const QString &name);
    std::vector<StandInDataSet *> details();  // in catalog order, virtual ones included
    const std::vector<StandInDataSet *> &children(const StandInDataSet &parent) const; // in catalog order
    bool isNew() const { return m_isNew; }
    QVariant recordKey() const { return m_recordKey; }
    bool wasWritten(const QString &column) const;
    QString docType() const; // "IV", "PM", "PV" ...

private:
    void buildDataSets();
    StandInDataSet *findDataSet(const QString &name) const;
    void resetDataSets();
    void loadRecord(const QString &column, const QVariant &value);
    void carryActive(StandInDataSet &dataSet);
    void onFieldChanged(StandInDataSet &dataSet, int column);
    void onAppend(StandInDataSet &dataSet);
    void requireOpen(const char *operation) const;

    std::shared_ptr<Session> m_session;
    const BizObjectDef &m_def;
    const TableDef *m_mainTable = nullptr;
    std::vector<std::unique_ptr<StandInDataSet>> m_dataSets;
    QHash<QString, StandInDataSet *> m_byName; // by every spelling asked; null for none
    std::unordered_map<const StandInDataSet *, std::vector<StandInDataSet *>> m_children;
    StandInParams m_params;
    int m_state = Closed;
    bool m_isNew = false;
    QVariant m_recordKey;
    std::vector<bool> m_written; // by master column: written since New/Open
    // Worked out once: what a write into the master may set off.
    StandInDataSet *m_knockOff = nullptr;
    bool m_makesBomLines = false;
    bool m_autoLines = false; // detail lines made by the server from a bill of materials
    qint64 m_tempKey = 0;
    bool m_loading = false;
};
