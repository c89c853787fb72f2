#pragma once

#include "TemplateSetList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The customer and supplier window's rules as data: the fields its mapping lists leave out, the
// defaults of the master list and the branch templates, and the blank branch template.
namespace CustomerSupplierRules {

// Master fields never offered: nested sets ("sds…"), DIRTY and LASTMODIFIED (names as Kestrix
// spells them, letter case included).
bool masterExcluded(const QString &fieldName);
// Branch fields Kestrix fills itself: CODE, DTLKEY, BRANCHTYPE, GEOCOORDINATE (letter case included).
bool branchExcluded(const QString &fieldName);
// The default of a field (any letter case) for AR_CUSTOMER or AP_SUPPLIER; Null for none.
QVariant defaultValue(const QString &bizType, const QString &fieldName);
// The blank branch template: the branch data set's fields in its order, less the excluded ones,
// each with its default and no column.
QList<TemplateRow> blankBranchTemplate(const QString &bizType, const QStringList &branchFields);

} // namespace CustomerSupplierRules
