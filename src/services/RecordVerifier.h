#pragma once

#include "ServiceContext.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class MemTable;

// Existence tests against Kestrix during verification. VerifyRecord keeps the keys Kestrix
// confirmed in the verify cache, so a file naming the same customer on every row asks once;
// a key that was not found is asked again each time.
class RecordVerifier
{
public:
    explicit RecordVerifier(const ServiceContext &context) : m_context(context) {}

    // Whether Kestrix holds a row of the table (or business object) name whose keyField equals
    // keyValue, or, with a condition, a row that meets the condition. The condition is the
    // caller's statement text (built from the system's own names, values quoted with
    // SqlText::QuotedStr) and is part of the cache key. A Null keyValue answers false unasked.
    bool VerifyRecord(const QString &name, const QString &keyField, const QString &condition,
                      const QVariant &keyValue);

    // Verification in sets: the codes a verification is about to ask VerifyRecord for (no
    // condition), asked of Kestrix a few hundred at a time ahead of the rows. Codes Kestrix holds
    // go into the verify cache as VerifyRecord would put them there; codes it lacks are answered
    // false without a statement until EndPrefetch, the end of the verification. A code whose
    // answer the set cannot give for certain (another spelling Kestrix may take as equal), and
    // every code when a statement fails or IsClrData is 1, is left to VerifyRecord as before.
    void PrefetchRecords(const QString &name, const QString &keyField, const QStringList &codes);
    // What a set found for a key under a condition (the statement VerifyRecord would send), kept
    // as VerifyRecord would keep it: a found key enters the verify cache, a missing one is answered
    // false without a statement until EndPrefetch. Nothing is kept while IsClrData is 1.
    void PrefetchAnswer(const QString &name, const QString &keyField, const QString &condition, const QString &keyValue,
                        bool found);
    void EndPrefetch() { m_missing.clear(); }

    // Whether the item has the unit of measure; asked every time.
    bool VerifyStock(const QString &itemCode, const QString &uom);

    // Whether the account can be posted to: it exists, has a parent, has no child and is no
    // special control account; asked every time.
    bool VerifyGLAcc(const QString &code);

private:
    // Runs the statement through Kestrix into the table (a fresh one when none is given).
    bool hasRows(const QString &statement, MemTable *into = nullptr);

    // Asks for one set of codes; false when Kestrix refused the statement.
    bool prefetchChunk(MemTable &cache, const QString &name, const QString &keyField, const QStringList &codes);

    // RequireIdentifier of both names, unless they are the last pair that passed.
    void requireIdentifiers(const QString &name, const QString &keyField);

    const ServiceContext &m_context;
    QString m_plainName, m_plainKeyField; // the last names RequireIdentifier passed
    // Keys (under their condition) of this verification that Kestrix does not hold, as
    // missingKey() gives them.
    QSet<QString> m_missing;
};

// Gives the verify cache its fields (ABizObj, AKeyField, AKeyValue, ACondition, Status) and its
// key index, empty and open. The condition is a key field: a key confirmed under one condition
// says nothing about another.
void DefineVerifyCache(MemTable &cdsCData);
