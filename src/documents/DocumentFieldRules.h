#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class MemTable;

// Which host fields the document window never offers for mapping, and the default value of every
// field it offers. The rules depend only on the field name and the BizType; field names compare
// without regard to case, BizTypes and their first two ("prefix") or last two or three ("ending")
// characters exactly.
//
// Some defaults are the marker "Mapping Field can't be empty": it says the field has to be mapped.
// It is never data. A target left unmapped whose default is the marker is refused like a must-map
// field, and nothing may hand the marker to Kestrix as a value: ask isMustMapMarker before
// writing a default.
namespace DocumentFieldRules {

inline const QString MustMapMarker = QStringLiteral("Mapping Field can't be empty");
bool isMustMapMarker(const QString &value);

// The host fields left out of the master ('M') or detail ('D') mapping list of the kind.
QStringList PrepareExclList(const QString &bizType, QChar listType);
// True when the list names the field, without regard to case.
bool IsExclude(const QStringList &exclList, const QString &fieldName);
// The field's default for the kind; empty text when no rule gives one.
QString GetDefaultValue(const QString &bizType, const QString &fieldName);

// Resets both mapping lists (fields TargetField, MappedField, DefaultValue): every MappedField
// empty, every DefaultValue by GetDefaultValue, except the detail rows "DOCNO" and "DESCRIPTION"
// (exact names), which keep the default they hold. Leaves both lists on their first row.
void SetDefaultValue(const QString &bizType, MemTable &master, MemTable &detail);

} // namespace DocumentFieldRules
