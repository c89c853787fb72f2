/*
 * Describes the tables that can be posted to as plain data, so that one shared routine can write
 * them: statement texts with named slots, the key that groups rows and the fields that must be
 * mapped. DbPostTables::find builds the descriptions on its first call and hands out pointers into
 * that one list. Where a value does not simply come from the field its slot is named after, a
 * small function attached to the description puts it into the row or gives a reason to refuse the
 * row. Those functions read the current row of the loaded rows, so the row passed in must belong
 * to that same position.
 */
#include "DbPostTables.h"

#include "DbPosting.h"

#include "MemTable.h"

namespace {

const QString kPosted = QStringLiteral("Record(s) successfully posted to database");
const QString kUpdated = QStringLiteral("Record(s) successfully update");

// FROMDOCKEY comes from the loaded rows' own DocKey column and not through the mapping. It is also
// part of the delete's condition, so this has to run before the delete is built.
void sstValues(DbPostRow &row, const DbPostContext &context)
{
    // A line without a tax code gets an empty rate, whatever was mapped. The value stays of kind
    // Text, so it is bound as the empty text and not as NULL.
    if (row.value(QStringLiteral("TAX")).text.trimmed().isEmpty())
        row.insert(QStringLiteral("TAXRATE"), DbPostValue::textOf(QString()));
    // The mapped document type has to be in the row already: IV gives AR_IV.
    row.insert(QStringLiteral("FROMTABLE"), DbPostValue::textOf(QStringLiteral("AR_") + row.value(QStringLiteral("FROMDOCTYPE")).text));
    row.insert(QStringLiteral("FROMDOCKEY"), DbPostValue::textOf(context.rows->asString(QStringLiteral("DocKey"))));
    // Both pairs of amounts hold the local figures, and the insert writes a fixed currency beside
    // them. Anything the row held under AMOUNT or TAXAMT is replaced.
    row.insert(QStringLiteral("AMOUNT"), row.value(QStringLiteral("LOCALAMOUNT")));
    row.insert(QStringLiteral("TAXAMT"), row.value(QStringLiteral("LOCALTAXAMT")));
}

// A bank account belongs to the supplier verification found, whether the row named it by its code,
// a registration number or its tax number.
void giroValues(DbPostRow &row, const DbPostContext &context)
{
    row.insert(QStringLiteral("CODE"), DbPostValue::textOf(context.rows->asString(QStringLiteral("ARAPCoCode")).trimmed()));
}

// Looks at the same trimmed cell giroValues takes CODE from, so a row that would be written with
// an empty supplier code is refused instead.
QString giroRefusal(const DbPostContext &context)
{
    return context.rows->asString(QStringLiteral("ARAPCoCode")).trimmed().isEmpty() ? QStringLiteral("InValid Supplier Code") : QString();
}

void priceValues(DbPostRow &row, const DbPostContext &context)
{
    // The tag type is that of the run, not of the row. The delete compares it too, so posting
    // supplier prices leaves the customer prices of the same item in place.
    row.insert(QStringLiteral("TAGTYPE"), DbPostValue::textOf(context.tagType));
    // A blank SEQ takes the key the same statement has just drawn.
    if (row.value(QStringLiteral("SEQ")).text.isEmpty())
        row.insert(QStringLiteral("SEQ"), DbPostValue::sql(QStringLiteral("gen_id(ST_ITEM_PRICE, 0)")));
}

// Neither statement is limited to the rows of this run: they act on all of ST_ITEM_BOM, including
// lines that were there before.
QStringList bomFollowUp(int buildNo)
{
    // At build 822 exactly, the insert still leaves SEQ out, and the second statement numbers
    // those lines by their AUTOKEY. From 823 on the insert writes SEQ itself, so the update
    // reaches only lines left without one.
    QStringList statements{QStringLiteral("UPDATE ST_ITEM SET ITEMTYPE='B' WHERE CODE IN (SELECT DISTINCT CODE FROM ST_ITEM_BOM) ")};
    if (buildNo >= 822)
        statements << QStringLiteral("UPDATE ST_ITEM_BOM SET SEQ=AUTOKEY WHERE SEQ IS NULL ");
    return statements;
}

// What a description does not set keeps the default of DbPostTable. Every {NAME} in a statement
// must be a field the row is given, or one that `special` inserts, because a slot missing from the
// row turns into an empty text without any error.
std::vector<DbPostTable> makeTables()
{
    std::vector<DbPostTable> tables;

    DbPostTable giro;
    giro.name = QStringLiteral("AP_SUPPLIERBANKACC");
    giro.mustMap = {QStringLiteral("BANK"), QStringLiteral("ACCNO"), QStringLiteral("ACCNAME"), QStringLiteral("IDTYPE"), QStringLiteral("ID")};
    giro.insert = QStringLiteral(R"(INSERT INTO "AP_SUPPLIERBANKACC" ("AUTOKEY", "CODE", "BANK", "ACCNO", "ACCNAME", "IDTYPE", "ID", "ISACTIVE") )"
                                 R"(VALUES (Gen_id(AP_SUPPLIERBANKACC, 1), {CODE}, {BANK}, {ACCNO}, {ACCNAME}, {IDTYPE}, {ID},'T') )");
    // {CODE} is the supplier code giroValues has put in, so the delete finds the supplier's
    // accounts even when the row named it by a registration number.
    giro.remove = QStringLiteral("DELETE FROM  AP_SUPPLIERBANKACC WHERE CODE={CODE}");
    giro.key = {QStringLiteral("CODE")};
    giro.endMessage = kPosted;
    giro.special = giroValues;
    giro.refusal = giroRefusal;
    tables.push_back(giro);

    DbPostTable sst;
    sst.name = QStringLiteral("SST_TR");
    sst.mustMap = {QStringLiteral("DOCNO"), QStringLiteral("SEQ"), QStringLiteral("FROMDOCTYPE")};
    sst.insert = QStringLiteral(R"(INSERT INTO "SST_TR" ("AUTOKEY", "DESCRIPTION", "TAX", "TAXRATE", "SEQ", "CURRENCYCODE", "FROMTABLE", "FROMDOCTYPE", )"
                                R"("FROMDOCKEY", "AMOUNT", "TAXAMT", "LOCALAMOUNT", "LOCALTAXAMT", "AUTOPOST", "SSTATTR", "ROWVER") )"
                                R"(VALUES (gen_id(SST_TR, 1), {DESCRIPTION}, {TAX}, {TAXRATE}, {SEQ},'----', {FROMTABLE}, {FROMDOCTYPE})"
                                R"(,{FROMDOCKEY},{AMOUNT},{TAXAMT},{LOCALAMOUNT},{LOCALTAXAMT},0,1,0) )");
    // Lines that carry a PROCKEY stay, even when they belong to the document being posted again.
    sst.remove = QStringLiteral("DELETE FROM SST_TR WHERE PROCKEY IS NULL  AND FROMDOCKEY={FROMDOCKEY} AND FROMDOCTYPE={FROMDOCTYPE}");
    sst.key = {QStringLiteral("FROMDOCKEY"), QStringLiteral("FROMDOCTYPE")};
    sst.endMessage = kPosted;
    sst.special = sstValues;
    tables.push_back(sst);

    DbPostTable bom;
    bom.name = QStringLiteral("ST_ITEM_BOM");
    bom.mustMap = {QStringLiteral("SUBCODE"), QStringLiteral("UOM")};
    bom.insert = QStringLiteral(R"(INSERT INTO "ST_ITEM_BOM" ("AUTOKEY", "CODE", "SUBCODE", "LOCATION", "BATCH", "BOMPACKAGE", "QTY", "UOM", "OVERHEADCOST", "ISWASTAGE") )"
                                R"(VALUES (Gen_id(ST_ITEM_BOM, 1), {CODE}, {SUBCODE}, {LOCATION}, {BATCH}, {BOMPACKAGE}, {QTY}, {UOM}, {OVERHEADCOST}, {ISWASTAGE}) )");
    // Repeats the insert above with SEQ added, and insertFor picks one of the two by build. A
    // column added to one has to be added to the other.
    bom.insertWithSeq = QStringLiteral(R"(INSERT INTO "ST_ITEM_BOM" ("AUTOKEY", "SEQ", "CODE", "SUBCODE", "LOCATION", "BATCH", "BOMPACKAGE", "QTY", "UOM", "OVERHEADCOST", "ISWASTAGE") )"
                                       R"(VALUES (Gen_id(ST_ITEM_BOM, 1), {SEQ}, {CODE}, {SUBCODE}, {LOCATION}, {BATCH}, {BOMPACKAGE}, {QTY}, {UOM}, {OVERHEADCOST}, {ISWASTAGE}) )");
    bom.remove = QStringLiteral("DELETE FROM  ST_ITEM_BOM WHERE CODE={CODE}");
    bom.key = {QStringLiteral("CODE")};
    bom.textOrNull = {QStringLiteral("BOMPACKAGE")};
    bom.endMessage = kPosted;
    bom.followUp = bomFollowUp;
    tables.push_back(bom);

    DbPostTable uom;
    uom.name = QStringLiteral("ST_ITEM_UOM");
    uom.mustMap = {QStringLiteral("RATE"), QStringLiteral("ISBASE")};
    uom.insert = QStringLiteral(R"(INSERT INTO "ST_ITEM_UOM" ("CODE", "UOM", "RATE", "REFCOST", "REFPRICE", "MINCOST", "MAXCOST", "MINPRICE", "MAXPRICE", "ISBASE") )"
                                R"(VALUES ({CODE}, {UOM}, {RATE}, {REFCOST}, {REFPRICE}, {MINCOST},{MAXCOST},{MINPRICE},{MAXPRICE},{ISBASE}) )");
    uom.remove = QStringLiteral("DELETE FROM ST_ITEM_UOM WHERE CODE={CODE}");
    uom.key = {QStringLiteral("CODE")};
    uom.textOrNull = {QStringLiteral("MINCOST"), QStringLiteral("MAXCOST"), QStringLiteral("MINPRICE"), QStringLiteral("MAXPRICE")};
    uom.askBeforeDelete = false;
    uom.logInsert = true;
    uom.endMessage = kUpdated;
    tables.push_back(uom);

    DbPostTable price;
    price.name = QStringLiteral("ST_ITEM_PRICE");
    // DTLKEY has to stay ahead of SEQ in VALUES. For a blank SEQ, priceValues puts in gen_id with
    // a step of 0, which reads the generator without moving it: if DTLKEY draws 501, SEQ reads 501
    // as well.
    price.insert = QStringLiteral(R"(INSERT INTO "ST_ITEM_PRICE" ("DTLKEY", "CODE", "TAGTYPE", "COMPANY", "SEQ", "PRICETAG", "UOM", "QTY", "STOCKVALUE", "DISCOUNT", )"
                                  R"("DATEFROM", "DATETO", "NOTE") )"
                                  R"(VALUES (gen_id(ST_ITEM_PRICE, 1),{CODE}, {TAGTYPE}, {COMPANY}, {SEQ}, {PRICETAG}, {UOM},{QTY},{STOCKVALUE},{DISCOUNT})"
                                  R"(,{DATEFROM},{DATETO},{NOTE}) )");
    price.remove = QStringLiteral("DELETE FROM ST_ITEM_PRICE WHERE CODE={CODE}AND TAGTYPE={TAGTYPE}");
    // CODE alone is enough although the delete compares TAGTYPE too, since the tag type does not
    // change within a run.
    price.key = {QStringLiteral("CODE")};
    price.textOrNull = {QStringLiteral("COMPANY"), QStringLiteral("PRICETAG"), QStringLiteral("NOTE")};
    price.dates = {QStringLiteral("DATEFROM"), QStringLiteral("DATETO")};
    // Without this the note would go through the cast to VARCHAR(256), and a longer one would be
    // refused.
    price.unbounded = {QStringLiteral("NOTE")};
    price.askBeforeDelete = false;
    price.logInsert = true;
    price.endMessage = kUpdated;
    price.special = priceValues;
    tables.push_back(price);

    DbPostTable budget;
    budget.name = QStringLiteral("GL_BUDGET");
    budget.mustMap = {QStringLiteral("BYEAR"), QStringLiteral("BMONTH"), QStringLiteral("ACCOUNT")};
    budget.insert = QStringLiteral(R"(INSERT INTO "GL_BUDGET" ("PROJECT", "BYEAR", "BMONTH", "ACCOUNT", "DR", "CR") VALUES ({PROJECT}, {BYEAR}, {BMONTH}, {ACCOUNT}, {DR}, {CR}))");
    budget.remove = QStringLiteral("DELETE FROM GL_BUDGET WHERE Project = {PROJECT} AND BYear={BYEAR} AND BMonth={BMONTH} AND Account={ACCOUNT}");
    // All four values make the key, so a delete clears one account in one month of one project and
    // leaves the other months alone.
    budget.key = {QStringLiteral("PROJECT"), QStringLiteral("BYEAR"), QStringLiteral("BMONTH"), QStringLiteral("ACCOUNT")};
    budget.logInsert = true;
    budget.endMessage = kPosted;
    tables.push_back(budget);

    DbPostTable branch;
    branch.name = QStringLiteral("AR_CUSTOMERBRANCH");
    branch.mustMap = {QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")};
    branch.insert = QStringLiteral(R"(INSERT INTO "AR_CUSTOMERBRANCH" ("DTLKEY", "CODE", "BRANCHTYPE", "BRANCHNAME", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", )"
                                   R"("GEOLAT", "GEOLONG", "ATTENTION", "PHONE1", "PHONE2", "MOBILE", "FAX1", "FAX2", "EMAIL") )"
                                   R"(VALUES (gen_id(AR_CUSTOMERBRANCH, 1), {CODE}, {BRANCHTYPE}, {BRANCHNAME}, {ADDRESS1}, {ADDRESS2}, {ADDRESS3}, {ADDRESS4}, )"
                                   R"({GEOLAT}, {GEOLONG}, {ATTENTION}, {PHONE1}, {PHONE2}, {MOBILE}, {FAX1}, {FAX2}, {EMAIL}))");
    branch.remove = QStringLiteral("DELETE FROM AR_CUSTOMERBRANCH WHERE Code = {CODE}");
    branch.key = {QStringLiteral("CODE")};
    branch.textOrNull = {QStringLiteral("GEOLAT"), QStringLiteral("GEOLONG")};
    branch.logInsert = true;
    branch.logDelete = true;
    branch.endMessage = kPosted;
    tables.push_back(branch);

    DbPostTable alternative;
    alternative.name = QStringLiteral("ST_ITEM_ALT");
    alternative.mustMap = {QStringLiteral("ALTCODE"), QStringLiteral("UOM")};
    alternative.insert = QStringLiteral(R"(INSERT INTO "ST_ITEM_ALT" ("CODE", "ALTCODE", "UOM") VALUES ( {CODE}, {ALTCODE}, {UOM}) )");
    alternative.remove = QStringLiteral("DELETE FROM ST_ITEM_ALT WHERE CODE={CODE}");
    alternative.key = {QStringLiteral("CODE")};
    alternative.endMessage = kPosted;
    tables.push_back(alternative);

    DbPostTable category;
    category.name = QStringLiteral("ST_ITEM_CATEGORY");
    // CODE is already put first by mustMapFor, so the list reads CODE, CODE, CATEGORY. The repeat
    // only looks at the same mapping again.
    category.mustMap = {QStringLiteral("CODE"), QStringLiteral("CATEGORY")};
    category.insert = QStringLiteral(R"(INSERT INTO "ST_ITEM_CATEGORY" ("CODE", "CATEGORY") VALUES ( {CODE}, {CATEGORY}) )");
    category.remove = QStringLiteral("DELETE FROM ST_ITEM_CATEGORY WHERE CODE={CODE}");
    category.key = {QStringLiteral("CODE")};
    category.endMessage = kPosted;
    tables.push_back(category);

    return tables;
}

} // namespace

// The order decides which missing field is reported first. SEQ comes last and uses the same build
// limit as insertFor, so it is demanded exactly when the insert writes it: not at 822, but at 823.
QStringList DbPostTable::mustMapFor(int buildNo) const
{
    QStringList names{QStringLiteral("CODE")};
    names << mustMap;
    if (!insertWithSeq.isEmpty() && buildNo > 822)
        names << QStringLiteral("SEQ");
    return names;
}

const DbPostTable *DbPostTables::find(const QString &bizType)
{
    // Built once and not changed afterwards, so the pointers returned stay valid, and a posting
    // run can keep a reference to its table.
    static const std::vector<DbPostTable> tables = makeTables();
    for (const DbPostTable &table : tables)
        if (table.name.compare(bizType, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}
