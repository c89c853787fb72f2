#pragma once

#include "TemplateSetList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The stock item window's nine kinds of detail row, as data: how each set is named in the window,
// on its tab and in Kestrix, which fields its templates leave out, which fields must have a value
// for a row to be written, and what a replaced item's row is given besides its template.

// A field a replaced item's detail row gets whatever its template says.
struct StockFixedField
{
    enum class Kind {
        Value,    // the value below
        ItemCode, // the row's item code
        Counter,  // 1, 2, ... in the order the item's rows of this set are written
    };
    QString field;
    Kind kind = Kind::Value;
    QVariant value;
};

struct StockDetailSet
{
    QString name;           // the window's set and its template file: "cdsUOM"
    QString caption;        // the tab: "UOM"
    QString level;          // the tab's grid: "cxGridUOM"
    QString kestrixDataSet; // the business object's data set: "cdsUOM"
    QString nestedField;    // the item packet's nested field: "sdsUOM"
    QStringList excluded;   // Kestrix fields its templates do not offer, compared exactly
    QStringList newKeys;    // key fields for a new item
    QStringList replaceKeys; // key fields for a replaced item
    QList<StockFixedField> fixedFields; // of a replaced item's row, in the order they are set
    QString ctype;          // the CTYPE default of its templates ("C", "S"; empty for the others)
};

// The nine sets in their fixed order (every walk over the sets follows it).
const QList<StockDetailSet> &StockDetailSets();
// The set of that window name ("cdsBarcode"); nullptr when there is none.
const StockDetailSet *FindStockDetailSet(const QString &name);

// Fields of the item itself that its mapping list does not offer (they are set through the detail
// sets or by Kestrix), compared without regard to case. The nested "sds" fields are not listed:
// the mapping list leaves them out by their prefix.
bool StockItemMasterExcluded(const QString &field);

// The default of a field, by its upper-cased name, for the master list and every set; Null when
// the field has none. CTYPE's default is the ctype of the set being built, given by the caller.
QVariant StockItemDefault(const QString &field, const QString &ctype = {});

// A set's blank template from its Kestrix data set's field names, in their order: every field
// not excluded, with its default and no column.
QList<TemplateRow> StockBlankTemplate(const StockDetailSet &set, const QStringList &kestrixFields);
