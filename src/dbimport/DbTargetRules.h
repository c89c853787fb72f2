#pragma once

#include <QString>
#include <QVariant>

// What the direct database window's mapping list offers of a target table's columns and the
// default each column starts with.
namespace DbTargetRules {

// The default of a column that has to be mapped. It is never data: a row that carries it as a
// value fails verification and is not written.
inline const QString MustMapMarker = QStringLiteral("Mapping Field can't be empty");

// Columns kept out of the mapping list (without regard to case): the bookkeeping columns of
// every table, the service-tax columns the posting works out itself, the price tag's kind.
bool isExcluded(const QString &bizType, const QString &column);

// The default of a column (a null QVariant: none). "Mapping Field can't be empty" marks a column
// whose rows verification then reports while it stays unmapped or blank.
QVariant defaultValue(const QString &bizType, const QString &column);

} // namespace DbTargetRules
