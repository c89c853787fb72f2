#pragma once

#include <QDate>

class SaveLookups;
class StandInBizObject;

// What a ledger fills in on a trade document from its customer or supplier at Save: the company
// name and the terms when none are given, and the due date the terms give from the document
// date (unless the caller wrote one). Asked with Save's checks, filled in after them.
class PartyDefaults
{
public:
    PartyDefaults(StandInBizObject &object, SaveLookups &lookups);
    void fill(const SaveLookups &lookups) const;

private:
    StandInBizObject &m_object;
    int m_name = -1;  // the questions' numbers; -1: not asked
    int m_terms = -1;
    int m_days = -1;
    QDate m_date;
};
