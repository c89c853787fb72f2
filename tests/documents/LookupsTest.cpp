/*
 * Checks how a document kind and a key typed in a file are resolved to a document table, a
 * company, an item with its unit, or a payment account. The tests insert rows under fresh codes,
 * choose the kind with setKind, and then compare what `lookups` answers with those rows. The kind
 * comes first because the same key can lead to different tables under different kinds. Answers are
 * remembered between calls, so some tests change the rows behind the lookup's back and use
 * startRun or host.clrData to see when the database is asked again.
 */
#include "DocumentCheckFixture.h"

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class DocumentLookupsTest : public DocumentCheckFixture
{
};

// Several kinds share one table: GL_PV, GL_OR, AR_PM, AR_CF, AP_SP and AP_SF all number their
// documents in GL_CB, and a _KO kind uses the same table as the note it settles, so AR_CN_KO
// answers AR_CN just as SL_CN does.
TEST_F(DocumentLookupsTest, DuplicateNumbersAreLookedUpInTheTableOfTheKind)
{
    const struct
    {
        const char *bizType;
        const char *table;
    } cases[] = {
        {"SL_CS", "AR_IV"},       {"PH_CP", "AP_PI"},       {"GL_PV", "GL_CB"},       {"GL_OR", "GL_CB"},
        {"AR_PM", "GL_CB"},       {"AR_CF", "GL_CB"},       {"AP_SP", "GL_CB"},       {"AP_SF", "GL_CB"},
        {"SL_IV", "AR_IV"},       {"SL_DN", "AR_DN"},       {"SL_CN", "AR_CN"},       {"PH_PI", "AP_PI"},
        {"PH_SD", "AP_SD"},       {"PH_SC", "AP_SC"},       {"ST_IS", "ST_IS"},       {"AR_CN_KO", "AR_CN"},
        {"AP_SC_KO", "AP_SC"},    {"SL_DO", "SL_DO"},       {"GL_JE", "GL_JE"},
    };
    for (const auto &c : cases) {
        // GetBizDocNo takes no argument and answers for the current kind, so the kind has to be
        // set before each check.
        setKind(QLatin1String(c.bizType));
        EXPECT_EQ(lookups->GetBizDocNo(), QLatin1String(c.table)) << c.bizType;
    }
    // bizMasterOf is static and takes the kind as its argument, so the kind left by the loop has
    // no effect here.
    EXPECT_EQ(DocumentLookups::bizMasterOf(QStringLiteral("ST_XF")), QStringLiteral("AR_CUSTOMER"));
    EXPECT_EQ(DocumentLookups::bizMasterOf(QStringLiteral("PD_JO")), QStringLiteral("AR_CUSTOMER"));
    EXPECT_EQ(DocumentLookups::bizMasterOf(QStringLiteral("GL_PV")), QStringLiteral("AP_SUPPLIER"));
}

TEST_F(DocumentLookupsTest, CompanyCodeIsFoundByCodeNameNumbersRemarkOrAWholeNoteLine)
{
    // The tag is part of nearly every value below, which keeps rows of other tests from matching
    // these keys.
    const QString tag = code(QStringLiteral("K"));
    // The middle note line has spaces around it and ends in CRLF, so it is found only if the note
    // is split into lines and each line is trimmed before comparing.
    const QString id = customer(QStringLiteral(", COMPANYNAME2, REGISTERNO, BRN, BRN2, GSTNO, BIZNATURE, REMARK, NOTE"),
                                QStringLiteral(", 'Name2 %1', 'Reg %1', 'Brn %1', 'Brn2 %1', 'Gst %1', 'Nature %1', "
                                               "'Remark %1', 'First line\r\n  Note %1  \r\nLast'")
                                    .arg(tag));
    // The doubled apostrophe belongs to this INSERT; the stored name has one. The key below also
    // has one, so the lookup must do its own quoting.
    const QString quoted = customer(QStringLiteral(", COMPANYNAME2"), QStringLiteral(", 'O''Neil %1'").arg(tag));
    // Partner of the key "1_0% " below: if the key were used as a LIKE pattern, "_" would match
    // the second character of "100%" and this customer would be found. The expected answer is
    // empty, so wildcards count as plain characters.
    const QString percent = customer(QStringLiteral(", COMPANYNAME2"), QStringLiteral(", '100% %1'").arg(tag));
    const struct
    {
        QString key;
        int buildNo;
        QString expected;
    } cases[] = {
        {id, 823, id},
        {QStringLiteral("Name2 ") + tag, 823, id},
        {QStringLiteral("Brn ") + tag, 823, id},
        {QStringLiteral("Brn2 ") + tag, 823, id},
        {QStringLiteral("Reg ") + tag, 823, QString()}, // registration numbers only up to build 781
        {QStringLiteral("Reg ") + tag, 781, id},
        {QStringLiteral("Brn ") + tag, 781, QString()},
        {QStringLiteral("Gst ") + tag, 823, id},
        {QStringLiteral("Nature ") + tag, 823, id},
        {QStringLiteral("Remark ") + tag, 823, id},
        {QStringLiteral("NOTE ") + tag.toLower(), 823, id}, // a whole note line, letter case aside
        {QStringLiteral("Note"), 823, QString()},           // only inside a longer line
        {QStringLiteral("O'Neil ") + tag, 823, quoted},
        {QStringLiteral("100% ") + tag, 823, percent},
        {QStringLiteral("1_0% ") + tag, 823, QString()},
        {QStringLiteral("   "), 823, QString()},
        {QStringLiteral("Nobody ") + tag, 823, QString()},
    };
    for (const auto &c : cases) {
        // "Reg" misses at 823 and hits at 781, while "Brn" does the reverse, so an answer
        // remembered under one build must not carry over to the next case.
        host.buildNo = c.buildNo;
        setKind(QStringLiteral("SL_IV"));
        EXPECT_EQ(lookups->GetCompanyCode(c.key), c.expected) << qPrintable(c.key) << " build " << c.buildNo;
    }
    // This id was found as a customer in the loop above, so a remembered customer answer must not
    // serve a purchase kind either.
    setKind(QStringLiteral("PH_PI"));
    EXPECT_EQ(lookups->GetCompanyCode(id), QString()) << "purchase kinds look among suppliers";
}

TEST_F(DocumentLookupsTest, ItemIsFoundByCodeTextFieldsBarcodeAlternativeCompanyCodeOrNote)
{
    const QString tag = code(QStringLiteral("T"));
    const QString byShelf = item(QStringLiteral("PCS"), QStringLiteral(", SHELF, REMARK2"),
                                 QStringLiteral(", 'Shelf %1', 'Remark2 %1'").arg(tag));
    const QString other = item(QStringLiteral("BOX"), QStringLiteral(", DESCRIPTION2"), QStringLiteral(", 'Desc2 %1'").arg(tag));
    // CTN is a second, non-base unit. A lookup that answers CTN therefore took the unit from the
    // matching row or from the caller, while BOX shows the fall back to the base unit.
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'CTN', 12, 0)").arg(other));
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '%2', 'CTN', 'Bar %3')")
             .arg(key())
             .arg(other, tag));
    // Differs from the other item's shelf text only in letter case, so the item returned tells
    // which of the two sources matched.
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '%2', 'CTN', 'SHELF %3')")
             .arg(key())
             .arg(other, tag));
    exec(QStringLiteral("INSERT INTO ST_ITEM_ALT (CODE, ALTCODE, UOM) VALUES ('%1', 'Alt %2', 'CTN')").arg(other, tag));
    // Both items get the same company item code and differ in CTYPE: sales kinds must pick the 'C'
    // row and purchase kinds the 'S' row. These rows hold no unit, so the base unit is returned.
    exec(QStringLiteral("INSERT INTO ST_ITEM_COMPANY (CODE, CTYPE, COMPANY, COMPANYITEMCODE) VALUES ('%1', 'C', 'X', 'Own %2')")
             .arg(byShelf, tag));
    exec(QStringLiteral("INSERT INTO ST_ITEM_COMPANY (CODE, CTYPE, COMPANY, COMPANYITEMCODE) VALUES ('%1', 'S', 'X', 'Own %2')")
             .arg(other, tag));
    exec(QStringLiteral("UPDATE ST_ITEM SET NOTE = 'Seen as\nLine %1' WHERE CODE = '%2'").arg(tag, other));
    const struct
    {
        const char *kind;
        QString key;
        // Unit given with the key. CTN exists for the item and is kept; KG does not, so the item
        // is still found but with its base unit BOX. An unknown item leaves both results empty.
        QString uom;
        QString item;
        QString unit;
    } cases[] = {
        {"SL_IV", byShelf, {}, byShelf, QStringLiteral("PCS")},
        {"SL_IV", QStringLiteral("Shelf ") + tag, {}, byShelf, QStringLiteral("PCS")},
        {"SL_IV", QStringLiteral("Remark2 ") + tag, {}, byShelf, QStringLiteral("PCS")},
        {"SL_IV", QStringLiteral("Desc2 ") + tag, {}, other, QStringLiteral("BOX")},
        // Another letter case is no match among the item's own fields: the barcode takes it.
        {"SL_IV", QStringLiteral("SHELF ") + tag, {}, other, QStringLiteral("CTN")},
        {"SL_IV", QStringLiteral("Bar ") + tag, {}, other, QStringLiteral("CTN")},
        {"SL_IV", QStringLiteral("Alt ") + tag, {}, other, QStringLiteral("CTN")},
        {"SL_IV", QStringLiteral("Own ") + tag, {}, byShelf, QStringLiteral("PCS")},
        {"PH_PI", QStringLiteral("Own ") + tag, {}, other, QStringLiteral("BOX")},
        {"ST_IS", QStringLiteral("line ") + tag, {}, other, QStringLiteral("BOX")},
        {"ST_IS", QStringLiteral("Line"), {}, QString(), QString()},
        {"SL_IV", other, QStringLiteral("CTN"), other, QStringLiteral("CTN")},
        {"SL_IV", other, QStringLiteral("KG"), other, QStringLiteral("BOX")},
        {"SL_IV", QStringLiteral("Nothing ") + tag, QStringLiteral("KG"), QString(), QString()},
    };
    for (const auto &c : cases) {
        setKind(QLatin1String(c.kind));
        const ItemLookup found = lookups->GetItemCode(c.key, c.uom);
        EXPECT_EQ(found.itemCode, c.item) << c.kind << " " << qPrintable(c.key) << " / " << qPrintable(c.uom);
        EXPECT_EQ(found.uom, c.unit) << c.kind << " " << qPrintable(c.key) << " / " << qPrintable(c.uom);
    }
}

TEST_F(DocumentLookupsTest, AnItemKeyIsAskedOnceUnlessTheCacheIsCleared)
{
    setKind(QStringLiteral("SL_IV"));
    const QString id = item(QStringLiteral("PCS"));
    EXPECT_EQ(lookups->GetItemCode(id, {}).itemCode, id);
    // Changes the unit in the table only, so a later PCS can come from nowhere but the cache.
    exec(QStringLiteral("UPDATE ST_ITEM_UOM SET UOM = 'DOZ' WHERE CODE = '%1'").arg(id));
    // Answered from the cache: the unit found first, not the one Kestrix holds now.
    const ItemLookup cached = lookups->GetItemCode(id, {});
    EXPECT_EQ(cached.itemCode, id);
    EXPECT_EQ(cached.uom, QStringLiteral("PCS"));
    // The cache outlives a run; with "Clear Cache Data..." in force Kestrix is asked every time.
    lookups->startRun();
    EXPECT_EQ(lookups->GetItemCode(id, {}).uom, QStringLiteral("PCS"));
    // Takes effect on the next call, with no startRun in between.
    host.clrData = 1;
    EXPECT_EQ(lookups->GetItemCode(id, {}).uom, QStringLiteral("DOZ"));
}

TEST_F(DocumentLookupsTest, AnUnknownKeyIsAskedOncePerRun)
{
    setKind(QStringLiteral("SL_IV"));
    const QString later = code(QStringLiteral("I"));
    EXPECT_EQ(lookups->GetItemCode(later, {}).itemCode, QString());
    EXPECT_EQ(lookups->GetCompanyCode(later), QString());
    // The rows appear only after both lookups have missed, so the empty answers that follow are
    // remembered misses.
    exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE) VALUES (%1, '%2')").arg(key()).arg(later));
    exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Late')").arg(later));
    EXPECT_EQ(lookups->GetItemCode(later, {}).itemCode, QString());
    EXPECT_EQ(lookups->GetCompanyCode(later), QString());
    // A new run forgets misses, whereas items already found stay cached, as the previous test
    // shows.
    lookups->startRun();
    EXPECT_EQ(lookups->GetItemCode(later, {}).itemCode, later);
    EXPECT_EQ(lookups->GetCompanyCode(later), later);
}

TEST_F(DocumentLookupsTest, AUnitGivenWithTheKeyIsConfirmedFirstAndLogged)
{
    setKind(QStringLiteral("SL_IV"));
    const QString id = item(QStringLiteral("PCS"));
    const int mark = host.log.size();
    EXPECT_EQ(lookups->GetItemCode(id, QStringLiteral("PCS")).uom, QStringLiteral("PCS"));
    // Comparing with a one-element list also proves that no further query is logged once the unit
    // is confirmed.
    EXPECT_EQ(logSince(mark),
              QStringList {QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = '%1' AND UOM='PCS'").arg(id)});
    const ItemLookup quoted = lookups->GetItemCode(QStringLiteral("it's"), QStringLiteral("a'b"));
    EXPECT_EQ(quoted.itemCode, QString());
    EXPECT_TRUE(host.log.last().endsWith(QStringLiteral("CODE = 'it''s' AND UOM='a''b'")));
}

TEST_F(DocumentLookupsTest, PaymentMethodMustBeACashOrBankAccount)
{
    setKind(QStringLiteral("AR_PM"));
    const QString bank = code(QStringLiteral("B"));
    const QString general = code(QStringLiteral("G"));
    const QString tag = code(QStringLiteral("D"));
    exec(QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, DESCRIPTION2, ACCTYPE, SPECIALACCTYPE) "
                        "VALUES (%1, -1, '%2', 'Bank', 'Maybank %3 Main', 'CA', 'BA')")
             .arg(key())
             .arg(bank, tag));
    exec(QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('%1', 'BANK', 'Bank')").arg(bank));
    // Has the same ACCTYPE as the bank account but a blank SPECIALACCTYPE, and its method's
    // journal is GENERAL instead of BANK.
    exec(QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, DESCRIPTION2, ACCTYPE, SPECIALACCTYPE) "
                        "VALUES (%1, -1, '%2', 'Other', 'Other %3', 'CA', ' ')")
             .arg(key())
             .arg(general, tag));
    // With a PMMETHOD row in place, this account cannot be turned down merely for lacking one.
    exec(QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('%1', 'GENERAL', 'Other')").arg(general));
    const struct
    {
        QString key;
        QString expected;
    } cases[] = {
        {bank, bank},
        {QStringLiteral("Maybank %1 Main").arg(tag), bank},
        {QStringLiteral("%1 Main").arg(tag), bank}, // part of the account's second description
        {general, QString()},
        {QStringLiteral("Other ") + tag, QString()},
        {QStringLiteral("x' OR 'a'='a"), QString()},
    };
    // In the last key, an apostrophe left undoubled would close the literal and make the condition
    // true for every row, giving some code instead of an empty answer.
    for (const auto &c : cases)
        EXPECT_EQ(lookups->GetPMCode(c.key), c.expected) << qPrintable(c.key);
}

} // namespace
