#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Per data set, the fields an import action never writes into Kestrix. Descendants fill it in
// their constructor. Data-set and field names ignore letter case; the first entry of a name wins.
class TNestedStringList : public QObject
{
    Q_OBJECT
public:
    explicit TNestedStringList(QObject *owner = nullptr);

    // AFields is split at ";"; a later entry of the same data set stays behind the earlier one.
    void Add(const QString &ADataSetName, const QString &AFields);
    // The field list of the data set, or nullptr when it has no entry.
    const QStringList *Find(const QString &ADataSetName) const;
    bool Exists(const QString &ADataSetName, const QString &AFieldName) const;

    const std::vector<std::pair<QString, QStringList>> &DataSetFieldList() const { return FDataSetFieldList; }

private:
    std::vector<std::pair<QString, QStringList>> FDataSetFieldList;
};

// An exclude-list class as the manager registers it: makes a list owned by the given owner.
using ExcludeFieldClass = TNestedStringList *(*)(QObject *owner);

template <class T>
TNestedStringList *newExcludeFields(QObject *owner)
{
    return new T(owner);
}
