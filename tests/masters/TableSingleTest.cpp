/*
 * Runs an import window from file to database: a test writes a small workbook or text file, opens
 * the window for a table such as AGENT or AR_DP, and calls the window's own click and drag
 * handlers. Loading fills cdsData with the file's rows and pairs their columns with the target
 * fields in cdsTarget. Verifying then sets Status, Checked and Action on the rows, and posting
 * saves the ticked ones, so the order is load, verify, post. Results are read from those columns,
 * from the message texts collected in boxes and by SQL through host. Tests that compare boxes
 * after several steps clear it first, so that only the last step's messages count.
 */
#include "WindowTestSupport.h"

#include "SampleFiles.h"
#include "TestPaths.h"
#include "TfrSpinEditFromTo.h"
#include "CompanyLookup.h"
#include "ImportGridView.h"
#include "OptionStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QMdiSubWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

using Rows = SampleFiles::Rows;

namespace {

// Tests that post rows take their keys from here and rely on the result being new to the table: a
// code already stored would be marked as a duplicate and unticked, and the row would never be
// saved.
QString code(const QString &prefix = QStringLiteral("AG"))
{
    return ImportTestCompany::uniqueCode(prefix);
}

} // namespace

// Adds nothing to WindowTest; it exists so that these tests run under a suite name of their own.
// The helpers used below without a declaration, such as window, path, column, mappedTo, boxes and
// host, are inherited or come from the support headers.
class TableSingleTest : public WindowTest
{
};

// Checks a window before any file is opened. The target fields are already listed and unmapped,
// defaults are filled in, and posting is disabled because there is nothing to post.
TEST_F(TableSingleTest, CreationTakesTheHostsFieldsAndBuildsTheMappingList)
{
    auto w = window(QStringLiteral("AGENT"), QStringLiteral("Maintain Agent..."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Agent..."));
    EXPECT_EQ(host.windows.size(), 1);
    EXPECT_EQ(w->contentMinimumSize(), QSize(800, 480));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
    // Cell rows count from 0, so row 2 is the third target field. Its default is present without a
    // file, which is what later gives new records a value for a column the file does not have.
    EXPECT_EQ(w->cdsTarget.cellText(2, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue"))), QStringLiteral("T")); // ISACTIVE
    // The children are looked up by object name, so renaming one of these objects in the window
    // fails here even if the C++ member keeps its name.
    for (const char *name : {"btnGetFile", "cxCBTable", "cxBtnGetData", "frSEFT", "cxBtnVerify", "cxBtnPost", "lbCount", "cxPB",
                             "cxGridSource", "cxGridTarget", "DBTV", "PopupMenu1", "edAutoReplace"})
        EXPECT_NE(w->findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    EXPECT_FALSE(w->findChild<QPushButton *>(QStringLiteral("cxBtnPost"))->isEnabled());
    // Destroying the window has to take it off the host's list as well; a leftover entry would
    // point at a freed window.
    w.reset();
    EXPECT_TRUE(host.windows.isEmpty());

    // The helper tells two states apart: an empty string means the target field is listed but
    // unmapped, while "<no row>" means the list has no such field. For deposits these two fields
    // must not be offered at all.
    auto deposit = window(QStringLiteral("AR_DP"));
    EXPECT_EQ(mappedTo(*deposit, QStringLiteral("TAXDATE")), QStringLiteral("<no row>"));
    EXPECT_EQ(mappedTo(*deposit, QStringLiteral("DOCKEY")), QStringLiteral("<no row>"));
}

// Loads the same two records from a workbook in each of two formats and from a text file, and
// expects an identical result, so a reader for one format cannot drift from the others unnoticed.
TEST_F(TableSingleTest, EachSourceKindLoadsAndMapsByName)
{
    struct Case
    {
        const char *name, *file;
    };
    const Case cases[] = {{"xlsx", "agents.xlsx"}, {"xls", "agents.xls"}, {"csv", "agents.csv"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.file));
        // The header "Agent Description" becomes the field AGENTDESCRIPTION, upper case and
        // without the blank. It is not equal to DESCRIPTION but contains it, and that is enough
        // for it to be mapped by name below.
        const Rows rows {{QStringLiteral("A1"), QStringLiteral("First")}, {QStringLiteral("A2"), QStringLiteral("Second")}};
        if (file.endsWith(QLatin1String(".csv")))
            SampleFiles::text(file, {QStringLiteral("Code"), QStringLiteral("Agent Description")}, rows);
        else
            SampleFiles::workbook(file, {QStringLiteral("Code"), QStringLiteral("Agent Description")}, rows);
        auto w = window(QStringLiteral("AGENT"), QStringLiteral("Maintain Agent..."));
        w->openFile(file);
        // An assertion rather than an expectation, because the checks that follow read rows and
        // mean nothing if no data set was opened.
        ASSERT_TRUE(w->cdsData.active());
        EXPECT_EQ(w->cdsData.recordCount(), 2);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Agent... - ") + file);
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbCount"))->text(), QStringLiteral("Record Count : 2"));
        // Loading also sets the upper end of the record range to the number of rows read, here 2.
        EXPECT_EQ(w->frSEFT->toValue(), 2);
        EXPECT_EQ(column(*w, QStringLiteral("Checked"), 1), QStringLiteral("T"));
        EXPECT_EQ(column(*w, QStringLiteral("Action"), 1), QStringLiteral("IM"));
        EXPECT_EQ(column(*w, QStringLiteral("AGENTDESCRIPTION"), 1), QStringLiteral("Second"));
        EXPECT_EQ(w->cdsSource.recordCount(), 2); // control columns are not listed
        EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("CODE"));
        EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("AGENTDESCRIPTION"));
        EXPECT_TRUE(w->findChild<QPushButton *>(QStringLiteral("cxBtnPost"))->isEnabled());
    }
}

// A database file can hold several tables, so opening it only fills the table list. The rows
// arrive in a second step, once a table is chosen and its data is asked for.
TEST_F(TableSingleTest, AccessTablesAreListedAndTheChosenOneLoads)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    EXPECT_TRUE(w->cxCBTable->isEnabled());
    ASSERT_GT(w->cxCBTable->count(), 1);
    EXPECT_FALSE(w->cdsData.active()); // several tables: nothing until "&2. Get Data"
    const int shippers = w->cxCBTable->findText(QStringLiteral("Shippers"));
    // findText answers -1 when the text is missing, and selecting index -1 would leave the list
    // without a choice, so the test stops here in that case.
    ASSERT_GE(shippers, 0);
    w->cxCBTable->setCurrentIndex(shippers);
    w->cxBtnGetDataClick();
    ASSERT_TRUE(w->cdsData.active());
    EXPECT_GT(w->cdsData.recordCount(), 0);
    EXPECT_GE(w->cdsData.fieldIndex(QStringLiteral("CompanyName")), 0);
    // Rows from a database table get the same starting marks as rows from a workbook or text file:
    // ticked, and set to be imported.
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 0), QStringLiteral("T"));
    EXPECT_EQ(column(*w, QStringLiteral("Action"), 0), QStringLiteral("IM"));
}

// Three rows are verified, of which the middle one uses a code saved beforehand. Only that row is
// unticked, and posting must create the two around it without touching the stored record.
TEST_F(TableSingleTest, VerifyMarksDuplicatesAndPostCreatesTheOthers)
{
    const QString existing = code();
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), existing}, {QStringLiteral("Description"), QStringLiteral("Old")}});
    const QString a = code(), b = code();
    const QString file = path(QStringLiteral("agents.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{a, QStringLiteral("Alpha")}, {existing, QStringLiteral("New name")}, {b, QStringLiteral("Beta")}});
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 1), QStringLiteral("F"));
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 1), QStringLiteral("Duplicate Code - ") + existing);
    // A duplicate keeps the action IM while auto replace is off. It is the cleared tick that holds
    // it back from posting.
    EXPECT_EQ(column(*w, QStringLiteral("Action"), 1), QStringLiteral("IM"));
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 2), QStringLiteral("T"));
    // Verifying also writes the mapping to a file named after the table, in the host's folder for
    // such files.
    EXPECT_TRUE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("AGENT.xml"))));

    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(a)), QStringLiteral("Alpha"));
    // The file has no ISACTIVE column, so this T can only have come from the field's DefaultValue.
    // The result is trimmed so that blanks padding the database value do not matter.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT ISACTIVE FROM AGENT WHERE CODE='%1'").arg(b)).trimmed(), QStringLiteral("T"));
    // The file offered "New name" for this code; finding "Old" proves that the unticked row was
    // not written.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(existing)), QStringLiteral("Old"));
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok")); // posting leaves the rows as they were
}

// With auto replace on, a row whose code exists stays ticked and gets the action RR in place of
// IM. Posting then edits the stored record, and fields without a row in the mapping list keep
// their values.
TEST_F(TableSingleTest, AutoReplaceOpensTheExistingRecordAndChangesOnlyMappedFields)
{
    const QString existing = code();
    // IsActive is stored as F, the opposite of the import default T, so an unwanted write of the
    // default would show up in the last query on this record.
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), existing}, {QStringLiteral("Description"), QStringLiteral("Old")},
                                         {QStringLiteral("IsActive"), QStringLiteral("F")}});
    const QString file = path(QStringLiteral("replace.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{existing, QStringLiteral("Renamed")}});
    auto w = window(QStringLiteral("AGENT"));
    w->edAutoReplace->setChecked(true);
    // Setting the check state from code does not emit clicked, so the handler is called by hand.
    // It changes the post button's caption and stores the option that later windows read.
    w->edAutoReplaceClick();
    EXPECT_EQ(w->cxBtnPost->text(), QStringLiteral("&4. Post To A/c_"));
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("AutoReplace")), QStringLiteral("T"));
    w->openFile(file);
    // ISACTIVE keeps its value only when nothing writes it: take its row out of the mapping list
    w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("ISACTIVE"));
    // remove acts on the current record, which the locate just before it has moved to ISACTIVE.
    // Without that step another mapping row would be dropped.
    w->cdsTarget.remove();
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 0), QStringLiteral("T"));
    EXPECT_EQ(column(*w, QStringLiteral("Action"), 0), QStringLiteral("RR"));
    w->cxBtnPostClick();
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(existing)), QStringLiteral("Renamed"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT ISACTIVE FROM AGENT WHERE CODE='%1'").arg(existing)).trimmed(), QStringLiteral("F"));

    // a new window reads the option
    auto again = window(QStringLiteral("AREA"));
    EXPECT_TRUE(again->edAutoReplace->isChecked());
    // Refund lines do not take part in auto replace. Although the stored option is T at this
    // point, the box is unticked and disabled and the post caption has no trailing underscore.
    auto refund = window(QStringLiteral("AR_DPDTL_REFUND"));
    EXPECT_FALSE(refund->edAutoReplace->isChecked());
    EXPECT_FALSE(refund->edAutoReplace->isEnabled());
    EXPECT_EQ(refund->cxBtnPost->text(), QStringLiteral("&4. Post To A/c"));
}

// A row is posted only if it is ticked and, when the range is limited, also lies within it. The
// first posting tests both conditions together, the second tests the tick alone.
TEST_F(TableSingleTest, PostingSkipsUncheckedRowsAndRowsOutsideTheRange)
{
    QStringList codes;
    Rows rows;
    for (int i = 0; i < 5; ++i) {
        codes << code(QStringLiteral("AR"));
        rows << QStringList {codes.last(), QStringLiteral("Area %1").arg(i + 1)};
    }
    const QString file = path(QStringLiteral("areas.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
    auto w = window(QStringLiteral("AREA"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    // setCell counts rows from 0 while the range fields count records from 1. Index 2 is therefore
    // record 3, which lies inside the range 2 to 4 but is left out for its missing tick.
    w->cdsData.setCell(2, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F")); // third row
    w->frSEFT->setLimited(true);
    w->frSEFT->setFromValue(2);
    w->frSEFT->setToValue(4);
    w->cxBtnPostClick();
    const QStringList posted = host.sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE IN ('%1') ORDER BY CODE").arg(codes.join(QStringLiteral("','"))));
    // Records 2 and 4 remain, at positions 1 and 3 of the list. The query sorts by code, so the
    // comparison also relies on codes made later sorting after earlier ones.
    EXPECT_EQ(posted, (QStringList {codes.at(1), codes.at(3)}));

    // without the range every checked row up to the row count, and To shows the count
    w->frSEFT->setLimited(false);
    // A stale upper end of 1 is left on purpose. Posting without a limit must ignore it and put
    // the row count, 5, back in its place.
    w->frSEFT->setToValue(1);
    // Records 2 and 4 are in the database already, so they are unticked to avoid saving their
    // codes a second time. Record 3 is still unticked from before, which leaves 1 and 5 to post.
    w->cdsData.setCell(1, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    w->cdsData.setCell(3, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    w->cxBtnPostClick();
    EXPECT_EQ(w->frSEFT->toValue(), 5);
    // Two areas from the first posting and two from the second make four; the third area's code is
    // never written.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE IN ('%1')").arg(codes.join(QStringLiteral("','")))).size(), 4);
}

// The only column, NAME, matches no required field, so CODE has neither a source column nor a
// default. Verification must stop at that before it looks at any row.
TEST_F(TableSingleTest, MustMapRefusalVerifiesNothing)
{
    const QString file = path(QStringLiteral("nocode.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("NAME")}, {{QStringLiteral("x")}});
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(file);
    boxes.clear();
    w->cxBtnVerifyClick();
    // the box says how to map it
    EXPECT_EQ(boxes, QStringList {QStringLiteral("MASTER - CODE - Must Map\nDrag the file's column that holds it from the source list onto "
                                                 "CODE in the mapping list (drag a mapped row back onto the source list to unmap it), "
                                                 "or type its DefaultValue.")});
    // The empty Status and the absent template file show that the refusal comes before both the
    // row checks and the saving of the mapping.
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QString());
    EXPECT_FALSE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("AGENT.xml"))));
}

// Follows one mapping through its life: made by name at load, changed by a drop, saved, lost on
// reload, restored from the saved setting, and finally undone by a drop the other way.
TEST_F(TableSingleTest, TemplateSavedAtVerifyIsLoadedBackAndDragDropEditsTheMapping)
{
    const QString file = path(QStringLiteral("terms.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("TERMCODE"), QStringLiteral("TEXT")}, {{code(QStringLiteral("T")), QStringLiteral("x")}});
    auto w = window(QStringLiteral("TERMS"));
    w->openFile(file);
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("TERMCODE")); // name contains the target
    // drag TEXT onto DESCRIPTION
    const int description = [&] {
        // Column 1 of the mapping list holds the target field's name. The result is a row index
        // from 0, or -1 if the field is not listed, which the assertion below catches.
        for (int row = 0; row < w->cdsTarget.recordCount(); ++row)
            if (w->cdsTarget.cellText(row, 1) == QLatin1String("DESCRIPTION"))
                return row;
        return -1;
    }();
    ASSERT_GE(description, 0);
    // The drop handler takes the dragged field from the source grid's current row, so the
    // selection must come first. Row 1 is the file's second column, TEXT.
    w->cxGridSource->setCurrentIndex(w->cxGridSource->model()->index(1, 0));
    w->cxGridTargetDragDrop(description);
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("TEXT"));
    w->SaveSettingClick();

    // Without this reload the mapping made by the drop would still be in place, and loading the
    // setting would seem to work even if it did nothing.
    w->openFile(file); // a new load maps by name again
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
    boxes.clear();
    w->LoadSettingClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Setting Loaded.")});
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("TEXT"));
    // Record numbers start at 1 and the index found above at 0, hence the added 1. A drop on the
    // source grid unmaps whichever target record is current.
    w->cdsTarget.setRecNo(description + 1);
    w->cxGridSourceDragDrop();
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
}

// A value its field cannot take, which Save would refuse, is refused at verification with Save's
// reason: a date that does not exist, an amount with letters; a blank cell takes the default.
TEST_F(TableSingleTest, VerifyRefusesValuesSaveWouldRefuse)
{
    // The customer is stored with a registration number, and the file rows name it by that number
    // instead of by its code. The company must resolve without complaint, so that the value checks
    // alone decide each row's result.
    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Value Customer")},
                                               {QStringLiteral("BRN"), QStringLiteral("BRN-") + customer}});
    const QStringList header {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                              QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT")};
    // Each call draws a new document number, so none of the four rows can be refused as a
    // duplicate and hide the reason under test.
    const auto row = [&](const QString &date, const QString &amount) {
        return QStringList {code(QStringLiteral("DV-")), QStringLiteral("BRN-") + customer, date, QStringLiteral("310-000"),
                            QStringLiteral("210-000"), amount};
    };
    const QString file = path(QStringLiteral("deposit-values.xlsx"));
    SampleFiles::workbook(file, header,
                          {row(QStringLiteral("15/01/2025"), QStringLiteral("500")), row(QStringLiteral("2024-13-45"), QStringLiteral("500")),
                           row(QStringLiteral("15/01/2025"), QStringLiteral("5x")), row(QString(), QStringLiteral("500"))});
    auto deposit = window(QStringLiteral("AR_DP"));
    deposit->openFile(file);
    deposit->cdsTarget.setRecNo(1);
    ASSERT_TRUE(deposit->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DOCDATE"), MemTable::CaseInsensitive));
    // A default that is itself an impossible date. It reaches only the fourth row, whose date cell
    // is blank; the first row has a date of its own and stays Ok, so a default is not held against
    // rows that do not use it.
    deposit->cdsTarget.setAsString(QStringLiteral("DefaultValue"), QStringLiteral("31/02/2025"));
    deposit->cdsTarget.post();
    deposit->cxBtnVerifyClick();
    // The messages quote the offending value and its field. For the fourth row that is the
    // default's text, since the cell had none.
    EXPECT_EQ(columnValues(*deposit, QStringLiteral("Status")),
              QStringList({QStringLiteral("Ok"), QStringLiteral("'2024-13-45' is not a valid date for field DOCDATE"),
                           QStringLiteral("'5x' is not a valid number for field PAYMENTAMOUNT"),
                           QStringLiteral("'31/02/2025' is not a valid date for field DOCDATE")}));
    EXPECT_EQ(columnValues(*deposit, QStringLiteral("Checked")),
              QStringList({QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F")}));
}

// Deposits come first because refund and forfeit lines need one to refer to. The key that the
// database gives the deposit is then followed through the duplicate check and into both kinds of
// line.
TEST_F(TableSingleTest, DepositsRefundsAndForfeitsAreWrittenAgainstTheirDeposits)
{
    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Deposit Customer")},
                                               {QStringLiteral("BRN"), QStringLiteral("BRN-") + customer}});
    const QString depositNo = code(QStringLiteral("DP-"));
    const QString badNo = code(QStringLiteral("DP-"));
    const QString file = path(QStringLiteral("deposits.xlsx"));
    const QStringList header {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                              QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT"), QStringLiteral("AGENT")};
    // The first row is valid, with "----" accepted as its agent. The second is wrong in customer,
    // agent, payment method and deposit account at once, to show that verification gathers every
    // one of these reasons instead of stopping at the first.
    SampleFiles::workbook(file, header,
                          {{depositNo, QStringLiteral("BRN-") + customer, QStringLiteral("15/01/2025"), QStringLiteral("310-000"),
                            QStringLiteral("210-000"), QStringLiteral("500"), QStringLiteral("----")},
                           {badNo, QStringLiteral("NOBODY"), QStringLiteral("15/01/2025"), QStringLiteral("999-999"),
                            QStringLiteral("500-000"), QStringLiteral("10"), QStringLiteral("NOAGENT")}});
    auto deposit = window(QStringLiteral("AR_DP"));
    deposit->openFile(file);
    deposit->cxBtnVerifyClick();
    EXPECT_EQ(column(*deposit, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    // Verification stores the customer code it found for the registration number in _CoCode. The
    // posted deposit carries that code, not the text from the file.
    EXPECT_EQ(column(*deposit, QStringLiteral("_CoCode"), 0), customer);
    EXPECT_EQ(column(*deposit, QStringLiteral("Checked"), 1), QStringLiteral("F"));
    EXPECT_EQ(column(*deposit, QStringLiteral("Status"), 1),
              QStringLiteral("Invalid Customer Code - NOBODY\nInvalid Agent Code\nInvalid Payment Method\nInvalid Deposit Account"));
    deposit->cxBtnPostClick();
    const QString dockey = host.sqlValue(QStringLiteral("SELECT DOCKEY FROM AR_DP WHERE DOCNO='%1'").arg(depositNo));
    // The key is inserted unquoted into the queries below, so an empty one would turn them into
    // broken SQL; the test ends here instead.
    ASSERT_FALSE(dockey.isEmpty());
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CODE FROM AR_DP WHERE DOCNO='%1'").arg(depositNo)), customer);
    EXPECT_EQ(host.sql(QStringLiteral("SELECT DOCKEY FROM AR_DP WHERE DOCNO='%1'").arg(badNo)).size(), 0);

    // the same deposit again is a duplicate that remembers the existing key
    deposit->cxBtnVerifyClick();
    EXPECT_EQ(column(*deposit, QStringLiteral("Status"), 0), QStringLiteral("Duplicate Doc No. - ") + depositNo);
    EXPECT_EQ(column(*deposit, QStringLiteral("DocKey"), 0), dockey);

    struct Case
    {
        const char *bizType, *transType, *amountColumn;
    };
    // The two kinds of line keep their amount in different columns. The name serves both as the
    // file's header and as the column read back, so a mix-up between the two kinds would fail
    // here.
    const Case cases[] = {{"AR_DPDTL_REFUND", "REFUND", "PAYMENTAMOUNT"}, {"AR_DPDTL_FORFEIT", "FORFEIT", "AMOUNT"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bizType);
        const QString lineFile = path(QStringLiteral("%1.csv").arg(QLatin1String(c.bizType)));
        SampleFiles::text(lineFile, {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("ACCOUNT"), QLatin1String(c.amountColumn)},
                          {{depositNo, QStringLiteral("20/01/2025"), QStringLiteral("310-000"), QStringLiteral("100")},
                           {QStringLiteral("NO-SUCH"), QStringLiteral("20/01/2025"), QStringLiteral("310-000"), QStringLiteral("5")}});
        auto line = window(QLatin1String(c.bizType));
        line->openFile(lineFile);
        line->cxBtnVerifyClick();
        EXPECT_EQ(column(*line, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
        // A line row gets the key of the deposit its document number names; this links the posted
        // line to its parent. The unknown number in the second row has nothing to link to and is
        // refused.
        EXPECT_EQ(column(*line, QStringLiteral("DocKey"), 0), dockey);
        EXPECT_EQ(column(*line, QStringLiteral("Status"), 1), QStringLiteral("Document Not found Doc No. - NO-SUCH"));
        line->cxBtnPostClick();
        // Both kinds of line end up under the same deposit, so the query must also filter on the
        // transaction type: without it the second round would find two rows instead of one.
        const QStringList amounts = host.sql(QStringLiteral("SELECT %1 FROM AR_DPDTL WHERE DOCKEY=%2 AND TRANSTYPE='%3'")
                                                 .arg(QLatin1String(c.amountColumn), dockey, QLatin1String(c.transType)));
        ASSERT_EQ(amounts.size(), 1);
        EXPECT_DOUBLE_EQ(amounts.first().toDouble(), 100.0);
    }
}

// Auto replace takes a deposit whose only fault is its number, never one whose customer Kestrix
// lacks: that row stays unticked, and the deposit Kestrix holds keeps its customer and amount.
TEST_F(TableSingleTest, ADepositReplacedWithAnUnknownCustomerIsRefused)
{
    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Deposit Customer")}});
    const QString depositNo = code(QStringLiteral("DP-"));
    const QString file = path(QStringLiteral("deposit-replaced.xlsx"));
    const QStringList header {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                              QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT")};
    // The document number is fixed here, so every row built this way names the same deposit and
    // only customer and amount vary.
    const auto row = [&](const QString &company, const QString &amount) {
        return QStringList {depositNo, company, QStringLiteral("15/01/2025"), QStringLiteral("310-000"), QStringLiteral("210-000"), amount};
    };
    SampleFiles::workbook(file, header, {row(customer, QStringLiteral("500"))});
    auto deposit = window(QStringLiteral("AR_DP"));
    deposit->openFile(file);
    deposit->cxBtnVerifyClick();
    ASSERT_EQ(column(*deposit, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    deposit->cxBtnPostClick();
    // Customer and amount are joined into one text so that a single comparison covers both. The
    // cast drops the decimals, giving for example the code followed by " 500".
    const QString held = QStringLiteral("SELECT CODE || ' ' || CAST(DOCAMT AS INTEGER) FROM AR_DP WHERE DOCNO='%1'").arg(depositNo);
    ASSERT_EQ(host.sqlValue(held), customer + QStringLiteral(" 500"));

    deposit->edAutoReplace->setChecked(true);
    deposit->edAutoReplaceClick();
    // The file is overwritten with two rows for the deposit just posted and has to be opened
    // again, because the window works on the rows it loaded earlier.
    SampleFiles::workbook(file, header, {row(customer, QStringLiteral("700")), row(QStringLiteral("NOBODY"), QStringLiteral("900"))});
    deposit->openFile(file);
    deposit->cxBtnVerifyClick();
    // The same deposit for its own customer is replaced; for an unknown one it is not.
    EXPECT_EQ(column(*deposit, QStringLiteral("Action"), 0), QStringLiteral("RR"));
    EXPECT_EQ(column(*deposit, QStringLiteral("Checked"), 1), QStringLiteral("F"));
    EXPECT_NE(column(*deposit, QStringLiteral("Action"), 1), QStringLiteral("RR"));
    EXPECT_TRUE(column(*deposit, QStringLiteral("Status"), 1).startsWith(QStringLiteral("Invalid Customer Code - NOBODY")))
        << column(*deposit, QStringLiteral("Status"), 1).toStdString();
    deposit->cxBtnPostClick();
    // Had the second row been posted too, the deposit would now show 900 or another customer. The
    // 700 shows that the valid row was written and the other was not.
    EXPECT_EQ(host.sqlValue(held), customer + QStringLiteral(" 700"));
}

// Calls the lookup directly with a build number as an argument, so both sides of the change
// between 781 and 782 can be tested against one database.
TEST_F(TableSingleTest, CompanyIsFoundByRegistrationNumberByBuildAndByANoteLine)
{
    const QString customer = code(QStringLiteral("C"));
    // The customer carries a different key in each place the lookup may search, so a hit tells
    // which place was used. The middle note line has blanks around it and the lines end in CR LF,
    // to test how a line is cut out and compared.
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Lookup")},
                                               {QStringLiteral("REGISTERNO"), QStringLiteral("OLD-") + customer},
                                               {QStringLiteral("BRN2"), QStringLiteral("NEW-") + customer},
                                               {QStringLiteral("Note"), QStringLiteral("first line\r\n  ROC ") + customer + QStringLiteral("  \r\nlast")}});
    struct Case
    {
        const char *name;
        int build;
        QString key;
        QString expected;
    };
    // Up to 781 the register number finds the customer and the second BRN does not; from 782 it is
    // the other way round. A note line must match as a whole, ignoring letter case and outer
    // blanks, so "ROC" alone finds nobody. An empty key finds nobody either.
    const Case cases[] = {
        {"register number up to 781", 781, QStringLiteral("OLD-") + customer, customer},
        {"not by register number from 782", 782, QStringLiteral("OLD-") + customer, QString()},
        {"second BRN from 782", 782, QStringLiteral("NEW-") + customer, customer},
        {"not by BRN up to 781", 781, QStringLiteral("NEW-") + customer, QString()},
        {"whole note line", 823, QStringLiteral("roc ") + customer, customer},
        {"part of a note line", 823, QStringLiteral("ROC"), QString()},
        {"empty key", 823, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompanyLookup::GetCompanyCode(host.server(), c.build, QStringLiteral("AR_CUSTOMER"), c.key), c.expected);
    }
}

// Covers what the window does to the frame around it: one extra command in the system menu, a size
// taken from the host's client area in place of the maximized state, and a clean exit from the
// window list on closing.
TEST_F(TableSingleTest, AsAnMdiChildItFillsTheClientAreaAndOffersTheOpenCommandOnce)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // Ownership passes from the smart pointer to the MDI frame. Keeping the pointer would delete
    // the window a second time once closing the frame has freed it.
    auto *w = window(QStringLiteral("AGENT")).release();
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    QMdiSubWindow *frame = area.addSubWindow(w);
    // The host reports this rectangle as its client area. It is set before the frame is first
    // shown, since the window takes its geometry from it.
    host.clientRect = area.viewport()->rect();
    frame->show();
    // Hiding and showing again repeats the show event. If the command were added on every show,
    // the menu would hold it twice and the count below would be 2.
    frame->hide();
    frame->show();
    int openItems = 0;
    const QList<QAction *> actions = frame->systemMenu()->actions();
    for (QAction *action : actions)
        openItems += action->text() == QLatin1String("Open Selected File...") ? 1 : 0;
    EXPECT_EQ(openItems, 1);

    frame->showMaximized();
    // Lets queued work run before the state is checked, so that a change back from maximized made
    // through the event loop is seen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), host.clientRect);

    frame->close(); // frees the window, which leaves the window list
    QCoreApplication::processEvents();
    // processEvents called outside a running event loop does not carry out deferred deletions, so
    // they are sent explicitly. Otherwise the window could still be alive and listed at the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.windows.isEmpty());
}

// The text path asks for a file and then for a delimiter, offers the stored one as the initial
// answer, and stores the new answer for the next load.
TEST_F(TableSingleTest, GetFile2AsksForTheDelimiterAndKeepsIt)
{
    const QString file = path(QStringLiteral("semicolons.txt"));
    // The description contains a comma while the columns are split by semicolons. Reading with the
    // initial delimiter would cut the text after "One", so the full text proves that the answer
    // was used for this very load.
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("S1"), QStringLiteral("One, with comma")}},
                      QLatin1Char(';'));
    auto w = window(QStringLiteral("AGENT"));
    QString offered;
    // Stands in for the input dialog. The third argument is the text the dialog would open with,
    // kept in offered so that the default can be checked after the call returns.
    w->inputPrompt = [&offered](const QString &title, const QString &label, const QString &initial) -> std::optional<QString> {
        EXPECT_EQ(title, QStringLiteral("Enter Your Delimiter Value..."));
        EXPECT_EQ(label, QStringLiteral("Delimiter Value :"));
        offered = initial;
        return QStringLiteral(";");
    };
    // the way in for text files opens showing them
    QString filter;
    w->openFilePrompt = [&](const QString &, const QString &shown, const QString &) {
        filter = shown;
        return file;
    };
    w->actGetFile2Click();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Texts Files (*.txt, *.csv)|*.txt;*.csv|"))) << filter.toStdString();
    EXPECT_EQ(offered, QStringLiteral(","));
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("CSVChar")), QStringLiteral(";"));
    EXPECT_EQ(column(*w, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("One, with comma"));

    // cancelled: the stored delimiter is used
    w->inputPrompt = [](const QString &, const QString &, const QString &) -> std::optional<QString> { return std::nullopt; };
    // An empty optional means the question was cancelled. The file still loads, with the semicolon
    // stored by the first answer.
    w->openFile2(file);
    EXPECT_EQ(column(*w, QStringLiteral("CODE"), 0), QStringLiteral("S1"));
}

// The Tab key leaves the question, so a tab is answered as "\t" or "Tab" and offered back as "\t".
TEST_F(TableSingleTest, ATabSeparatedFileLoadsAfterTheDelimiterIsAnsweredAsBackslashT)
{
    const QString file = path(QStringLiteral("tabs.txt"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("T1"), QStringLiteral("One; with, marks")}},
                      QLatin1Char('\t'));
    // The first answer is two characters, a backslash and a t. The others spell the key's name,
    // with blanks around it and in either letter case; each has to be stored as one real tab
    // character.
    for (const char *answer : {"\\t", " TAB ", "tab"}) {
        SCOPED_TRACE(answer);
        // Puts the comma back before each answer. Without it, the tab stored by the previous round
        // would let an answer that is not understood pass.
        WriteOption(host.sOptionPath(), QStringLiteral("CSVChar"), QStringLiteral(","), QStringLiteral("Memo"));
        auto w = window(QStringLiteral("AGENT"));
        w->inputPrompt = [answer](const QString &, const QString &, const QString &) -> std::optional<QString> { return QString::fromLatin1(answer); };
        w->openFile2(file);
        EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("CSVChar")), QStringLiteral("\t"));
        EXPECT_EQ(column(*w, QStringLiteral("CODE"), 0), QStringLiteral("T1"));
        EXPECT_EQ(column(*w, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("One; with, marks"));

        QString offered;
        // The second load cancels the question in order to read what it offers. A raw tab would
        // look like an empty field, so the stored character must come back as backslash and t, and
        // the load still uses the tab.
        w->inputPrompt = [&offered](const QString &, const QString &, const QString &initial) -> std::optional<QString> {
            offered = initial;
            return std::nullopt;
        };
        w->openFile2(file);
        EXPECT_EQ(offered, QStringLiteral("\\t"));
        EXPECT_EQ(column(*w, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("One; with, marks"));
    }
}

// A record Kestrix refuses at Save ends an interactive posting with its reason, which the row's
// Status keeps too, and says how many ticked rows after it were left unposted.
TEST_F(TableSingleTest, InteractiveFailedSaveEndsThePostingWithTheErrorBox)
{
    const QString first = code(), after = code(), last = code();
    // Padding to 10 and adding the X gives at least 11 characters, one more than the field takes.
    // rightJustified does not shorten a longer code, so the result is too long in any case.
    const QString tooLong = QStringLiteral("X") + code().rightJustified(10, QLatin1Char('0')); // AGENT codes hold 10
    const QString file = path(QStringLiteral("bad-save.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{first, QStringLiteral("x")}, {tooLong, QStringLiteral("again")}, {after, QStringLiteral("y")},
                       {last, QStringLiteral("z")}});
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    // Unticks the last row after verification, which would tick it again. Two rows follow the
    // refused one, but only the ticked one may be counted as not posted.
    w->cdsData.setCell(3, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    boxes.clear();
    // Clicks the button itself instead of calling the handler, so the connection between them is
    // part of the test.
    w->cxBtnPost->click();
    ASSERT_EQ(boxes.size(), 1);
    const QString status = column(*w, QStringLiteral("Status"), 1);
    EXPECT_TRUE(status.contains(QStringLiteral("too long"))) << status.toStdString();
    // The refused row is number 2 of 4; one record was saved before it and one ticked row after it
    // was left. The box repeats the row's Status word for word ahead of these counts.
    EXPECT_EQ(boxes.first(), status + QStringLiteral("\nPosting ended at this row, 2 of 4: 1 record(s) posted, 1 ticked row(s) after it not posted."));
    // Rows saved before the refusal stay in the database; the failure does not undo them.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(first)).size(), 1);
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE IN ('%1', '%2')").arg(after, last)).isEmpty());
    // The progress bar must be put away on the failing path too. isHidden asks about the bar's own
    // state, so the answer holds even if the window itself is not on screen.
    EXPECT_TRUE(w->cxPB->isHidden());
}

// A code the file names twice would be refused at Save however Kestrix stood: verification
// refuses its repetition (the code as Save takes it: blanks around it do not count, letter case
// does), and posting saves the rest.
TEST_F(TableSingleTest, VerifyRefusesACodeRepeatedInTheFile)
{
    const QString once = code(), twice = code(), other = code();
    // The codes start with capital letters, so the lower case form is a different text. It has to
    // pass as a code of its own.
    const QString lower = twice.toLower();
    const QString file = path(QStringLiteral("repeated.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{twice, QStringLiteral("first")}, {once, QStringLiteral("once")}, {twice, QStringLiteral("again")},
                       {lower, QStringLiteral("lower")}, {QLatin1Char(' ') + other, QStringLiteral("other")},
                       {other + QLatin1Char(' '), QStringLiteral("other again")}});
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    const QString repeated = QStringLiteral("Duplicate Code In File - ");
    // Row 3 repeats row 1 exactly. Rows 5 and 6 have a blank before and after the same code, so
    // they match once trimmed, and the message shows the trimmed code. In both pairs the first
    // occurrence stays Ok.
    EXPECT_EQ(columnValues(*w, QStringLiteral("Status")),
              QStringList({QStringLiteral("Ok"), QStringLiteral("Ok"), repeated + twice, QStringLiteral("Ok"), QStringLiteral("Ok"), repeated + other}));
    EXPECT_EQ(columnValues(*w, QStringLiteral("Checked")),
              QStringList({QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("F")}));
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    // Sorted by description, the four saved records are the first occurrences. "again" and "other
    // again" are missing because their rows were unticked by verification.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE IN ('%1', '%2', '%3', '%4') ORDER BY DESCRIPTION")
                           .arg(once, twice, lower, other)),
              QStringList({QStringLiteral("first"), QStringLiteral("lower"), QStringLiteral("once"), QStringLiteral("other")}));
}

// The range means file rows while loading and loaded rows while posting, which is why its upper
// end changes between the two.
TEST_F(TableSingleTest, RecordsRangeLimitsLoadingAndVerificationReticksRowsThatPass)
{
    Rows rows;
    for (int i = 1; i <= 5; ++i)
        rows << QStringList {code(QStringLiteral("RG")), QStringLiteral("Row %1").arg(i)};
    const QString file = path(QStringLiteral("range.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
    auto w = window(QStringLiteral("AGENT"));
    w->frSEFT->setLimited(true);
    // Set before the file is opened, so 2 to 3 picks the second and third of five rows. The first
    // loaded record is then "Row 2".
    w->frSEFT->setFromValue(2);
    w->frSEFT->setToValue(3);
    w->openFile(file);
    ASSERT_EQ(w->cdsData.recordCount(), 2);
    EXPECT_EQ(column(*w, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("Row 2"));
    EXPECT_EQ(w->frSEFT->toValue(), 2); // the range must be set again before posting

    // Verification decides the tick anew for each row, so a tick cleared by hand before it comes
    // back if the row passes. Rows to be left out have to be unticked after verifying.
    w->cdsData.setCell(1, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 1), QStringLiteral("T"));
}

// The same key works in both lower grids and acts on the one that receives it: in the mapping list
// it drops a target field, in the data grid a loaded row.
TEST_F(TableSingleTest, CtrlDeleteRemovesAMappingRowOrALoadedRowAfterConfirmation)
{
    const QString file = path(QStringLiteral("delete.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("D1"), QStringLiteral("a")}, {QStringLiteral("D2"), QStringLiteral("b")}});
    auto w = window(QStringLiteral("AGENT"));
    w->openFile(file);
    const int targets = w->cdsTarget.recordCount();
    // The deletion applies to the grid's current row, so it is selected first. Row 1 of the
    // mapping list is DESCRIPTION.
    w->cxGridTarget->setCurrentIndex(w->cxGridTarget->model()->index(1, 1));
    QTest::keyClick(w->cxGridTarget, Qt::Key_Delete, Qt::ControlModifier);
    // The confirmation is recorded in boxes like any other message and is answered with consent
    // here, since the row is gone afterwards.
    EXPECT_EQ(boxes.last(), QStringLiteral("Delete record?"));
    EXPECT_EQ(w->cdsTarget.recordCount(), targets - 1);
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("<no row>"));

    // Row 0 holds D1, so D2 must be the one left. The loaded row is removed from memory only; the
    // test neither verifies nor posts.
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QStringLiteral("CODE"))));
    QTest::keyClick(w->DBTV, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w->cdsData.recordCount(), 1);
    EXPECT_EQ(column(*w, QStringLiteral("CODE"), 0), QStringLiteral("D2"));
}

// Clearing has to bring the mapping list back to its state at creation, whatever was mapped or
// typed. A second clearing then has nothing left to change and must not disturb the grid.
TEST_F(TableSingleTest, ClearingTheRowsUnmapsAndRestoresDefaultsAndLeavesACleanListAlone)
{
    auto w = window(QStringLiteral("AGENT"), QStringLiteral("Maintain Agent..."));
    const QString file = path(QStringLiteral("agents.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("Code"), QStringLiteral("Description")}, {{QStringLiteral("A1"), QStringLiteral("First")}});
    w->openFile(file);
    ASSERT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("CODE"));
    const int preset = w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    // One default is changed and one is typed where none belongs. The first has to return to T and
    // the second to blank, so emptying the whole column would not be enough.
    w->cdsTarget.setCell(2, preset, QStringLiteral("F")); // ISACTIVE
    w->cdsTarget.setCell(1, preset, QStringLiteral("typed")); // DESCRIPTION, without a default of its own

    w->ClearData();
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
    EXPECT_EQ(w->cdsTarget.cellText(2, preset), QStringLiteral("T"));
    EXPECT_EQ(w->cdsTarget.cellText(1, preset), QString());

    // Cleared again (each load clears before it reads), a list as it should be is not rewritten.
    QSignalSpy resets(w->cxGridTarget->model(), &QAbstractItemModel::modelReset);
    w->ClearData();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(w->cdsTarget.cellText(2, preset), QStringLiteral("T"));
    // The current record is back on the first row, counted from 1, so the search for changes
    // leaves no trace in the list's position.
    EXPECT_EQ(w->cdsTarget.recNo(), 1);
}
