#pragma once

#include "FieldDef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// One field of a Kestrix data set's current row, as the automation server hands it out.
// FindField of an unknown name gives a field that is not Assigned(): every read or write of it
// raises AppError "Field 'X' not found".
class KxField
{
public:
    virtual ~KxField() = default;

    virtual bool Assigned() const = 0;
    virtual QString FieldName() const = 0;
    virtual FieldType DataType() const = 0; // in the in-memory table's numbering (1 text, 3 integer, 15 blob, 16 memo ...)

    virtual QVariant Value() const = 0;     // Null is an invalid QVariant
    virtual QString AsString() const = 0;   // Null reads as ""
    virtual double AsFloat() const = 0;     // Null reads as 0
    virtual QDateTime AsDateTime() const = 0;

    // Writes need the data set in edit or insert state. Texts convert to the column's type
    // (dates dd/MM/yyyy or yyyy-MM-dd, numbers with "." and an optional sign, booleans T/F);
    // a value that does not convert raises and leaves the field as it was.
    virtual void SetValue(const QVariant &value) = 0; // an invalid QVariant empties the field
    virtual void SetAsString(const QString &text) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsDateTime(const QDateTime &value) = 0;
};
