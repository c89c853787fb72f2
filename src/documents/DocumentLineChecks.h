#pragma once

#include "DocumentCells.h"
#include "DocumentLookups.h"
#include "DocumentRowCheck.h"
#include "SetLookup.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>
#include <utility>

class ImportServices;
struct KindFamily;
class MemTable;

// The checks of one loaded row's line values, read through the line mapping list (cdsTarget2):
// account, project and tax; item and unit; batch and locations; the source of a transfer; the
// target of a knock-off. They add their messages to the row's check and write the codes and keys
// they resolve into the row's control columns (_ItemCode, _UOM, _FromDocKey, _FromDtlKey,
// _OSQty), which posting writes into Kestrix's lines.
class DocumentLineChecks
{
public:
    DocumentLineChecks(ImportServices &services, DocumentLookups &lookups, MemTable &cdsTarget2, MemTable &cdsData,
                       const DocumentSwitches &switches);

    // While a verification holds the rows still, the checks read their cells from its held
    // columns; nullptr reads the table again.
    void hold(HeldColumns *held)
    {
        m_cells.hold(held);
        m_heldItems.clear();
    }

    // Asks Kestrix in sets for what the checks of all rows will look up (unless IsClrData is 1).
    void prefetch();

    // Checks the loaded row at this view row (rows unfiltered and unlinked: view rows are physical).
    // The item and unit it resolves may be left in result.item, for the caller to write.
    void check(int row, DocumentRowCheck &result);
    // Writes the item and unit left in result.item into the row.
    void writeItem(int row, DocumentRowCheck &result);

    // The source line of a transfer: its document key, line key and outstanding quantity as
    // texts, each "-1" when there is nothing to transfer from.
    struct TransferSource
    {
        QString docKey = QStringLiteral("-1");
        QString dtlKey = QStringLiteral("-1");
        QString osQty = QStringLiteral("-1");
    };
    TransferSource CheckTransferSource(const QString &sourceType, const QString &sourceNo, const QString &sourceLine);

    // Whether the pair (source type "=>" the last two characters of the kind) may be transferred.
    static bool transferAllowed(const QString &baseKind, const QString &pair);

private:
    void checkAccounts(int row, DocumentRowCheck &result);
    void checkItem(int row, DocumentRowCheck &result);
    void checkStockPlaces(int row, DocumentRowCheck &result);
    void checkTransfer(int row, DocumentRowCheck &result);
    void checkKnockOffTarget(int row, DocumentRowCheck &result);
    bool inTable(const QString &table, const QString &code, DocumentLookups::Confirmed &last)
    {
        return m_lookups.confirmedAgain(code, last) || askInTable(table, code, last);
    }
    bool askInTable(const QString &table, const QString &code, DocumentLookups::Confirmed &last);
    bool itemExists(const QString &item);
    // The document type a knock-off row names (checked: a type column or a default type exists),
    // and the table it names, empty when the type names none.
    QString knockOffType(int row, bool &checked);
    QString knockOffTable(int row);
    // VerifyGLAcc and VerifyStock, asked once per value within the run unless IsClrData is 1.
    bool postableAccount(const QString &code);
    bool itemHasUnit(const QString &item, const QString &uom);
    // The item cells of all rows.
    QStringList itemCells();
    // Whether the resolved item and unit may wait for the row's status: no check after the item's
    // reads the columns they go to. Knock-off targets are never checked beside items.
    bool itemMayWait();

    ImportServices &m_services;
    DocumentLookups &m_lookups;
    MemTable &m_data;
    DocumentCells m_cells;
    DocumentSwitches m_switches;
    QString m_kind;
    const KindFamily &m_family;
    QStringList m_knockOffTypes; // the document types the kind knocks off
    QHash<QString, bool> m_accounts;
    std::optional<std::pair<QString, bool>> m_lastAccount; // the account asked last, and its answer
    QHash<QString, bool> m_units;
    int m_itemCode, m_uom, m_fromDocKey, m_fromDtlKey, m_osQty;
    // Which checks the kind runs, and the target of a line's account.
    QString m_accountTarget;
    bool m_itemLines, m_stockLines, m_transferLines, m_knockOffLines, m_stockTransfer;
    // The sets of this run: postable accounts, and items with the unit a row falls back on (asked
    // at the first such row, as few rows need them).
    SetLookup m_accountSet;
    SetLookup m_unitSet;
    bool m_unitSetAsked = false;
    bool m_itemSetAsked = false;
    int m_itemMayWait = -1; // -1 until settled
    // The targets the checks read on every row.
    DocumentCells::Column m_account, m_project, m_tax, m_item, m_unit, m_batch, m_location, m_destination;
    DocumentCells::Column m_sourceType, m_sourceNo, m_sourceLine, m_quantity, m_knockOffNo, m_knockOffType;
    // GetItemCode's answer for each held text of the item column, with the held text of the unit
    // it was asked with; cleared with each hold.
    struct HeldItem
    {
        bool known = false;
        int unit = -1;
        ItemLookup found;
    };
    std::vector<HeldItem> m_heldItems;
    ItemLookup m_askedItem; // the answer of a line not answered by its held texts
    // Valid until the next call.
    const ItemLookup &itemOf(int row, const QString &item, const QString &unit);
    // The last code each check found in its table in this verification, asked again by the next rows.
    DocumentLookups::Confirmed m_projectFound, m_taxFound, m_batchFound, m_locationFound, m_destinationFound;
};
