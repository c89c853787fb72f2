#pragma once

#include "KxField.h"
#include "KxFields.h"

#include <QString>
#include <QVariant>

// A data set of a business object: "MainDataSet" (or "Main") and the detail sets "cds…".
// Behaves like an in-memory table with a cursor; writes need Edit/Append first (IsStateBrowse).
class KxDataSet
{
public:
    enum StateValue { Inactive = 0, Browse = 1, EditState = 2, Insert = 3 };

    virtual ~KxDataSet() = default;

    virtual QString Name() const = 0;
    virtual KxFields &Fields() = 0;
    virtual KxField &FindField(const QString &name) = 0; // letter case ignored; see KxField::Assigned

    virtual bool Active() const = 0;
    virtual int State() const = 0;
    virtual bool IsStateBrowse() const = 0; // true when a write needs Edit first
    virtual int RecordCount() const = 0;
    virtual bool Eof() const = 0;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual void Append() = 0;
    virtual void Edit() = 0;
    virtual void Post() = 0;
    virtual void Delete() = 0;
    virtual void EmptyDataSet() = 0;

    // fields: one name or several separated by ";"; values: one value or a list (AsOleVariant).
    // Both flags false: whole values, case-sensitive. True moves the cursor to the match.
    virtual bool Locate(const QString &fields, const QVariant &values, bool caseInsensitive, bool partialKey) = 0;

    // While controls are disabled, writing TAXINCLUSIVE on a line does not recalculate it.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
};
