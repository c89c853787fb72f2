#pragma once

#include "Catalog.h"
#include "KxField.h"

class StandInDataSet;

// A field of a stand-in data set: a column of its in-memory table, a nested detail set ("sds…"),
// or, for a name the data set lacks, a field that raises on every use.
class StandInField : public KxField
{
public:
    enum class Kind { Column, Nested, Missing };

    StandInField(StandInDataSet *dataSet, Kind kind, int index, const QString &name);

    bool Assigned() const override { return m_kind != Kind::Missing; }
    QString FieldName() const override;
    FieldType DataType() const override;

    QVariant Value() const override;
    QString AsString() const override;
    double AsFloat() const override;
    QDateTime AsDateTime() const override;

    void SetValue(const QVariant &value) override;
    void SetAsString(const QString &text) override;
    void SetAsFloat(double value) override;
    void SetAsDateTime(const QDateTime &value) override;

private:
    const ColumnDef &column() const;
    void requireColumn() const;
    // Stores what convert makes of a write; a value the column cannot hold is kept as text.
    template<typename Convert>
    void write(const QString &text, const Convert &convert);

    StandInDataSet *m_dataSet;
    Kind m_kind;
    int m_index;
    QString m_name;
};
