#include "DocumentLineChecks.h"

#include "DocumentKinds.h"
#include "DocumentLookups.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "MemTable.h"
#include "SqlText.h"
#include "TextUtils.h"

#include <QLocale>
#include <QSet>
#include <QRegularExpression>

using SqlText::QuotedStr;

namespace {

bool isOneOf(const QString &value, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (value == QLatin1String(name))
            return true;
    }
    return false;
}

// A number as the file writes it; false when the text is none.
bool readNumber(const QString &text, double &number)
{
    bool ok = false;
    number = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// The accounts a line can be posted to: with a parent, without a child, no special control account.
const QString kPostableAccounts = QStringLiteral(
    "SELECT A.Code FROM GL_ACC A  LEFT OUTER JOIN GL_ACC B ON (A.Dockey=B.Parent) WHERE A.Parent<>-1 AND B.Dockey IS NULL "
    "AND A.SpecialAccType NOT IN('DC', 'CC', 'DR', 'CR', 'BS', 'OS', 'CS')");

// The tables the checks of every row look codes up in, made once.
const QString kProjectTable = QStringLiteral("PROJECT");
const QString kTaxTable = QStringLiteral("TAX");
const QString kBatchTable = QStringLiteral("ST_Batch");
const QString kLocationTable = QStringLiteral("ST_Location");

} // namespace

DocumentLineChecks::DocumentLineChecks(ImportServices &services, DocumentLookups &lookups, MemTable &cdsTarget2,
                                       MemTable &cdsData, const DocumentSwitches &switches)
    : m_services(services)
    , m_lookups(lookups)
    , m_data(cdsData)
    , m_cells(services, cdsTarget2, cdsData)
    , m_switches(switches)
    , m_kind(lookups.baseKind())
    , m_family(DocumentKinds::familyOf(lookups.baseKind()))
    , m_knockOffTypes(DocumentKinds::knockOffTypes(m_kind))
    , m_itemCode(cdsData.fieldByName(QStringLiteral("_ItemCode")).index())
    , m_uom(cdsData.fieldByName(QStringLiteral("_UOM")).index())
    , m_fromDocKey(cdsData.fieldByName(QStringLiteral("_FromDocKey")).index())
    , m_fromDtlKey(cdsData.fieldByName(QStringLiteral("_FromDtlKey")).index())
    , m_osQty(cdsData.fieldByName(QStringLiteral("_OSQty")).index())
    , m_accountTarget(isOneOf(m_kind, {"GL_PV", "GL_OR", "GL_JE"}) ? QStringLiteral("Code") : QStringLiteral("Account"))
    , m_itemLines(m_family.itemLines)
    , m_stockLines(m_family.stockLines)
    , m_transferLines(m_family.trade)
    , m_knockOffLines(!switches.autoKnockOff && !m_knockOffTypes.isEmpty())
    , m_stockTransfer(m_kind == QLatin1String("ST_XF"))
    , m_accountSet(kPostableAccounts + QStringLiteral(" AND "), QStringLiteral("A.CODE"), QString(), {QStringLiteral("Code")},
                   {QStringLiteral("Code")})
    , m_unitSet(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE "), QStringLiteral("CODE"), QString(),
                {QStringLiteral("Code"), QStringLiteral("UOM")}, {QStringLiteral("Code")})
    , m_account(m_cells, m_accountTarget)
    , m_project(m_cells, QStringLiteral("Project"))
    , m_tax(m_cells, QStringLiteral("Tax"))
    , m_item(m_cells, QStringLiteral("ItemCode"))
    , m_unit(m_cells, QStringLiteral("UOM"))
    , m_batch(m_cells, QStringLiteral("Batch"))
    , m_location(m_cells, m_kind == QLatin1String("ST_XF") ? QStringLiteral("FromLocation") : QStringLiteral("Location"))
    , m_destination(m_cells, QStringLiteral("ToLocation"))
    , m_sourceType(m_cells, QStringLiteral("FROMDOCTYPE"))
    , m_sourceNo(m_cells, QStringLiteral("FROMDOCNO"))
    , m_sourceLine(m_cells, QStringLiteral("FromSeqNo"))
    , m_quantity(m_cells, QStringLiteral("Qty"))
    , m_knockOffNo(m_cells, QStringLiteral("DOCNO"))
    , m_knockOffType(m_cells, QStringLiteral("DOCTYPE"))
{
}

void DocumentLineChecks::prefetch()
{
    if (m_services.context().isClrData() == 1)
        return;
    KxServer &server = m_services.context().bizApp();
    const int rows = m_data.recordCount();
    // A row repeating the row before it names nothing new: it skips the search among those seen.
    if (!m_switches.isOpening && m_account.mapped()) {
        QList<QStringList> accounts;
        for (const QString &account : m_account.distinct())
            accounts << QStringList {account};
        m_accountSet.ask(server, accounts);
    }
    if (m_itemLines && m_item.mapped()) {
        QList<QStringList> items;
        // A file that gives one unit throughout (or none) pairs each item with it: the rows need
        // not be visited again.
        const QStringList units = m_unit.distinct();
        if (units.size() <= 1) {
            const QString unit = units.isEmpty() ? QString() : units.first().trimmed();
            for (const QString &item : m_item.distinct()) {
                if (!DocumentCells::blank(item))
                    items << QStringList {item, unit};
            }
        } else {
            QSet<std::pair<QString, QString>> seen;
            std::pair<QString, QString> previous;
            for (int row = 0; row < rows; ++row) {
                std::pair<QString, QString> pair {m_item.cell(row), m_unit.cell(row).trimmed()};
                if (row > 0 && pair == previous)
                    continue;
                previous = pair;
                if (!DocumentCells::blank(pair.first) && !seen.contains(pair)) {
                    seen.insert(pair);
                    items << QStringList {pair.first, pair.second};
                }
            }
        }
        m_lookups.prefetchItems(items);
    }
    if (m_knockOffLines && m_knockOffNo.mapped()) {
        QHash<QString, QStringList> numbers; // by table, each number once
        QSet<QString> seen;
        for (int row = 0; row < rows; ++row) {
            const QString table = knockOffTable(row);
            const QString number = m_knockOffNo.cell(row);
            if (!table.isEmpty() && !DocumentCells::blank(number) && !seen.contains(table + QChar(0x1f) + number)) {
                seen.insert(table + QChar(0x1f) + number);
                numbers[table] << number;
            }
        }
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            m_services.PrefetchRecords(it.key(), QStringLiteral("DocNo"), it.value());
    }
}

QStringList DocumentLineChecks::itemCells()
{
    QStringList cells;
    for (const QString &item : m_item.distinct()) {
        if (!DocumentCells::blank(item))
            cells << item;
    }
    return cells;
}

void DocumentLineChecks::check(int row, DocumentRowCheck &result)
{
    // A statement Kestrix refuses ends the run: the row keeps the item it resolved.
    try {
        if (!m_switches.isOpening)
            checkAccounts(row, result);
        if (m_itemLines)
            checkItem(row, result);
        if (m_stockLines)
            checkStockPlaces(row, result);
        if (m_transferLines)
            checkTransfer(row, result);
        if (m_knockOffLines)
            checkKnockOffTarget(row, result);
    } catch (...) {
        writeItem(row, result);
        throw;
    }
}

void DocumentLineChecks::writeItem(int row, DocumentRowCheck &result)
{
    if (!result.item)
        return;
    m_data.setCells(row, {{m_itemCode, result.item->first}, {m_uom, result.item->second}});
    result.item.reset();
}

bool DocumentLineChecks::itemMayWait()
{
    if (m_itemMayWait < 0) {
        // Only columns the later checks have looked for already are compared, so none is looked
        // for sooner than the checks would; until all of them are, the item is written at once.
        QList<DocumentCells::Column *> later;
        if (m_stockLines) {
            later << &m_batch << &m_location;
            if (m_stockTransfer)
                later << &m_destination;
        }
        if (m_transferLines) {
            later << &m_sourceType;
            if (m_sourceType.found() && m_sourceType.index() >= 0)
                later << &m_sourceNo << &m_sourceLine << &m_quantity;
        }
        bool settled = true;
        for (DocumentCells::Column *column : std::as_const(later)) {
            if (!column->found()) {
                settled = false;
            } else if (column->index() == m_itemCode || column->index() == m_uom) {
                m_itemMayWait = 0;
                return false;
            }
        }
        if (!settled)
            return false;
        m_itemMayWait = 1;
    }
    return m_itemMayWait == 1;
}

bool DocumentLineChecks::itemExists(const QString &item)
{
    if (!m_itemSetAsked) {
        m_itemSetAsked = true;
        m_services.PrefetchRecords(QStringLiteral("ST_ITEM"), QStringLiteral("Code"), QStringList {item} + itemCells());
    }
    return m_lookups.VerifyRecord(QStringLiteral("ST_ITEM"), QStringLiteral("Code"), QString(), item);
}

bool DocumentLineChecks::askInTable(const QString &table, const QString &code, DocumentLookups::Confirmed &last)
{
    return m_lookups.VerifyRecord(table, QStringLiteral("Code"), QString(), code, last);
}

bool DocumentLineChecks::postableAccount(const QString &code)
{
    if (m_services.context().isClrData() == 1)
        return m_services.VerifyGLAcc(code);
    // The lines of a file mostly name the account of the line before.
    if (m_lastAccount && code == m_lastAccount->first)
        return m_lastAccount->second;
    const auto known = m_accounts.constFind(code);
    bool postable = false;
    if (known != m_accounts.constEnd()) {
        postable = *known;
    } else {
        const SetLookup::Answer fromSet = m_accountSet.answer({code});
        postable = fromSet.outcome == SetLookup::Outcome::Unknown ? m_services.VerifyGLAcc(code)
                                                                  : fromSet.outcome == SetLookup::Outcome::Found;
        m_accounts.insert(code, postable);
    }
    m_lastAccount.emplace(code, postable);
    return postable;
}

bool DocumentLineChecks::itemHasUnit(const QString &item, const QString &uom)
{
    if (m_services.context().isClrData() == 1)
        return m_services.VerifyStock(item, uom);
    const QString key = item + QChar(0x1f) + uom;
    const auto known = m_units.constFind(key);
    if (known != m_units.constEnd())
        return *known;
    if (!m_unitSetAsked) {
        m_unitSetAsked = true;
        QList<QStringList> pairs {{item, uom}};
        const QString fallback = m_cells.defaultValue(QStringLiteral("UOM"));
        if (!DocumentCells::blank(fallback)) {
            for (const QString &cell : itemCells())
                pairs << QStringList {cell, fallback};
        }
        m_unitSet.ask(m_services.context().bizApp(), pairs);
    }
    const SetLookup::Answer fromSet = m_unitSet.answer({item, uom});
    const bool held = fromSet.outcome == SetLookup::Outcome::Unknown ? m_services.VerifyStock(item, uom)
                                                                      : fromSet.outcome == SetLookup::Outcome::Found;
    m_units.insert(key, held);
    return held;
}

void DocumentLineChecks::checkAccounts(int row, DocumentRowCheck &result)
{
    if (m_account.mapped() && !postableAccount(m_account.cell(row)))
        result.fail(QStringLiteral("Invalid Account Code"));
    const QString &project = m_project.cell(row);
    if (!DocumentCells::blank(project) && !inTable(kProjectTable, project, m_projectFound))
        result.fail(QStringLiteral("Invalid Detail Project Code - ") + CutValue(project));
    const QString &tax = m_tax.cell(row);
    if (!DocumentCells::blank(tax) && !inTable(kTaxTable, tax, m_taxFound))
        result.fail(QStringLiteral("Invalid Tax Code"));
}

void DocumentLineChecks::checkItem(int row, DocumentRowCheck &result)
{
    const bool itemMapped = m_item.mapped();
    const QString &itemCell = m_item.cell(row);
    const bool itemGiven = itemMapped && !DocumentCells::blank(itemCell);
    const bool uomMapped = m_unit.mapped();
    const QString &uomCell = m_unit.cell(row);
    // Most units have no blanks around them: those are taken as they are, without trimming.
    const bool plainUnit = uomCell.isEmpty() || (!uomCell.front().isSpace() && !uomCell.back().isSpace());
    // The texts below are read where they are kept, not copied: every row comes here. The answer
    // itemOf gives stays put until its next call, which this row does not make.
    QString trimmedUnit, readItem, readUom, defaultUnit;
    if (!plainUnit)
        trimmedUnit = uomCell.trimmed();
    const QString *unit = plainUnit ? &uomCell : &trimmedUnit;
    const QString *resolvedItem = &readItem;
    const QString *resolvedUom = &readUom;
    if (itemGiven) {
        const ItemLookup &found = itemOf(row, itemCell, *unit);
        result.item.emplace(found.itemCode, found.uom);
        if (!itemMayWait())
            writeItem(row, result);
        // Text columns keep a text as it is written: what was written is what the row holds.
        resolvedItem = &found.itemCode;
        resolvedUom = &found.uom;
        unit = &found.uom;
    } else {
        readItem = m_data.cellText(row, m_itemCode);
        readUom = m_data.cellText(row, m_uom);
    }
    if (DocumentCells::blank(*unit)) {
        defaultUnit = m_cells.defaultValue(QStringLiteral("UOM"));
        unit = &defaultUnit;
    }
    if (DocumentCells::blank(*resolvedUom) && itemMapped) {
        // A copy: the item column's reads for the sets below may move its last cell.
        const QString item = !DocumentCells::blank(*resolvedItem) ? *resolvedItem : itemCell;
        if (!DocumentCells::blank(item)) {
            // An item whose unit the row or the mapping names is only noted: posting may still
            // find the pair; without any unit the item itself must exist.
            if (!DocumentCells::blank(*unit)) {
                if (!itemHasUnit(item, *unit))
                    result.note(QStringLiteral("Invalid Item Code : %1 / UOM : %2").arg(CutValue(item), CutValue(*unit)));
            } else if (!itemExists(item)) {
                result.fail(QStringLiteral("Invalid Item Code : %1 ").arg(CutValue(item)));
            }
        }
    }
    // The unit Kestrix settled on must be the row's unit exactly, blanks and letter case included.
    if (itemGiven && uomMapped && *resolvedUom != uomCell)
        result.fail(QStringLiteral("Invalid UOM : %1 - %2 ").arg(CutValue(*resolvedItem), CutValue(uomCell)));
}

const ItemLookup &DocumentLineChecks::itemOf(int row, const QString &item, const QString &unit)
{
    // The lines name the same items again and again. While the rows are held and the lookups keep
    // their answers, GetItemCode answers a key and unit it was asked for in this run as it did
    // then, without a statement or a log line, so the answer is kept by the cells' held texts,
    // which are cheaper to find than the texts themselves. No unit column counts as one unit.
    const int itemText = m_item.heldText(row);
    const int unitText = m_unit.mapped() ? m_unit.heldText(row) : -2;
    if (itemText < 0 || unitText == -1 || m_services.context().isClrData() == 1) {
        m_askedItem = m_lookups.GetItemCode(item, unit);
        return m_askedItem;
    }
    if (size_t(itemText) >= m_heldItems.size())
        m_heldItems.resize(size_t(itemText) + 1);
    HeldItem &held = m_heldItems[size_t(itemText)];
    if (!held.known || held.unit != unitText) {
        held.found = m_lookups.GetItemCode(item, unit);
        // A unit found without an item (a barcode row that names none) is answered only the first
        // time: GetItemCode then takes the key as one it found nothing for.
        held.unit = unitText;
        held.known = !held.found.itemCode.isEmpty() || held.found.uom.isEmpty();
    }
    return held.found;
}

void DocumentLineChecks::checkStockPlaces(int row, DocumentRowCheck &result)
{
    const QString &batch = m_batch.cell(row);
    if (!DocumentCells::blank(batch) && !inTable(kBatchTable, batch, m_batchFound))
        result.fail(QStringLiteral("Invalid Stock Batch"));
    const bool transfer = m_stockTransfer;
    const QString &location = m_location.cell(row);
    if (!DocumentCells::blank(location) && !inTable(kLocationTable, location, m_locationFound))
        result.fail(transfer ? QStringLiteral("Invalid Stock From Location") : QStringLiteral("Invalid Stock Location"));
    if (transfer) {
        const QString &destination = m_destination.cell(row);
        if (!DocumentCells::blank(destination) && !inTable(kLocationTable, destination, m_destinationFound))
            result.fail(QStringLiteral("Invalid Stock To Location"));
    }
}

void DocumentLineChecks::checkTransfer(int row, DocumentRowCheck &result)
{
    if (!m_sourceType.mapped())
        return;
    const QString type = m_sourceType.cell(row);
    const QString number = m_sourceNo.cell(row);
    const QString line = m_sourceLine.cell(row);
    if (DocumentCells::blank(type) || DocumentCells::blank(number) || DocumentCells::blank(line))
        return;
    const TransferSource source = CheckTransferSource(type, number, line);
    m_data.setCells(row, {{m_fromDocKey, source.docKey}, {m_fromDtlKey, source.dtlKey}, {m_osQty, source.osQty}});
    // An unmapped quantity is the mapping's default, as posting writes it.
    const QString qtyTarget = QStringLiteral("Qty");
    QString qtyText = m_quantity.mapped() ? m_quantity.cell(row) : m_cells.defaultValue(qtyTarget);
    if (!m_quantity.mapped() && DocumentCells::blank(qtyText))
        qtyText = QStringLiteral("1");
    double quantity = 0;
    if (!readNumber(qtyText, quantity)) {
        result.fail(QStringLiteral("Invalid Qty : ") + CutValue(qtyText));
        return;
    }
    double outstanding = -1;
    readNumber(source.osQty, outstanding);
    if (quantity > outstanding)
        result.note(QStringLiteral("Outstanding Qty > Transfer Qty...FromDocNo ") + CutValue(number) + QStringLiteral(" Seq : ")
                    + CutValue(line));
}

bool DocumentLineChecks::transferAllowed(const QString &baseKind, const QString &pair)
{
    static const QStringList sales {
        QStringLiteral("QT=>SO"), QStringLiteral("QT=>DO"), QStringLiteral("QT=>IV"), QStringLiteral("QT=>CS"),
        QStringLiteral("QT=>DN"), QStringLiteral("SO=>DO"), QStringLiteral("SO=>IV"), QStringLiteral("SO=>CS"),
        QStringLiteral("SO=>DN"), QStringLiteral("DO=>IV"), QStringLiteral("DO=>CS"), QStringLiteral("DO=>DN"),
        QStringLiteral("CN=>IV"), QStringLiteral("CN=>CS"), QStringLiteral("CN=>DN")};
    // A cash purchase is the kind PH_CP: its pairs end "CP" beside the older spelling "PC".
    static const QStringList purchase {
        QStringLiteral("PQ=>PO"), QStringLiteral("PQ=>GR"), QStringLiteral("PQ=>PI"), QStringLiteral("PQ=>PC"),
        QStringLiteral("PQ=>CP"), QStringLiteral("PQ=>SD"), QStringLiteral("PO=>GR"), QStringLiteral("PO=>PI"),
        QStringLiteral("PO=>PC"), QStringLiteral("PO=>CP"), QStringLiteral("PO=>SD"), QStringLiteral("GR=>PI"),
        QStringLiteral("GR=>PC"), QStringLiteral("GR=>CP"), QStringLiteral("GR=>SD"), QStringLiteral("SC=>PI"),
        QStringLiteral("SC=>PC"), QStringLiteral("SC=>CP"), QStringLiteral("SC=>SD")};
    return (DocumentKinds::familyOf(baseKind).side == KindFamily::Side::Sales ? sales : purchase).contains(pair);
}

DocumentLineChecks::TransferSource DocumentLineChecks::CheckTransferSource(const QString &sourceType, const QString &sourceNo,
                                                                         const QString &sourceLine)
{
    const QString pair = sourceType + QStringLiteral("=>") + m_kind.right(2);
    const QString line = sourceLine.trimmed();
    static const QRegularExpression lineNumber(QStringLiteral("^(?=.*[0-9])[0-9]*\\.?[0-9]*$"));
    const bool sent = transferAllowed(m_kind, pair) && lineNumber.match(line).hasMatch();
    // Only a pair of the lists names a table; any other type is never pasted into a statement.
    const QString table = m_family.prefix + QLatin1Char('_') + (sent ? sourceType : QStringLiteral("?"));
    const auto statement = [&](const QString &type, const QString &number, const QString &position) {
        return QStringLiteral("SELECT Dockey, DocNo,Code, CompanyName, NSeq, Seq, DtlKey, ItemCode, ItemDesc, Qty, UOM, UnitPrice, "
                              "Disc, Amount, COALESCE(Sum(XFQty),0) XFQty, COALESCE((Qty-Sum(XFQty)), Qty) OSQty FROM ( "
                              "SELECT * FROM ( WITH DOC_SEQ AS (SELECT row_number() OVER (PARTITION BY Dockey ORDER BY Dockey, "
                              "Seq) AS SEQ,                  DTLKEY FROM ")
               + table + QStringLiteral("DTL) ") + QStringLiteral("SELECT A.Dockey, A.DocNo, A.Code, A.CompanyName, ")
               + QStringLiteral("B.DtlKey, D.Seq NSeq, B.Seq, B.ItemCode, B.Description ItemDesc, B.Qty, B.UOM, B.UnitPrice, "
                                "B.Disc, B.Amount, ")
               + QStringLiteral("C.Qty XFQty FROM ") + table + QStringLiteral(" A ") + QStringLiteral("INNER JOIN ") + table
               + QStringLiteral("DTL B ON (A.DOCKEY=B.DOCKEY) ") + QStringLiteral("INNER JOIN DOC_SEQ D ON (B.DTLKEY=D.DTLKEY) ")
               + QStringLiteral("LEFT JOIN ST_XTRANS C ON (A.DOCKEY=C.FROMDOCKEY AND B.DTLKEY=C.FROMDTLKEY ")
               + QStringLiteral("                          AND C.FROMDOCTYPE=") + QuotedStr(type) + QStringLiteral(") ")
               + QStringLiteral("WHERE A.DOCNO=") + QuotedStr(number) + QStringLiteral("AND A.CANCELLED='F' ")
               + QStringLiteral("AND B.TRANSFERABLE='T' ") + QStringLiteral("AND D.SEQ=") + position + QStringLiteral(") ")
               + QStringLiteral(") ")
               + QStringLiteral("GROUP BY Dockey, DocNo, Code, CompanyName, NSeq, Seq, Dtlkey, ItemCode, ItemDesc, Qty, UOM, "
                                "UnitPrice, Disc, Amount ")
               + QStringLiteral("HAVING COALESCE((Qty-Sum(XFQty)), Qty) >0 ");
    };
    const ServiceContext &context = m_services.context();
    context.log(QStringLiteral("lXFType = ") + CutValue(pair));
    context.log(statement(CutValue(sourceType), CutValue(sourceNo), CutValue(line)));
    TransferSource source;
    if (!sent)
        return source;
    MemTable answer;
    HostQuery::open(context.bizApp(), statement(sourceType, sourceNo, line), answer);
    answer.first();
    if (!answer.eof()) {
        source.dtlKey = answer.asString(QStringLiteral("DtlKey")).trimmed();
        source.osQty = answer.asString(QStringLiteral("OSQty")).trimmed();
        source.docKey = answer.asString(QStringLiteral("DocKey")).trimmed();
    }
    return source;
}

QString DocumentLineChecks::knockOffType(int row, bool &checked)
{
    const QString typeTarget = QStringLiteral("DOCTYPE");
    const QString defaultType = m_cells.defaultValue(typeTarget).trimmed();
    const bool typeMapped = m_knockOffType.mapped();
    checked = typeMapped || !defaultType.isEmpty();
    const QString typeCell = m_knockOffType.cell(row);
    return typeMapped && !typeCell.isEmpty() ? typeCell : defaultType;
}

QString DocumentLineChecks::knockOffTable(int row)
{
    bool checked = false;
    const QString type = knockOffType(row, checked);
    // A cell never chooses a table: only the types the kind knocks off name one.
    return checked && m_knockOffTypes.contains(type) ? m_family.prefix + QLatin1Char('_') + type : QString();
}

void DocumentLineChecks::checkKnockOffTarget(int row, DocumentRowCheck &result)
{
    if (!m_knockOffNo.mapped())
        return;
    bool checked = false;
    const QString type = knockOffType(row, checked);
    if (!checked)
        return;
    const QString number = m_knockOffNo.cell(row);
    if (DocumentCells::blank(number))
        return;
    // A type the kind does not knock off could never be set against anything: its document is refused.
    if (!m_knockOffTypes.contains(type)) {
        result.fail(QStringLiteral("Invalid Knock Off Doc. Type : ") + CutValue(type));
        return;
    }
    if (!m_lookups.VerifyRecord(knockOffTable(row), QStringLiteral("DocNo"), QString(), number))
        result.note(QStringLiteral("Invalid Knock Off Doc. No."));
}
