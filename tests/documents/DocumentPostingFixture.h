#pragma once

#include "DocumentCheckFixture.h"
#include "DocumentFieldRules.h"
#include "DocumentKinds.h"
#include "DocumentPostRun.h"
#include "KxBizObject.h"

// Document posting against the stand-in: both mapping lists built from the kind's business
// object with the window's exclusions and defaults, a file's columns mapped onto them, the rows
// verified, then posted.
class DocumentPostingFixture : public DocumentCheckFixture
{
protected:
    // Builds both lists from the host fields and maps the given targets (names as the host
    // spells them, letter case ignored) onto the file's columns. Fails the test when a target
    // that must be mapped is left unmapped, as the window's check would refuse it.
    void mapKind(const QString &bizType, const Mapping &header, const Mapping &lines, const Mapping &lineDefaults = {})
    {
        setKind(bizType);
        kind = DocumentKinds::find(bizType);
        ASSERT_NE(kind, nullptr);
        DocumentMapping::defineList(cdsTarget);
        DocumentMapping::defineList(cdsTarget2);
        std::shared_ptr<KxBizObject> biz = host.server().BizObjects().Find(kind->businessObject);
        DocumentMapping::appendHostFields(cdsTarget, biz->DataSets().Find(QStringLiteral("MainDataSet")),
                                          DocumentFieldRules::PrepareExclList(bizType, QLatin1Char('M')));
        DocumentMapping::appendHostFields(cdsTarget2, biz->DataSets().Find(kind->detailDataSet),
                                          DocumentFieldRules::PrepareExclList(bizType, QLatin1Char('D')));
        if (kind->transferRows)
            DocumentMapping::appendTransferRows(cdsTarget2);
        DocumentFieldRules::SetDefaultValue(bizType, cdsTarget, cdsTarget2);
        setMapping(cdsTarget, header, QStringLiteral("MappedField"));
        setMapping(cdsTarget2, lines, QStringLiteral("MappedField"));
        setMapping(cdsTarget2, lineDefaults, QStringLiteral("DefaultValue"));
        EXPECT_EQ(DocumentMapping::firstUnmapped(cdsTarget, {}), QString()) << bizType.toStdString();
    }
    static void setMapping(MemTable &list, const Mapping &pairs, const QString &field)
    {
        for (const auto &[target, value] : pairs) {
            if (!list.locate(QStringLiteral("TargetField"), target, MemTable::CaseInsensitive)) {
                list.append();
                list.setValue(QStringLiteral("TargetField"), target);
            } else {
                list.edit();
            }
            list.setValue(field, value);
            list.post();
        }
    }

    DocumentTables tables() { return {cdsData, cdsTarget, cdsTarget2, cdsDocNo}; }
    QString docStatus(int row) { return cdsDocNo.cellText(row, cdsDocNo.fieldIndex(QStringLiteral("Status"))); }
    QStringList statuses()
    {
        QStringList list;
        for (int row = 0; row < cdsDocNo.recordCount(); ++row)
            list << docStatus(row);
        return list;
    }
    QString rowStatuses()
    {
        QStringList list;
        for (int row = 0; row < cdsData.recordCount(); ++row)
            list << status(row).trimmed();
        return list.join(QLatin1Char('|'));
    }

    const DocumentKind *kind = nullptr;
};
