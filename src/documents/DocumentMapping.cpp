/*
 * Fills a mapping list and looks through it for a target still lacking a column. defineList goes
 * first, since it clears the table and creates the fields that the append functions write and
 * firstUnmapped reads. Appended rows carry a target name alone, so they count as unmapped until
 * something fills MappedField.
 */
#include "DocumentMapping.h"

#include "DocumentFieldRules.h"
#include "KxDataSet.h"
#include "KxFields.h"
#include "MemTable.h"

namespace DocumentMapping {

void defineList(MemTable &list)
{
    list.clear();
    list.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    list.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    list.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    list.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    list.createDataSet();
    list.setIndexFieldNames(QStringLiteral("Seq"));
}

namespace {

void appendTarget(MemTable &list, const QString &name)
{
    list.append();
    list.setAsString(QStringLiteral("TargetField"), name);
    list.post();
}

} // namespace

void appendHostFields(MemTable &list, KxDataSet &dataSet, const QStringList &exclList)
{
    KxFields &fields = dataSet.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString name = fields.Items(i).FieldName();
        if (name.startsWith(QLatin1String("sds")) || DocumentFieldRules::IsExclude(exclList, name))
            continue;
        appendTarget(list, name);
    }
}

void appendTransferRows(MemTable &list)
{
    appendTarget(list, QStringLiteral("FromDocNo"));
    appendTarget(list, QStringLiteral("FromSeqNo"));
}

QString firstUnmapped(const MemTable &list, const QStringList &mustMap)
{
    const int target = list.fieldIndex(QStringLiteral("TargetField"));
    const int mapped = list.fieldIndex(QStringLiteral("MappedField"));
    const int preset = list.fieldIndex(QStringLiteral("DefaultValue"));
    // A list without these two fields reports nothing as unmapped, while a missing DefaultValue
    // only skips the marker search below.
    if (target < 0 || mapped < 0)
        return {};
    const auto unmapped = [&](int row) { return list.physicalText(row, mapped).trimmed().isEmpty(); };
    // The order of mustMap decides, not that of the list: with Code before DocNo in mustMap, Code
    // is reported even if DocNo's row stands higher. A name without a row is passed over.
    for (const QString &name : mustMap) {
        for (int row = 0; row < list.physicalCount(); ++row) {
            if (list.physicalText(row, target).compare(name, Qt::CaseInsensitive) == 0 && unmapped(row))
                return list.physicalText(row, target);
        }
    }
    if (preset < 0)
        return {};
    for (int row = 0; row < list.physicalCount(); ++row) {
        if (unmapped(row) && DocumentFieldRules::isMustMapMarker(list.physicalText(row, preset)))
            return list.physicalText(row, target);
    }
    return {};
}

} // namespace DocumentMapping
