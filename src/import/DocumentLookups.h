#pragma once

#include <QHash>
#include <QSet>
#include <QString>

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
class DocumentLookups
{
public:
    DocumentLookups(ImportServices &services, const QString &bizType, int buildNo);

    const QString &bizType() const { return m_bizType; }
    // The BizType with every "_KO" removed, which the checks work on.
    const QString &baseKind() const { return m_baseKind; }
    // "AR_CUSTOMER" for kinds beginning "AR", "SL", "ST" or "PD", else "AP_SUPPLIER".
    const QString &bizMaster() const { return m_bizMaster; }

    static QString baseKindOf(const QString &bizType);
    static QString bizMasterOf(const QString &bizType);

    // Forgets the answers of the last verification; the item cache stays.
    void startRun();

    // The table or business object in which a document number is checked for duplicates.
    QString GetBizDocNo() const;
    // The code of the customer or supplier the key names, trimmed; empty when none.
    QString GetCompanyCode(const QString &key);
    // The item and unit the key (and the row's unit, which may be empty) name.
    ItemLookup GetItemCode(const QString &key, const QString &uom);
    // The cash or bank payment method the key names, trimmed; empty when none.
    QString GetPMCode(const QString &key);

private:
    KxServer &server();
    void open(const QString &statement, MemTable &answer);
    bool remembers() const;
    ItemLookup findItem(const QString &key);

    ImportServices &m_services;
    QString m_bizType;
    QString m_baseKind;
    QString m_bizMaster;
    int m_buildNo;
    // cdsST: by the key exactly as the row gave it.
    QHash<QString, ItemLookup> m_itemCache;
    // Answers of this verification.
    QHash<QString, QString> m_companies;
    QHash<QString, QString> m_paymentMethods;
    QHash<QString, ItemLookup> m_unitAnswers;
    QSet<QString> m_unknownItems;
};
