/*
 * Keeps field lists in order of entry and answers lookups by scanning from the front, so Exists
 * sees only the list that Find returns.
 */
#include "TNestedStringList.h"

TNestedStringList::TNestedStringList(QObject *owner)
    : QObject(owner)
{
}

void TNestedStringList::Add(const QString &ADataSetName, const QString &AFields)
{
    // Parts are stored untrimmed: "A; B" yields "A" and " B", and the second would not match "B".
    FDataSetFieldList.emplace_back(ADataSetName, AFields.split(QLatin1Char(';')));
}

const QStringList *TNestedStringList::Find(const QString &ADataSetName) const
{
    for (const auto &[name, fields] : FDataSetFieldList) {
        if (name.compare(ADataSetName, Qt::CaseInsensitive) == 0)
            return &fields;
    }
    return nullptr;
}

bool TNestedStringList::Exists(const QString &ADataSetName, const QString &AFieldName) const
{
    const QStringList *fields = Find(ADataSetName);
    return fields && fields->contains(AFieldName, Qt::CaseInsensitive);
}
