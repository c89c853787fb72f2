/*
 * Gives a source column that clashes with a control column the first numbered suffix not yet in
 * use.
 */
#include "SourceColumnNames.h"

#include <QSet>

namespace SourceColumnNames {

QList<QPair<QString, QString>> renameClashes(std::vector<FieldDef> &sourceFields, const std::vector<FieldDef> &controls)
{
    QSet<QString> controlNames;
    for (const FieldDef &def : controls)
        controlNames.insert(def.name.toUpper());
    // Every name in use matters only to a rename, which most sheets never need.
    QSet<QString> taken;
    QList<QPair<QString, QString>> renamed;
    for (FieldDef &def : sourceFields) {
        if (!controlNames.contains(def.name.toUpper()))
            continue;
        // Filled at the first clash, control names included, so no new name can hit either list:
        // with STATUS_1 already in the sheet, "Status" becomes "Status_2".
        if (taken.isEmpty()) {
            for (const FieldDef &source : sourceFields)
                taken.insert(source.name.toUpper());
            taken.unite(controlNames);
        }
        QString name;
        for (int suffix = 1;; ++suffix) {
            name = def.name + QLatin1Char('_') + QString::number(suffix);
            if (!taken.contains(name.toUpper()))
                break;
        }
        // The new name counts as taken at once, or a later clash could be given the same one.
        taken.insert(name.toUpper());
        renamed.append({def.name, name});
        def.name = name;
    }
    return renamed;
}

} // namespace SourceColumnNames
