/*
 * Takes the import window through its whole path: choose a list and a database, connect, load a
 * file, map its columns, verify the rows and post the marked ones. The tests call the window's
 * click handlers directly and replace its dialogs with functions, while message boxes are
 * collected in boxes. They share one embedded company, so tests that write use codes of their own
 * or compare counts before and after. Results are read back through separate connections.
 * Verification must come before posting, as it sets each row's status and mark and saves the
 * mapping template.
 */
#include "DbWindowFixture.h"
#include "MustMapMessage.h"

#include "DataPacket.h"
#include "DatabaseCombo.h"
#include "EnterMovesFocus.h"
#include "ImportGridView.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TestCompany.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using Rows = SampleFiles::Rows;
const QString kMarker = QStringLiteral("Mapping Field can't be empty");

// The embedded test company (a list without a server), seeded once for the program.
class DbWindow : public DbWindowTest
{
protected:
    // The initialiser runs once, on the first call. It returns a reference, so the shared company
    // itself is handed out and not a copy.
    static TestCompany &company()
    {
        static TestCompany &shared = [] () -> TestCompany & {
            TestCompany &made = TestCompany::shared();
            // Lives only inside the initialiser, so the seeding connection is gone before a window
            // opens the same database.
            DbConnection seeding;
            seeding.open(QString(), made.location().path, QString());
            DbTest::seedLookups(seeding);
            return made;
        }();
        return shared;
    }

    // Returns a window that is connected and stands on the second page, where files are loaded. It
    // uses EXPECT because the ASSERT macros of GoogleTest can only be used in functions that
    // return void; a failed connection therefore shows up here and again in the calling test.
    std::unique_ptr<TfmDB> connected(const QString &bizType, const QString &caption, const QString &tagType = QString())
    {
        auto w = window(bizType, caption, tagType);
        connectTo(*w, company().dcfPath(), company().dbName());
        EXPECT_TRUE(w->connected());
        // Has to follow the connection, since the window stays on its first page until one exists.
        w->nextPage();
        EXPECT_EQ(w->activePage(), 1);
        return w;
    }

    // Loads a delimited text file written from the rows (one sheet: its rows load at once).
    void load(TfmDB &w, const QString &name, const QStringList &header, const Rows &rows)
    {
        // The header texts decide what is mapped automatically: "Code" finds the target CODE,
        // while a name that matches no target must be mapped by the test.
        const QString file = path(name);
        SampleFiles::text(file, header, rows);
        w.openSourceFile(file);
        ASSERT_TRUE(w.cdsData.active());
    }

    // Opens a new connection for every call, so it sees what the window has committed and nothing
    // from a transaction still open.
    static QString scalar(const QString &statement)
    {
        DbConnection reading;
        reading.open(QString(), company().location().path, QString());
        return DbTest::scalar(reading, statement);
    }
};

TEST_F(DbWindow, OpensWithTheLastListAndDatabaseButWaitsForAChoice)
{
    // Both options must be written before the window is made, because it reads them while opening.
    WriteOption(host.sOptionPath(), QStringLiteral("LastDCF"), QStringLiteral("/data/Kestrix.DCF"), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("LastDB"), QStringLiteral("ACC-0001.FDB"), QStringLiteral("Memo"));
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Budget..."));
    EXPECT_EQ(w->edDCF->text(), QStringLiteral("/data/Kestrix.DCF"));
    EXPECT_EQ(w->lbDB->text(), QStringLiteral("ACC-0001.FDB"));
    // The remembered names only fill the edit and the label. No database has been chosen from the
    // list yet, so neither the test nor the next page is available.
    EXPECT_FALSE(w->btnSQLTest->isEnabled());
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_FALSE(w->btnFinish->isEnabled());
    EXPECT_EQ(w->activePage(), 0);
    EXPECT_EQ(w->lbPageTitle->text(), QStringLiteral("Kestrix Setting"));
    EXPECT_TRUE(host.windows.contains(w.get()));
    // Next cannot be forced while nothing has connected.
    w->nextPage();
    EXPECT_EQ(w->activePage(), 0);
}

TEST_F(DbWindow, EnterMovesToTheNextControl)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    // The last argument gives the direction: false asks for the next control and true for the
    // previous one.
    EXPECT_EQ(EnterMovesFocus::focusTarget(w.get(), w->edDCF, false), w->btnDCF);
    EXPECT_EQ(EnterMovesFocus::focusTarget(w.get(), w->btnDCF, true), w->edDCF);
    // A disabled control is passed over.
    EXPECT_EQ(EnterMovesFocus::focusTarget(w.get(), w->edDatabase, false), w->btnDefaultPassword);

    w->show();
    // A widget reports hasFocus only in the active window, so the window is shown and activated
    // before the keys are sent.
    QApplication::setActiveWindow(w.get());
    w->edDCF->setFocus();
    // Stays at 0 because Enter is taken as a move before the edit can emit returnPressed;
    // otherwise one key press would do both.
    int returns = 0;
    QObject::connect(w->edDCF, &QLineEdit::returnPressed, [&returns] { ++returns; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->edDCF, &enter);
    EXPECT_EQ(returns, 0);
    EXPECT_TRUE(w->btnDCF->hasFocus());
    // Shift turns the direction around, so the focus returns to the edit it came from.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(w->btnDCF, &back);
    EXPECT_TRUE(w->edDCF->hasFocus());
}

TEST_F(DbWindow, AListWithoutServerIsTheEmbeddedCompany)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    // Browsing to the list runs the test at once: with no company chosen only the labels change.
    w->dcfPrompt = [] { return company().dcfPath(); };
    w->btnDCFClick();
    EXPECT_EQ(w->lbServer->text(), QStringLiteral("Standalone"));
    EXPECT_EQ(w->lbDBFolder->text(), company().folder());
    EXPECT_EQ(w->lbDB->text(), QString());
    EXPECT_FALSE(w->connected());
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    // Called directly in place of opening the drop-down, which is when the entries of the list are
    // loaded.
    w->edDatabasePropertiesInitPopup();
    ASSERT_EQ(w->cdsDCF.recordCount(), 1);
    EXPECT_EQ(w->cdsDCF.asString(QStringLiteral("Database")), company().dbName());
    EXPECT_EQ(w->edDatabase->count(), 1);
    EXPECT_FALSE(w->btnSQLTest->isEnabled());
    // The choice is made by the name of the database file, while the box displays the company
    // name. Choosing only enables the test button; the connection waits for the click.
    w->edDatabase->choose(company().dbName());
    EXPECT_EQ(w->edDatabase->currentText(), QStringLiteral("Test Company Sdn Bhd"));
    EXPECT_TRUE(w->btnSQLTest->isEnabled());

    w->btnSQLTestClick();
    EXPECT_TRUE(w->connected());
    EXPECT_TRUE(w->btnNext->isEnabled());
    EXPECT_EQ(w->lbDB->text(), company().dbName());
    EXPECT_EQ(w->lbRemark->text(), QStringLiteral("Made by the tests"));
    EXPECT_EQ(w->lbInfo->text(), QStringLiteral("Test Company Sdn Bhd [Remark: Made by the tests]"));
    EXPECT_EQ(w->buildNo(), 823);
    // List and database are saved for the next start once the connection has succeeded.
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("LastDCF")), company().dcfPath());
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("LastDB")), company().dbName());

    // Another choice must be tested again; the connection stays as it was meanwhile.
    w->edDatabase->choose(QString());
    // Next is tied to the tested choice and not merely to an open connection, so it is disabled
    // although connected() stays true.
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_FALSE(w->btnSQLTest->isEnabled());
    EXPECT_TRUE(w->connected());
}

// Covers a file with the wrong content and a file that does not exist. Both raise an AppError, and
// neither path may be saved as the last list.
TEST_F(DbWindow, AListThatCannotBeReadEndsTheTest)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    const QString broken = path(QStringLiteral("broken.DCF"));
    SampleFiles::text(broken, {QStringLiteral("not a list")}, {});
    EXPECT_THROW(w->chooseDcf(broken), AppError);
    EXPECT_THROW(w->chooseDcf(path(QStringLiteral("missing.DCF"))), AppError);
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("LastDCF")), QString());
}

TEST_F(DbWindow, MappingListHoldsTheTablesOwnColumns)
{
    struct Case
    {
        QString table;
        QString tagType;
        QStringList targets;
    };
    // The targets follow the order of the table's columns, without those the rules exclude. For
    // prices TAGTYPE is missing, as the window already got it as an argument; for SST_TR it is
    // CODE and AMOUNT.
    const QList<Case> cases = {
        {QStringLiteral("ST_ITEM_PRICE"), QStringLiteral("C"),
         {"CODE", "COMPANY", "SEQ", "PRICETAG", "UOM", "QTY", "STOCKVALUE", "DISCOUNT", "DATEFROM", "DATETO", "NOTE"}},
        {QStringLiteral("SST_TR"), QString(),
         {"DOCNO", "DESCRIPTION", "TAX", "TAXRATE", "SEQ", "FROMDOCTYPE", "LOCALAMOUNT", "LOCALTAXAMT"}},
        {QStringLiteral("AP_SUPPLIERBANKACC"), QString(), {"CODE", "BANK", "ACCNO", "ACCNAME", "IDTYPE", "ID"}},
        {QStringLiteral("GL_BUDGET"), QString(), {"PROJECT", "BYEAR", "BMONTH", "ACCOUNT", "DR", "CR"}},
    };
    for (const Case &c : cases) {
        auto w = connected(c.table, QStringLiteral("Maintain..."), c.tagType);
        QStringList targets;
        for (int row = 0; row < w->cdsTarget.recordCount(); ++row)
            targets << w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField")));
        EXPECT_EQ(targets, c.targets) << c.table.toStdString();
    }
    auto w = connected(QStringLiteral("ST_ITEM_PRICE"), QStringLiteral("Maintain Stock Item - Price Tag - Customer..."), QStringLiteral("C"));
    // Returns the cell as a QVariant, so a target without a default stays different from one whose
    // default is an empty text.
    const auto defaultOf = [&w](const char *target) {
        const int field = w->cdsTarget.fieldIndex(QStringLiteral("TargetField"));
        for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
            if (w->cdsTarget.cellText(row, field) == QLatin1String(target))
                return w->cdsTarget.cell(row, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue")));
        }
        // A valid value on purpose: if SEQ were missing from the list, the check that it has no
        // default would fail instead of passing by accident.
        return QVariant(QStringLiteral("<no row>"));
    };
    EXPECT_EQ(defaultOf("CODE").toString(), kMarker);
    EXPECT_EQ(defaultOf("UOM").toString(), QStringLiteral("UNIT"));
    EXPECT_EQ(defaultOf("QTY").toString(), QStringLiteral("1"));
    EXPECT_EQ(defaultOf("STOCKVALUE").toString(), QStringLiteral("0"));
    EXPECT_FALSE(defaultOf("SEQ").isValid());
    EXPECT_EQ(w->lbPageTitle->text(), QStringLiteral("Select your file to import..."));
    // On this page Next has nowhere to go, and going back enables it again because the connection
    // still stands.
    EXPECT_FALSE(w->btnNext->isEnabled());
    w->previousPage();
    EXPECT_TRUE(w->btnNext->isEnabled());
}

TEST_F(DbWindow, VerifiesPriceTagRowsAndPostsTheCheckedOnes)
{
    auto w = connected(QStringLiteral("ST_ITEM_PRICE"), QStringLiteral("Maintain Stock Item - Price Tag - Customer..."), QStringLiteral("C"));
    // 302 characters, so the lookup gets a code far longer than a real one and must still answer
    // with the normal message.
    const QString longCode = QStringLiteral("I1") + QString(300, QLatin1Char('Z'));
    // Two of the five rows are valid: the first has every code known, the second leaves company
    // and price tag blank, which is allowed. The third is wrong in three ways, and the last two
    // have codes that only begin like I1.
    load(*w, QStringLiteral("prices.csv"), {QStringLiteral("Code"), QStringLiteral("UOM"), QStringLiteral("Company"), QStringLiteral("PriceTag"), QStringLiteral("StockValue")},
         {{QStringLiteral("I1"), QStringLiteral("BOX"), QStringLiteral("C1"), QStringLiteral("T1"), QStringLiteral("9.5")},
          {QStringLiteral("I2"), QStringLiteral("UNIT"), QString(), QString(), QStringLiteral("1")},
          {QStringLiteral("I9"), QStringLiteral("UNIT"), QStringLiteral("X9"), QStringLiteral("T9"), QStringLiteral("1")},
          {QStringLiteral("I1' OR '1'='1"), QStringLiteral("UNIT"), QString(), QString(), QStringLiteral("1")},
          {longCode, QStringLiteral("UNIT"), QString(), QString(), QStringLiteral("1")}});
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 5"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")).toUpper(), QStringLiteral("CODE"));
    EXPECT_FALSE(w->cxBtnPost->isEnabled());

    // Posting becomes available only through this step, which also sets the mark of each row: T
    // for "Ok", F for a row with messages.
    w->cxBtnVerifyClick();
    // The messages of a row are joined with line breaks in the order of the checks, so the third
    // row shows item, company and price tag.
    const QStringList expected = {QStringLiteral("Ok"), QStringLiteral("Ok"),
                                  QStringLiteral("Invalid Item Code\nInvalid Company Code\nInvalid Price Tag Code"),
                                  QStringLiteral("Invalid Item Code"), QStringLiteral("Invalid Item Code")};
    for (int row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(cell(*w, QStringLiteral("Status"), row), expected[row]) << row;
        EXPECT_EQ(cell(*w, QStringLiteral("Checked"), row), row < 2 ? QStringLiteral("T") : QStringLiteral("F")) << row;
    }
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
    // Verification has saved the mapping as a template named after the table.
    EXPECT_TRUE(QFileInfo::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("ST_ITEM_PRICE.xml"))));

    // Other tests may have added prices to the shared company, so the growth is compared and not
    // the total.
    const QString before = scalar(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_PRICE WHERE TAGTYPE = 'C'"));
    boxes.clear();
    w->cxBtnPostClick();
    // Only the two marked rows are written; the three refused ones leave no trace.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_PRICE WHERE TAGTYPE = 'C'")).toInt(), before.toInt() + 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_PRICE WHERE CODE = 'I1' AND COMPANY = 'C1' AND PRICETAG = 'T1'")), QStringLiteral("1"));
    // Still one item: the codes that begin with I1 were looked up and have not been created as new
    // items.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE STARTING WITH 'I1'")), QStringLiteral("1"));
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Record(s) successfully update")}));
    EXPECT_FALSE(w->cxPB->isVisible());
}

// The posting walk takes the window's messages after every row, so the progress bar moves and
// Cancel is heard; a run stopped so keeps nothing, as it is one transaction.
TEST_F(DbWindow, PostingRepaintsEveryRowAndCancelRollsTheRunBack)
{
    auto w = connected(QStringLiteral("AR_CUSTOMERBRANCH"), QStringLiteral("Maintain Customer Branch..."));
    // A prefix of its own keeps branches from other tests out of the counts.
    const QString prefix = TestCompany::uniqueCode(QStringLiteral("BR"));
    Rows rows;
    for (int i = 1; i <= 5; ++i)
        rows << QStringList{QStringLiteral("C1"), QStringLiteral("B"), prefix + QString::number(i)};
    load(*w, QStringLiteral("branches.csv"), {QStringLiteral("Code"), QStringLiteral("BranchType"), QStringLiteral("BranchName")}, rows);
    w->cxBtnVerifyClick();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMERBRANCH WHERE BRANCHNAME STARTING WITH '%1'").arg(prefix);

    int shownAt = -1; // the bar's value when a message posted at the first row was taken
    // The timer with a delay of 0 fires only when events are processed. If posting processed none
    // between rows, it would fire after the bar had moved on, and shownAt would not be 1. The
    // check for a negative value lets only the first row start it.
    QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&](int value) {
        if (value == 1 && shownAt < 0)
            QTimer::singleShot(0, w.get(), [&] { shownAt = w->cxPB->value(); });
    });
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(shownAt, 1);
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    EXPECT_EQ(scalar(count), QStringLiteral("5"));

    // Removes the first handler, so the second run has only the one that presses Cancel.
    QObject::disconnect(w->cxPB, nullptr, w.get(), nullptr);
    // Presses Cancel from inside the posting run when the bar reaches 3, so the run must end at
    // row 3 of 5.
    QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&](int value) {
        if (value == 3)
            w->btnCancelStep->click();
    });
    boxes.clear();
    QString refusal; // an interactive step's error reaches the standard error box
    // The handler is called directly here, so the error arrives as an exception and its text can
    // be compared.
    try {
        w->cxBtnPostClick();
    } catch (const AppError &error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal, QStringLiteral("Posting was stopped by the user at row 3 of 5.\nNothing of this posting was written to the database."));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // The second run posts the same five rows again. Had the rows before the stop been kept, the
    // count would be above 5.
    EXPECT_EQ(scalar(count), QStringLiteral("5"));
    EXPECT_TRUE(w->btnCancelStep->isHidden());
    EXPECT_FALSE(w->cxPB->isVisible());
}

TEST_F(DbWindow, MustMapFieldStopsVerificationBeforeAnythingChanges)
{
    auto w = connected(QStringLiteral("ST_ITEM_BOM"), QStringLiteral("Maintain Stock Item - BOM..."));
    // "Part" matches no target name, so SUBCODE stays unmapped while the other three columns find
    // their targets.
    load(*w, QStringLiteral("bom.csv"), {QStringLiteral("Code"), QStringLiteral("Part"), QStringLiteral("UOM"), QStringLiteral("SEQ")},
         {{QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("UNIT"), QStringLiteral("7")}});
    w->cxBtnVerifyClick();
    // One box names the missing target. The stop comes before the first row is checked, so there
    // is no status, no posting and no saved template.
    EXPECT_EQ(boxes, QStringList({MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("SUBCODE"))}));
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QString());
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("ST_ITEM_BOM.xml"))));

    // Mapping the one missing target is enough, and SEQ 7 is not used yet, so the same row now
    // passes.
    map(*w, QStringLiteral("SUBCODE"), QStringLiteral("Part"));
    boxes.clear();
    w->cxBtnVerifyClick();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
}

TEST_F(DbWindow, VerificationFillsSupplierCodeAndDocumentKey)
{
    // Must be in place before verification, as the bank codes of the rows are compared with this
    // list. It holds MBB only, and "mbb" matches it.
    WriteOption(host.sOptionPath(), QStringLiteral("BankCode"), QStringLiteral("MBB"), QStringLiteral("Memo"));
    auto giro = connected(QStringLiteral("AP_SUPPLIERBANKACC"), QStringLiteral("Maintain Supplier - GIRO..."));
    // The first row gives the supplier by a registration number, not by its code. The second has
    // an unknown supplier and no bank.
    load(*giro, QStringLiteral("giro.csv"),
         {QStringLiteral("Code"), QStringLiteral("Bank"), QStringLiteral("AccNo"), QStringLiteral("AccName"), QStringLiteral("IDType"), QStringLiteral("ID")},
         {{QStringLiteral("B-1"), QStringLiteral("mbb"), QStringLiteral("555"), QStringLiteral("N"), QStringLiteral("T"), QStringLiteral("1")},
          {QStringLiteral("NOBODY"), QString(), QStringLiteral("556"), QStringLiteral("N"), QStringLiteral("T"), QStringLiteral("1")}});
    giro->cxBtnVerifyClick();
    EXPECT_EQ(cell(*giro, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*giro, QStringLiteral("ARAPCoCode"), 0), QStringLiteral("S1"));
    // The blank bank leads to two messages: the table's own check finds no such bank, and the
    // marker that replaced the blank cell is reported under the column name.
    EXPECT_EQ(cell(*giro, QStringLiteral("Status"), 1),
              QStringLiteral("InValid Supplier Code\nInvalid Bank Code\nBANK - Mapping Field can't be empty"));
    EXPECT_EQ(cell(*giro, QStringLiteral("ARAPCoCode"), 1), QString());
    // The account given by the supplier's registration number belongs to that supplier; the row
    // marked again after verification refused it is not written.
    giro->cdsData.setCell(1, giro->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("T"));
    boxes.clear();
    giro->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database\n1 marked row(s) not posted: see the log.")});
    {
        DbConnection reading;
        reading.open(QString(), company().location().path, QString());
        // One row comes back, so account 556 was not written, and 555 is stored under the code S1
        // and not under the B-1 of the file.
        EXPECT_EQ(DbTest::column(reading, QStringLiteral("SELECT CODE FROM AP_SUPPLIERBANKACC WHERE ACCNO IN ('555', '556')")), QStringList {QStringLiteral("S1")});
    }

    auto sst = connected(QStringLiteral("SST_TR"), QStringLiteral("Maintain Opening SST Service Tax..."));
    // The two rows share a document number and differ in its type. "IV" leads to key 501, and
    // "I-V" is not accepted as a type.
    load(*sst, QStringLiteral("sst.csv"), {QStringLiteral("DocNo"), QStringLiteral("Seq"), QStringLiteral("FromDocType")},
         {{QStringLiteral("IV-1"), QStringLiteral("1"), QStringLiteral("IV")}, {QStringLiteral("IV-1"), QStringLiteral("2"), QStringLiteral("I-V")}});
    sst->cxBtnVerifyClick();
    EXPECT_EQ(cell(*sst, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*sst, QStringLiteral("DocKey"), 0), QStringLiteral("501"));
    EXPECT_EQ(cell(*sst, QStringLiteral("Status"), 1), QStringLiteral("Doc No Not Found"));
    // A row without a document gets the key 0, not an empty cell.
    EXPECT_EQ(cell(*sst, QStringLiteral("DocKey"), 1), QStringLiteral("0"));
}

TEST_F(DbWindow, TheStandInReadsWhatTheWindowWroteBesideIt)
{
    // Kestrix (the stand-in) holds the embedded company while the window writes into it.
    std::unique_ptr<StandInServer> kestrix = company().server();
    // Opened while the server object already holds the same database, so both work on the file at
    // the same time.
    auto w = connected(QStringLiteral("ST_ITEM_CATEGORY"), QStringLiteral("Maintain Stock Item - Category..."));
    load(*w, QStringLiteral("beside.csv"), {QStringLiteral("Code"), QStringLiteral("Category")}, {{QStringLiteral("I2"), QStringLiteral("K1")}});
    w->cxBtnVerifyClick();
    ASSERT_EQ(cell(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    w->cxBtnPostClick();
    MemTable answer;
    // Reads through the server's connection and not the window's, so the row is found only if the
    // window has committed it. The answer arrives as a packet that is unpacked into a table.
    DataPacket::read(answer, kestrix->DBManager().Execute(QStringLiteral("SELECT CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE = 'I2'")));
    ASSERT_EQ(answer.recordCount(), 1);
    answer.first();
    EXPECT_EQ(answer.asString(0), QStringLiteral("K1"));
}

TEST_F(DbWindow, DeleteExistingDataAsksOnceAndGoesByTheAnswer)
{
    // The box asks whether to cancel, so the answers work the other way round: No to all goes on
    // with the deletion, and Yes to all keeps the old branch. The new rows are posted in both
    // cases.
    const struct {
        const char *code;
        QMessageBox::StandardButton answer;
        QStringList branches;
    } cases[] = {
        {"DC1", QMessageBox::NoToAll, {QStringLiteral("New A"), QStringLiteral("New B")}},
        {"DC2", QMessageBox::YesToAll, {QStringLiteral("New A"), QStringLiteral("New B"), QStringLiteral("Old")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Each case has a customer of its own, so the deletion in the first cannot affect the
        // second.
        const QString code = QString::fromLatin1(c.code);
        {
            DbConnection seeding;
            seeding.open(QString(), company().location().path, QString());
            DbTest::exec(seeding, QStringLiteral("INSERT INTO AR_CUSTOMER (CODE) VALUES (?)"), {code});
            // Takes the key from the table's generator, so it cannot collide with the keys that
            // are drawn from it later.
            DbTest::exec(seeding, QStringLiteral("INSERT INTO AR_CUSTOMERBRANCH (DTLKEY, CODE, BRANCHTYPE, BRANCHNAME) VALUES (GEN_ID(AR_CUSTOMERBRANCH, 1), ?, 'B', 'Old')"),
                         {code});
        }
        auto w = connected(QStringLiteral("AR_CUSTOMERBRANCH"), QStringLiteral("Maintain Customer - Branch..."));
        load(*w, QStringLiteral("branches.csv"), {QStringLiteral("Code"), QStringLiteral("BranchType"), QStringLiteral("BranchName")},
             {{code, QStringLiteral("B"), QStringLiteral("New A")}, {code, QStringLiteral("B"), QStringLiteral("New B")}});
        w->cxBtnVerifyClick();
        ASSERT_EQ(cell(*w, QStringLiteral("Status"), 1), QStringLiteral("Ok"));
        w->cbDelDest->setChecked(true);
        // Set before posting, because the question is answered while the handler runs.
        deleteAnswer = c.answer;
        boxes.clear();
        w->cxBtnPostClick();
        // Two rows of the same customer lead to one question only.
        EXPECT_EQ(boxes, QStringList({QStringLiteral("You are about to Delete the Existing Data. \\rDo you want to cancel the operation now?"),
                                      QStringLiteral("Record(s) successfully posted to database")}));
        DbConnection reading;
        reading.open(QString(), company().location().path, QString());
        // Sorted by name, so "Old" comes last if it was kept. Both new branches must be there: the
        // second row may not delete what the first one has just written.
        EXPECT_EQ(DbTest::column(reading, QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE = ? ORDER BY BRANCHNAME"), {code}), c.branches);
    }
}

// A blank cell of a must-have text column takes the must-map marker: verification fails the row
// naming the column, and posting writes the other rows only.
TEST_F(DbWindow, TheMustMapMarkerFailsVerificationAndIsNotPosted)
{
    {
        DbConnection seeding;
        seeding.open(QString(), company().location().path, QString());
        // The customer must exist, so that the check of the code passes and the marker is the only
        // message left.
        DbTest::exec(seeding, QStringLiteral("INSERT INTO AR_CUSTOMER (CODE) VALUES ('MM1')"));
    }
    auto w = connected(QStringLiteral("AR_CUSTOMERBRANCH"), QStringLiteral("Maintain Customer - Branch..."));
    // The first row lacks the name and the second the branch type; the third is complete.
    load(*w, QStringLiteral("marker.csv"), {QStringLiteral("Code"), QStringLiteral("BranchType"), QStringLiteral("BranchName")},
         {{QStringLiteral("MM1"), QStringLiteral("B"), QString()}, {QStringLiteral("MM1"), QString(), QStringLiteral("Type blank")},
          {QStringLiteral("MM1"), QStringLiteral("B"), QStringLiteral("Good")}});
    w->cxBtnVerifyClick();
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QStringLiteral("BRANCHNAME - Mapping Field can't be empty"));
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 1), QStringLiteral("BRANCHTYPE - Mapping Field can't be empty"));
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 2), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*w, QStringLiteral("Checked"), 0), QStringLiteral("F"));
    boxes.clear();
    w->cxBtnPostClick();
    // There is no sentence about rows left out, unlike in the supplier test above: the failed rows
    // have lost their marks and so were never due to be posted.
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    DbConnection reading;
    reading.open(QString(), company().location().path, QString());
    EXPECT_EQ(DbTest::column(reading, QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE = 'MM1'")), QStringList {QStringLiteral("Good")});
}

TEST_F(DbWindow, TemplateSavedByVerificationLoadsAfterGetData)
{
    auto w = connected(QStringLiteral("ST_ITEM_CATEGORY"), QStringLiteral("Maintain Stock Item - Category..."));
    const Rows rows = {{QStringLiteral("I1"), QStringLiteral("K1")}};
    // Neither header matches a target, so both columns are mapped by hand and the mapping can only
    // come back from the template.
    load(*w, QStringLiteral("categories.csv"), {QStringLiteral("Item"), QStringLiteral("Group")}, rows);
    map(*w, QStringLiteral("CODE"), QStringLiteral("Item"));
    map(*w, QStringLiteral("CATEGORY"), QStringLiteral("Group"));
    w->cxBtnVerifyClick();
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));

    // Loading the rows again empties every mapping; the template brings it back.
    w->cxBtnGetDataClick();
    // Checked before the template is loaded, since the later comparison would otherwise succeed
    // with the mapping that was there before.
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
    boxes.clear();
    w->LoadSettingClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Setting Loaded.")}));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("Item"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CATEGORY")), QStringLiteral("Group"));

    // Posting saves nothing: the template keeps what verification saved.
    QFile saved(QDir(host.sOthersPath()).filePath(QStringLiteral("ST_ITEM_CATEGORY.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    // Closed so that the same object can open the file again after posting and read it from the
    // start.
    saved.close();
    // Changes the settings and gives one target a different default. Without a difference from the
    // saved state, an unchanged file would not show that posting leaves it alone.
    map(*w, QStringLiteral("CATEGORY"), QString());
    map(*w, QStringLiteral("CATEGORY"), QStringLiteral("Group"));
    w->cdsTarget.setCell(0, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue")), QStringLiteral("changed"));
    w->cxBtnPostClick();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_CATEGORY WHERE CODE = 'I1' AND CATEGORY = 'K1'")), QStringLiteral("1"));

    // Going back and forth rebuilds page 2: the rows and the mapping are gone.
    w->previousPage();
    w->nextPage();
    // Either state will do: no data at all, or a table without rows.
    EXPECT_FALSE(w->cdsData.active() && w->cdsData.recordCount() > 0);
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
}

TEST_F(DbWindow, BothPagesRenderOffscreen)
{
    auto w = window(QStringLiteral("ST_ITEM_UOM"), QStringLiteral("Maintain Stock Item - UOM && Price..."));
    w->resize(1100, 640);
    // Shown before it is connected, as isVisible below is true only for a control whose window is
    // on screen.
    w->show();
    connectTo(*w, company().dcfPath(), company().dbName());
    EXPECT_TRUE(w->grab().save(QStringLiteral("/tmp/dbwin-page1.png")));
    w->nextPage();
    load(*w, QStringLiteral("uom.csv"), {QStringLiteral("Code"), QStringLiteral("UOM"), QStringLiteral("Rate"), QStringLiteral("IsBase")},
         {{QStringLiteral("I2"), QStringLiteral("CTN"), QStringLiteral("24"), QStringLiteral("0")},
          {QStringLiteral("I7"), QStringLiteral("CTN"), QStringLiteral("24"), QStringLiteral("0")}});
    w->cxBtnVerifyClick();
    EXPECT_TRUE(w->grab().save(QStringLiteral("/tmp/dbwin-page2.png")));
    // Deleting existing data is offered for this table but never preselected; the user has to ask
    // for it.
    EXPECT_TRUE(w->cbDelDest->isVisible());
    EXPECT_FALSE(w->cbDelDest->isChecked());
    EXPECT_EQ(w->btnGetFile->menu(), nullptr);
}

TEST_F(DbWindow, DataGridPopupHasTheRemovalsAndFindText)
{
    auto w = connected(QStringLiteral("ST_ITEM_UOM"), QStringLiteral("Maintain Stock Item - UOM && Price..."));
    QStringList names;
    // Turns the menu into a list of names, with "-" for a separator and the name of the submenu
    // where an entry opens one. Order and grouping are compared along with the entries.
    for (QAction *action : w->PopupMenu1->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->menu() ? action->menu()->objectName() : action->objectName());
    const QStringList expected = {QStringLiteral("FindText"), QStringLiteral("-"), QStringLiteral("MarkHighlighted1"), QStringLiteral("ClearHighlighted1"),
                                  QStringLiteral("MarkAll1"), QStringLiteral("ClearAll1"), QStringLiteral("-"), QStringLiteral("ShowCheckedOnly1"),
                                  QStringLiteral("ShowUnCheckedOnly1"), QStringLiteral("ShowAll1"), QStringLiteral("-"), QStringLiteral("actRevAll"),
                                  QStringLiteral("actConvertDate"), QStringLiteral("actTruncStr"), QStringLiteral("actCellCopy"), QStringLiteral("actRemComma"),
                                  QStringLiteral("actRemPositive"), QStringLiteral("actRemNegative"), QStringLiteral("-"), QStringLiteral("GridExport1")};
    EXPECT_EQ(names, expected);

    load(*w, QStringLiteral("amounts.csv"), {QStringLiteral("Code"), QStringLiteral("Rate")},
         {{QStringLiteral("I1"), QStringLiteral("1200")}, {QStringLiteral("I2"), QStringLiteral("-3")}, {QStringLiteral("BOXES"), QStringLiteral("4")}});
    // The search works on the current column, so a cell of Code is made current first.
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QStringLiteral("Code"))));
    // Takes the place of the input dialog. The small "i" must find I1 and I2, so case is ignored,
    // and BOXES does not contain the letter.
    w->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(QStringLiteral("i")); };
    w->FindText->setChecked(true);
    w->FindTextClick();
    EXPECT_EQ(w->cdsData.recordCount(), 2);
    // The same handler serves both directions: checked it asks for a text and filters, unchecked
    // it removes the filter.
    w->FindText->setChecked(false);
    w->FindTextClick();
    EXPECT_EQ(w->cdsData.recordCount(), 3);

    // A marking filter takes the search's place.
    w->cdsData.setCell(2, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    w->FindText->setChecked(true);
    w->FindTextClick();
    ASSERT_EQ(w->cdsData.recordCount(), 2);
    w->findChild<QAction *>(QStringLiteral("ShowUnCheckedOnly1"))->trigger();
    EXPECT_FALSE(w->FindText->isChecked());
    // The one row left is BOXES, which the search had hidden. If the two filters were combined, no
    // row would remain.
    EXPECT_EQ(w->cdsData.recordCount(), 1);
    w->findChild<QAction *>(QStringLiteral("ShowAll1"))->trigger();
    EXPECT_EQ(w->cdsData.recordCount(), 3);
}

} // namespace
