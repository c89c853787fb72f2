#pragma once

#include "KxField.h"
#include "KxParams.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// The parameters of a business object: each names a column of the main table; Open loads the
// record whose column equals the parameter written last.
class StandInParams : public KxParams
{
public:
    explicit StandInParams(const QStringList &names);
    ~StandInParams() override;

    KxField &Find(const QString &name) override;

    // The parameter written last with its value; empty name when none was written.
    QString lastName() const { return m_lastName; }
    QVariant lastValue() const { return m_lastValue; }
    void clear();

private:
    class Param;
    friend class Param;
    std::vector<std::unique_ptr<Param>> m_params;
    QString m_lastName;
    QVariant m_lastValue;
};
