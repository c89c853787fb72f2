#pragma once

#include "DocumentCells.h"
#include "DocumentLineChecks.h"
#include "DocumentValueChecks.h"
#include "DocumentRowCheck.h"
#include "HeldColumns.h"
#include "SetLookup.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DocumentLookups;
class ImportServices;
class MemTable;

// "&3. Verify" of the document window after its must-map check: groups the loaded rows into the
// document list (cdsDocNo, rebuilt from nothing), checks each row's header values and, through
// DocumentLineChecks, its line values against Kestrix, refuses the values Save would refuse
// (DocumentValueChecks), writes each row's messages or "Ok" into
// Status, unticks what failed, turns a document that exists already into a replacement ("RR")
// when auto replace is on, and stores what posting needs: every row's code of its document
// (_CoCode), the payment method of payment documents and the Kestrix key of every document that
// exists already.
//
// Every row is visited in load order, whatever its tick, the filter or the link (the rows are
// left unlinked: the window links them again). A row without a document number is refused and
// joins no document. The codes the rows name are announced to PrefetchRecords first, so Kestrix is
// asked a few statements per table, not one a row.
class DocumentVerifier
{
public:
    struct Tables
    {
        MemTable &cdsData;
        MemTable &cdsTarget;  // the header mapping list
        MemTable &cdsTarget2; // the line mapping list
        MemTable &cdsDocNo;
    };

    DocumentVerifier(ImportServices &services, DocumentLookups &lookups, Tables tables, const DocumentSwitches &switches);

    // Called before each row with its number from 1 and the number of rows.
    std::function<void(int row, int rows)> progress;
    // Asked before each row, after progress, with the number of rows done and the number of rows:
    // true ends the run there. The rows not reached join no document and count as refused.
    std::function<bool(int done, int rows)> stop;

    // The run. A statement Kestrix refuses ends it with that AppError: the document list keeps the
    // documents built so far, without keys.
    void VerifyV1();

    // Whether a row was refused that auto replace did not take: the file must stay pending.
    bool rowsRefused() const { return m_refused; }

    // The Kestrix key of the document with that number (and, when not blank, that code), trimmed;
    // empty when there is none.
    QString FindExistingDocKey(const QString &docNo, const QString &code);

private:
    enum class Group { Masters, Journals, Stock, Production, Trade };
    static Group groupOf(const QString &baseKind);

    void prefetch();
    // Whether a document number is a duplicate only for the same company (purchase invoices and
    // notes), and the condition that asks it.
    bool numberWithCode() const;
    static QString duplicateCondition(const QString &docNo, const QString &code);
    // The condition of a customer's or supplier's control account, up to the code's literal.
    QString controlAccountCondition() const;
    // The code of the document a row will have, when the sets settled it (no statement is sent).
    bool knownCode(int row, QString &code);
    void prefetchNumbersWithCode();
    void prefetchControlAccounts(const QStringList &accounts);
    void verifyRow(int row);
    // The document of that number and code in the list, appended when there is none; its view row.
    int documentFor(const QString &docNo, const QString &code, bool &created);
    int knownOrNewDocument(const QString &docNo, const QString &code, bool &created);
    // A new document's row of cdsDocNo, its number and code in UTF-8.
    void appendDocument(int seq, const QByteArray &docNo, const QByteArray &code);
    void checkHeader(int row, bool created, const QString &docNo, const QString &code, DocumentRowCheck &check);
    void checkPaymentMethod(int row, const QString &target, int document, DocumentRowCheck &check);
    void fillDocumentKeys();
    // Where the key of a document that exists already is found.
    static QString existingDocumentTable(const QString &kind);
    // FindExistingDocKey, the set answering by the number (and code) as asked.
    QString existingDocKey(const QString &docNo, const QString &code, const QStringList &asked);

    ImportServices &m_services;
    DocumentLookups &m_lookups;
    Tables m_tables;
    DocumentSwitches m_switches;
    DocumentCells m_master;
    DocumentLineChecks m_lines;
    // Values Save would refuse; built at each run, as the mapping may have changed.
    std::optional<DocumentValueChecks> m_values;
    // The loaded rows' columns while a run holds them still.
    std::optional<HeldColumns> m_held;
    QString m_kind;
    Group m_group;
    bool m_refused = false;
    QHash<QString, int> m_documents; // case-folded number and code -> view row of cdsDocNo
    int m_checked = -1, m_status = -1, m_coCode = -1, m_itemCode = -1, m_uom = -1;
    QList<int> m_lookupColumns;
    int m_docChecked = -1, m_docAction = -1, m_docPMCode = -1;
    // The keys of existing documents, asked in sets while the keys are filled.
    std::optional<SetLookup> m_docKeys;
    // The header targets read on every row: the document's number and its company.
    DocumentCells::Column m_docNoCell, m_codeCell;
    // The header targets a new document's checks read.
    DocumentCells::Column m_termsCell, m_agentCell, m_areaCell, m_projectCell;
    // The document the last row joined, by its number and code as the row gave them: the lines
    // of a document follow one another.
    QString m_lastDocNo, m_lastCode;
    int m_lastDocument = -1;
    // What the kind settles, asked row after row.
    bool m_transfer, m_cashBook, m_payment, m_withCode;
    QString m_docNoTable;
    // The fields of cdsDocNo a new document fills, -1 until the first is written.
    int m_newSeq = -1, m_newChecked = -1, m_newAction = -1, m_newDocNo = -1, m_newCode = -1;
    QString m_docKeyTable;          // where the keys of existing documents are found
    bool m_docKeyTablePlain = false; // whether RequireIdentifier passed it
};
