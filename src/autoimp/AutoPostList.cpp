/*
 * Holds the built-in list of import entries and moves such lists between a MemTable and the option
 * file. The built-in rows become a vector once, are added one by one to a table, and are stored as
 * a single text option with a version number in a second one. Loading goes the other way: the text
 * becomes a table ordered by SEQ, and from that come the plain entries an unattended run walks.
 * AutoRun::FormActivate checks the version before it lets the run read the list, so a list stored
 * under another version has to be reset first.
 */
#include "AutoPostList.h"

#include "AppError.h"
#include "TextUtils.h"
#include "DataPacket.h"
#include "MemTable.h"
#include "OptionStore.h"

#include <algorithm>

namespace AutoPostList {

namespace {

const QString kListKey = QStringLiteral("AutoPostList");
const QString kVersionKey = QStringLiteral("AutoPostListVersion");

// A row's position sets its SEQ and so its turn in the run: Maintain Agent gets 1, Maintain
// Customer 25. The description tells entries apart, because BIZOBJ repeats: AR_CUSTOMER stands
// once with window type 4 and once, as "Maintain Customer - New", with type 5. AutoRun::AutoExe
// also looks for "- New" in the description, so rewording one can change what the run does. Option
// files already written keep their old rows until a reset; raising kVersion makes the run demand
// one.
std::vector<AutoPostEntry> buildDefaults()
{
    struct Row
    {
        const char *description;
        const char *bizObj;
        int ftype;
    };
    static const Row rows[] = {
        {"Maintain Agent", "AGENT", 0},
        {"Maintain Area", "AREA", 0},
        {"Maintain Project", "PROJECT", 0},
        {"Maintain Currency", "CURRENCY", 0},
        {"Maintain Company Category", "COMPANYCATEGORY", 0},
        {"Maintain Tariff", "MISC.TARIFF.OPF", 0},
        {"Maintain Shipper", "MISC.SHIPPER.OPF", 0},
        {"Point", "Sales.Points.OPF", 0},
        {"Maintain Term", "TERMS", 0},
        {"Customer Deposit", "AR_DP", 0},
        {"Customer Deposit - Refund", "AR_DPDTL_REFUND", 0},
        {"Customer Deposit - Forfeit", "AR_DPDTL_FORFEIT", 0},
        {"Supplier Deposit", "AP_SI", 0},
        {"Supplier Deposit - Refund", "AP_SIDTL_REFUND", 0},
        {"Supplier Deposit - Forfeit", "AP_SIDTL_FORFEIT", 0},
        {"Maintain Stock Group", "ST_GROUP", 0},
        {"Maintain Stock Price Tag", "ST_PRICETAG", 0},
        {"Maintain Stock Category", "ST_CATEGORY", 0},
        {"Maintain Location", "ST_LOCATION", 0},
        {"Maintain Item Matrix Profile", "ST_ITEM_MATRIX", 0},
        {"Maintain Batch", "ST.BATCH.OPF", 1},
        {"Maintain Stock Item", "ST_ITEM", 2},
        {"Maintain Currency - With Detail", "CURRENCY", 3},
        {"Maintain Stock Item Template", "ST_ITEM_TPL", 3},
        {"Maintain Customer", "AR_CUSTOMER", 4},
        {"Maintain Supplier", "AP_SUPPLIER", 4},
        {"Maintain Stock Value", "GL_STOCK", 5},
        {"Maintain Customer - New", "AR_CUSTOMER", 5},
        {"Maintain Supplier - New", "AP_SUPPLIER", 5},
        {"Quotation", "SL_QT", 5},
        {"Sales Order", "SL_SO", 5},
        {"Sales Delivery Order", "SL_DO", 5},
        {"Sales Invoice", "SL_IV", 5},
        {"Cash Sales", "SL_CS", 5},
        {"Sales Debit Note", "SL_DN", 5},
        {"Credit Note", "SL_CN", 5},
        {"Customer Invoice", "AR_IV", 5},
        {"Customer Debit Note", "AR_DN", 5},
        {"Customer Credit Note", "AR_CN", 5},
        {"Customer Credit Note - Knock Off", "AR_CN_KO", 5},
        {"Customer Payment", "AR_PM", 5},
        {"Purchase Request", "PH_PQ", 5},
        {"Purchase Order", "PH_PO", 5},
        {"Goods Received Note", "PH_GR", 5},
        {"Purchase Invoice", "PH_PI", 5},
        {"Cash Purchase", "PH_CP", 5},
        {"Purchase Debit Note", "PH_SD", 5},
        {"Purchase Return", "PH_SC", 5},
        {"Supplier Invoice", "AP_PI", 5},
        {"Supplier Debit Note", "AP_SD", 5},
        {"Supplier Credit Note", "AP_SC", 5},
        {"Supplier Credit Note - Knock Off", "AP_SC_KO", 5},
        {"Supplier Payment", "AP_SP", 5},
        {"Stock Received", "ST_RC", 5},
        {"Stock Issue", "ST_IS", 5},
        {"Stock Transfer", "ST_XF", 5},
        {"Stock Adjustmet", "ST_AJ", 5},
        {"GL Cash Book - OR", "GL_OR", 5},
        {"GL Cash Book - PV", "GL_PV", 5},
        {"Journal Entry", "GL_JE", 5},
        {"Job Order", "PD_JO", 5},
        {"Stock Assembly", "ST_AS", 5},
        {"Stock Disassembly", "ST_DS", 5},
    };
    std::vector<AutoPostEntry> list;
    int seq = 0;
    for (const Row &row : rows)
        list.push_back({++seq, false, QString::fromLatin1(row.description), QString::fromLatin1(row.bizObj), row.ftype});
    return list;
}

} // namespace

const std::vector<AutoPostEntry> &defaults()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<AutoPostEntry> list = buildDefaults();
    return list;
}

void define(MemTable &table)
{
    table.clear();
    table.addField(QStringLiteral("CHECKED"), FieldType::String, 1);
    table.addField(QStringLiteral("SEQ"), FieldType::Integer);
    table.addField(QStringLiteral("DESCRIPTION"), FieldType::String, 100);
    table.addField(QStringLiteral("BIZOBJ"), FieldType::String, 50);
    table.addField(QStringLiteral("FTYPE"), FieldType::Integer);
    table.createDataSet();
    table.setIndexFieldNames(QStringLiteral("SEQ"));
}

void addEntry(MemTable &table, int ftype, const QString &description, const QString &bizObj)
{
    // Taken before append(), while the table holds only finished rows. On an emptied table the
    // numbers run 1, 2, 3 and so on, so fillDefaults arrives at the SEQ values of defaults()
    // without passing them.
    const int seq = NextFreeSeq(table, QStringLiteral("SEQ"));
    table.append();
    table.setValue(QStringLiteral("CHECKED"), QStringLiteral("F"));
    table.setValue(QStringLiteral("SEQ"), seq);
    table.setValue(QStringLiteral("DESCRIPTION"), description);
    table.setValue(QStringLiteral("BIZOBJ"), bizObj);
    table.setValue(QStringLiteral("FTYPE"), ftype);
    table.post();
}

void fillDefaults(MemTable &table)
{
    if (!table.active() || table.fieldCount() == 0)
        define(table);
    // The lookup comes before emptyDataSet(), so a table refused for a missing field still has its
    // rows.
    for (const char *name : {"CHECKED", "SEQ", "DESCRIPTION", "BIZOBJ", "FTYPE"})
        table.fieldByName(QString::fromLatin1(name)); // a list without its five fields is refused whole
    table.disableControls();
    table.emptyDataSet();
    for (const AutoPostEntry &entry : defaults())
        addEntry(table, entry.ftype, entry.description, entry.bizObj);
    table.enableControls();
    table.first();
}

void load(const QString &optionPath, MemTable &table)
{
    const QString text = ReadOption(optionPath, kListKey);
    // A blank option is an empty list and no error: the table still gets its fields, and read()
    // then returns no entries.
    if (text.trimmed().isEmpty()) {
        define(table);
        return;
    }
    DataPacket::read(table, text.toUtf8());
    table.setIndexFieldNames(QStringLiteral("SEQ"));
    table.first();
}

void resetTicked(const QString &optionPath, const QStringList &descriptions)
{
    MemTable list;
    // This already stores the list unticked and marks it current; the save at the end stores it
    // again with the ticks. Between the two writes the file holds a list from which a run would
    // post nothing.
    reset(optionPath, list);
    for (list.first(); !list.eof(); list.next()) {
        // The match is exact, case included, and a description that fits no entry is passed over
        // silently. The table is ordered by SEQ, so changing CHECKED does not move the row under
        // the loop.
        if (descriptions.contains(list.asString(QStringLiteral("DESCRIPTION")))) {
            list.edit();
            list.setValue(QStringLiteral("CHECKED"), QStringLiteral("T"));
            list.post();
        }
    }
    save(optionPath, list);
}

void save(const QString &optionPath, const MemTable &table)
{
    // load() turns the text back into bytes with toUtf8(), so the two conversions must change
    // together.
    WriteOption(optionPath, kListKey, QString::fromUtf8(DataPacket::write(table)), QStringLiteral("Memo"));
}

void reset(const QString &optionPath, MemTable &table)
{
    // The work is done on a separate table, so the caller's rows stay as they are if a step before
    // copyFrom() throws. A table that already has fields passes its structure on; one without any
    // gets the standard five.
    MemTable fresh;
    fresh.copyStructureFrom(table);
    if (fresh.fieldCount() == 0)
        define(fresh);
    else
        fresh.createDataSet();
    fillDefaults(fresh);
    // Stored first: a file that cannot be written leaves the list shown and the version as they were.
    save(optionPath, fresh);
    // Written after the list, so a failure between the two writes cannot mark an old list as
    // current.
    WriteOption(optionPath, kVersionKey, kVersion, QStringLiteral("Memo"));
    table.copyFrom(fresh);
    table.setIndexFieldNames(QStringLiteral("SEQ"));
    table.first();
}

std::vector<AutoPostEntry> read(const QString &optionPath)
{
    MemTable table;
    load(optionPath, table);
    std::vector<AutoPostEntry> list;
    for (table.first(); !table.eof(); table.next()) {
        // Only the exact text "T" counts as ticked; a blank or lower-case value leaves the entry
        // out of the run.
        list.push_back({static_cast<int>(table.fieldByName(QStringLiteral("SEQ")).asInteger()),
                        table.asString(QStringLiteral("CHECKED")) == QLatin1String("T"),
                        table.asString(QStringLiteral("DESCRIPTION")), table.asString(QStringLiteral("BIZOBJ")),
                        static_cast<int>(table.fieldByName(QStringLiteral("FTYPE")).asInteger())});
    }
    // Entries that share a SEQ keep the order in which the table gave them.
    std::stable_sort(list.begin(), list.end(),
                     [](const AutoPostEntry &a, const AutoPostEntry &b) { return a.seq < b.seq; });
    return list;
}

bool versionCurrent(const QString &optionPath)
{
    // A higher number is as outdated as a lower one. FormActivate logs a throw from here and then
    // asks for a reset, just as it does for false.
    return StrToInt(ReadOption(optionPath, kVersionKey).trimmed()) == kVersion;
}

} // namespace AutoPostList
