/*
 * Holds one value for each name given at construction and remembers which was written last. Find
 * hands out a parameter by reference, and its text, number and date setters end in SetValue. That
 * also records name and value in the owner, where they stay until the next write or clear.
 */
#include "StandInParams.h"

#include "AppError.h"

class StandInParams::Param : public KxField
{
public:
    Param(StandInParams *owner, const QString &name) : m_owner(owner), m_name(name) {}

    bool Assigned() const override { return true; }
    QString FieldName() const override { return m_name; }
    FieldType DataType() const override { return FieldType::String; }
    QVariant Value() const override { return m_value; }
    QString AsString() const override { return m_value.toString(); }
    double AsFloat() const override { return m_value.toDouble(); }
    QDateTime AsDateTime() const override { return m_value.toDateTime(); }
    void SetValue(const QVariant &value) override
    {
        m_value = value;
        m_owner->m_lastName = m_name;
        m_owner->m_lastValue = value;
    }
    void SetAsString(const QString &text) override { SetValue(text); }
    void SetAsFloat(double value) override { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) override { SetValue(value); }
    void clear() { m_value.clear(); }

private:
    StandInParams *m_owner;
    QString m_name;
    QVariant m_value;
};

StandInParams::StandInParams(const QStringList &names)
{
    for (const QString &name : names)
        m_params.push_back(std::make_unique<Param>(this, name));
}

KxField &StandInParams::Find(const QString &name)
{
    // Letter case is ignored, and the first match wins when names repeat.
    for (const auto &param : m_params) {
        if (param->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *param;
    }
    throw AppError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Defaulted here, where Param is complete: deleting the unique_ptr elements needs its full
// definition.
StandInParams::~StandInParams() = default;

void StandInParams::clear()
{
    // The Param objects stay, so references handed out by Find remain valid, and emptying them
    // records no write.
    for (const auto &param : m_params)
        param->clear();
    m_lastName.clear();
    m_lastValue.clear();
}
