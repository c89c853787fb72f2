#pragma once

#include "SetLookup.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class ImportServices;
class KxServer;
class MemTable;

// What GetItemCode settled on for a row: the item's code and its unit, either may be empty.
struct ItemLookup
{
    QString itemCode;
    QString uom;
};

// The document window's lookups in Kestrix: the table a document number must not exist in yet,
// and the codes behind a row's customer or supplier, item and unit, and payment method. Values
// enter the statements only through SqlText::QuotedStr.
//
// The item cache lives as long as the object (the window keeps one); while IsClrData is 1 it is
// emptied before every item lookup. Within one verification (between two startRun calls) a key
// is asked of Kestrix once, whatever it answered: the rows of a file name the same customers,
// items and methods again and again.
//
// A verification announces the keys of all its rows first (prefetchCompanies, prefetchItems,
// prefetchPaymentMethods): each attempt of a lookup is then asked for a few hundred keys in one
// statement, and a lookup asks on its own only for what the sets cannot answer for certain
// (spellings a collation may take as equal, several rows where the first would decide, the
// attempts that search inside texts). The answers, the log lines and the errors stay those of one
// statement per key. While IsClrData is 1 nothing is announced: every lookup asks on its own.
class DocumentLookups
{
public:
    DocumentLookups(ImportServices &services, const QString &bizType, int buildNo);

    const QString &bizType() const { return m_bizType; }
    // The BizType with every "_KO" removed, which the checks work on.
    const QString &baseKind() const { return m_baseKind; }
    // The company master of the kind's family ("AR_CUSTOMER" or "AP_SUPPLIER").
    const QString &bizMaster() const { return m_bizMaster; }

    static QString baseKindOf(const QString &bizType);
    static QString bizMasterOf(const QString &bizType);

    // Forgets the answers of the last verification; the item cache stays.
    void startRun();

    // The keys the rows of this verification will ask for, asked in sets ahead of them.
    void prefetchCompanies(const QStringList &keys);
    // Item keys with the row's unit (trimmed, may be empty).
    void prefetchItems(const QList<QStringList> &keysAndUnits);
    void prefetchPaymentMethods(const QStringList &keys);

    // VerifyRecord of the services; a key it confirmed once in this verification is taken as
    // confirmed again without asking the verify cache, as the cache would answer it then.
    bool VerifyRecord(const QString &name, const QString &keyField, const QString &condition, const QString &key);
    // The last key one check (always the same name, key field and condition) had confirmed.
    struct Confirmed
    {
        QString key;
        quint64 run = 0; // the verification it was confirmed in; none is 0
    };
    // VerifyRecord for a check that asks row after row: the key it confirmed last in this
    // verification is confirmed again without the cache's entry being built and looked for.
    bool VerifyRecord(const QString &name, const QString &keyField, const QString &condition, const QString &key,
                      Confirmed &last);
    // Whether that VerifyRecord confirms the key again without asking: told where it is asked,
    // as most rows name the key the row before them named.
    bool confirmedAgain(const QString &key, const Confirmed &last) const
    {
        return last.run == m_run && key == last.key && remembers();
    }

    // The table or business object in which a document number is checked for duplicates.
    QString GetBizDocNo() const;
    // The code of the customer or supplier the key names, trimmed; empty when none.
    QString GetCompanyCode(const QString &key)
    {
        // The lines of a document name the company of the line before: told where it is asked.
        if (m_lastCompany && key == m_lastCompany->first && remembers())
            return m_lastCompany->second;
        return companyCode(key);
    }
    // What GetCompanyCode will answer for the key, when that is known without a statement.
    bool knownCompany(const QString &key, QString &code) const;
    // The item and unit the key (and the row's unit, which may be empty) name.
    ItemLookup GetItemCode(const QString &key, const QString &uom);
    // The cash or bank payment method the key names, trimmed; empty when none.
    QString GetPMCode(const QString &key);

private:
    KxServer &server();
    void open(const QString &statement, MemTable &answer);
    bool remembers() const;
    ItemLookup findItem(const QString &key);
    // GetCompanyCode of a key other than the one it answered last.
    QString companyCode(const QString &key);
    // The keys no column of a company holds, looked for among the notes' lines.
    void prefetchCompanyNotes(const QStringList &keys);
    // The item the key names among the item's own code and texts; false when the sets cannot tell.
    bool itemFromSet(const QString &key, QString &code, bool &found) const;
    QString baseUnit(const QString &code);
    // What the set answers for the key: true when it knows, with the first field found (or empty).
    static bool fromSet(const SetLookup &set, const QStringList &value, QString &answer);
    // Keeps in found the code the set answered for each key; returns the keys it surely did not
    // find. Keys the set cannot settle are in neither: their own lookup asks for them.
    static QStringList settle(const SetLookup &set, const QStringList &keys, QHash<QString, QString> &found);

    ImportServices &m_services;
    QString m_bizType;
    QString m_baseKind;
    QString m_bizMaster;
    int m_buildNo;
    quint64 m_run = 1; // counts the verifications, for Confirmed
    // cdsST: by the key exactly as the row gave it.
    QHash<QString, ItemLookup> m_itemCache;
    // Answers of this verification.
    QHash<QString, QString> m_companies;
    std::optional<std::pair<QString, QString>> m_lastCompany; // the key GetCompanyCode answered last
    QHash<QString, QString> m_paymentMethods;
    QSet<QString> m_confirmed; // name, key field, condition and key of the keys VerifyRecord confirmed
    QHash<std::pair<QString, QString>, ItemLookup> m_unitAnswers; // by key and unit
    QSet<QString> m_unknownItems;
    // The sets of this verification.
    QSet<QString> m_companiesByNoteOnly; // keys no column of a company holds
    SetLookup m_unitPairs;
    SetLookup m_baseUnits;
    QSet<QString> m_itemKeysAsked;       // keys asked among the items' code and texts
    QList<QStringList> m_itemRows;       // Code, Description2, Remark1, Remark2, Shelf
    QHash<QString, QList<int>> m_itemRowsByText;
    QSet<QString> m_methodsByTextOnly;   // keys neither the code nor the name of a method holds
};
