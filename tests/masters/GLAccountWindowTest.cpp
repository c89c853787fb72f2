#include "HostedWindowTest.h"
#include "MustMapMessage.h"

#include "Catalog.h"
#include "CompanyDatabase.h"
#include "DataPacket.h"
#include "GLAccountRules.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MemTable.h"
#include "MessageLayer.h"
#include "SampleFiles.h"
#include "TfmTableSingleGLAcc.h"
#include "TestPaths.h"
#include "TfrSpinEditFromTo.h"
#include "WindowFactory.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using Rows = SampleFiles::Rows;

namespace {

// Row literals in the tests follow this column order: code, description, parent code, type,
// special type. A row loaded with the default header needs a cell for each, so an absent parent or
// special type is written as an empty string.
const QStringList kHeader {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Parent"),
                           QStringLiteral("AccType"), QStringLiteral("SpecialAccType")};

// Each call is expected to give another code. Tests therefore keep the result in a variable when
// they need the account again, for example as the parent of a later row.
QString code()
{
    return ImportTestCompany::uniqueCode(QStringLiteral("GL"));
}

} // namespace

class GLAccountWindowTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the host gets its type and caption before a test
        // makes its window. The creation test expects this very caption as the window title.
        HostedWindowTest::SetUp();
        host.bizType = QStringLiteral("GL_ACC");
        host.caption = QStringLiteral("Maintain Account...");
    }

    std::unique_ptr<TfmTableSingleGLAcc> window() { return make<TfmTableSingleGLAcc>(); }

    // A window with the rows loaded from a fresh workbook of the five usual columns.
    std::unique_ptr<TfmTableSingleGLAcc> loaded(const Rows &rows, const QStringList &header = kHeader)
    {
        // The window is handed over as a factory, so the helper decides when it is made. A shorter
        // header leaves target fields without a source column, which is how the must-map test gets
        // its unmapped field.
        return loadedWith([this] { return window(); }, QStringLiteral("accounts"), header, rows);
    }

    QString cell(TfmImportWindow &w, const QString &field, int row) const
    {
        // Rows count from zero here, while setRecNo and the record range count from one: row 2 is
        // record 3.
        return w.cdsData.cellText(row, w.cdsData.fieldIndex(field));
    }

    // Walks the mapping list for the row of a target field and gives the source column mapped to
    // it.
    QString mapped(TfmImportWindow &w, const QString &target) const
    {
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            if (w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == target)
                return w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")));
        }
        // The marker keeps a target that is absent from the list apart from one that is present
        // with nothing mapped to it.
        return QStringLiteral("<no row>");
    }

    // Gives the key as text, or an empty string when no account has the code, which is how tests
    // prove that a row was not posted. The code goes into the statement as it is, so a caller
    // whose code holds a quote must double it first: Q'1 is passed as Q''1.
    QString dockey(const QString &accountCode)
    {
        return host.sqlValue(QStringLiteral("SELECT DOCKEY FROM GL_ACC WHERE CODE = '%1'").arg(accountCode));
    }
    // PARENT holds the DOCKEY of the parent, not its code, so results are compared with dockey()
    // or root(). An account at the top has -1. A quote in the code must be doubled here too.
    QString parentOf(const QString &accountCode)
    {
        return host.sqlValue(QStringLiteral("SELECT PARENT FROM GL_ACC WHERE CODE = '%1'").arg(accountCode));
    }
    // The root of a type is an ordinary account whose code is the type between underscores: "CA"
    // is looked up as "_CA_".
    QString root(const QString &accType) { return dockey(QLatin1Char('_') + accType + QLatin1Char('_')); }
    // Commits before returning, so the change is there for what follows. The delete script needs
    // this above all: it runs in another process with its own connection, which sees only
    // committed rows.
    void exec(const QString &statement)
    {
        CompanyDatabase &db = host.server().database();
        CompanyDatabase::Scope scope(db);
        db.run(statement);
        scope.commit();
    }
};

TEST_F(GLAccountWindowTest, CreationBuildsTheMappingListWithoutDefaultsAndTheWindowsControls)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Account..."));
    // The size is the minimum of the window's content, checked before any file is opened; the
    // whole test looks at a window without data.
    EXPECT_EQ(w->contentMinimumSize(), QSize(800, 480));
    QStringList targets;
    for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
        targets << w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField")));
        // A null QString equals an empty one in Qt, so this accepts a default that is either unset
        // or empty. The field name is added to the failure text because the loop covers all
        // targets.
        EXPECT_EQ(w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue"))), QString()) << targets.last().toStdString();
    }
    // Neither field is offered as a target, so no source column can be mapped to it.
    EXPECT_FALSE(targets.contains(QStringLiteral("DOCKEY")));
    EXPECT_FALSE(targets.contains(QStringLiteral("CHANGED")));
    for (const char *name : {"PARENT", "CODE", "DESCRIPTION", "ACCTYPE", "SPECIALACCTYPE"})
        EXPECT_TRUE(targets.contains(QLatin1String(name))) << name;
    // The mapping changes only by automatic mapping and drag and drop.
    EXPECT_TRUE(w->cxGridTarget->isColumnHidden(w->cdsTarget.fieldIndex(QStringLiteral("Seq"))));
    EXPECT_TRUE(w->cxGridTarget->isColumnHidden(w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue"))));

    EXPECT_TRUE(w->btnGetFile->isEnabled());
    EXPECT_TRUE(w->lbPatch->isEnabled());
    EXPECT_EQ(w->lbPatch->text(), QStringLiteral("Generate Delete GL Acc Patch"));
    // The casts give the list a single element type, which the loop needs to deduce it from
    // controls of different classes. All four stay off until a file is open, since there is
    // nothing yet to fetch, verify or post.
    for (QWidget *off : {static_cast<QWidget *>(w->cxCBTable), static_cast<QWidget *>(w->cxBtnGetData),
                         static_cast<QWidget *>(w->cxBtnVerify), static_cast<QWidget *>(w->cxBtnPost)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_FALSE(w->edAutoReplace->isVisible());

    QStringList items;
    // Separators are actions too, so they are left out before the captions are compared in order.
    for (QAction *action : w->PopupMenu1->actions()) {
        if (!action->isSeparator())
            items << action->text();
    }
    EXPECT_EQ(items, (QStringList {QStringLiteral("Show Checked Only"), QStringLiteral("Show UnChecked Only"), QStringLiteral("Show All")}));
}

// The GL menu's first item opens the window; no entry of the auto post list ever does.
TEST_F(GLAccountWindowTest, TheGLMenuOpensTheWindowAndNoUnattendedRunDoes)
{
    const WindowMenuItem *account = nullptr;
    QStringList glItems;
    for (const WindowMenuItem &item : WindowMenuItems::all()) {
        // Items of this menu are gathered in menu order with separators kept as "-", so a
        // separator placed first would also fail the check on the first item.
        if (item.menu == QLatin1String("dxbsi_GL"))
            glItems << (item.isSeparator() ? QStringLiteral("-") : item.name);
        if (item.name == QLatin1String("dxbb_GLAcc"))
            account = &item;
    }
    // Ends the test here when the entry is missing, because the lines below read through the
    // pointer.
    ASSERT_NE(account, nullptr);
    // value(0) gives an empty string for an empty list, so a menu without items fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(glItems.value(0), QStringLiteral("dxbb_GLAcc"));
    EXPECT_EQ(account->menuCaption, QStringLiteral("&1. Maintain Account..."));
    EXPECT_EQ(account->windowCaption, QStringLiteral("Maintain Account..."));
    EXPECT_EQ(account->bizType, QStringLiteral("GL_ACC"));
    EXPECT_EQ(account->window, WindowMenuItem::Window::TableSingleGLAcc);
    std::unique_ptr<QWidget> made(WindowFactory::create(account->window, host));
    EXPECT_NE(qobject_cast<TfmTableSingleGLAcc *>(made.get()), nullptr);
    // A type with no window gives an empty optional, which differs from the filled one on the
    // right. The loop tries every value from -1 to 63, so it covers a negative type and numbers
    // beside those in use.
    for (int ftype = -1; ftype < 64; ++ftype)
        EXPECT_NE(WindowFactory::forAutoPostType(ftype), std::optional(WindowMenuItem::Window::TableSingleGLAcc)) << ftype;
}

TEST_F(GLAccountWindowTest, LoadingAddsCheckedAndStatusAndSetsToToTheRowCount)
{
    auto w = loaded({{code(), QStringLiteral("One"), QString(), QStringLiteral("CA"), QString()},
                     {code(), QStringLiteral("Two"), QString(), QStringLiteral("CL"), QString()},
                     {code(), QStringLiteral("Three"), QString(), QStringLiteral("EP"), QString()}});
    ASSERT_TRUE(w->cdsData.active());
    // fieldIndex gives -1 for a field that does not exist: this window adds Checked and Status to
    // the data but no Action column.
    EXPECT_EQ(w->cdsData.fieldIndex(QStringLiteral("Action")), -1);
    EXPECT_EQ(cell(*w, QStringLiteral("Checked"), 2), QStringLiteral("T"));
    // Three rows were loaded, so the To value becomes 3 and the range covers the whole file from
    // the start.
    EXPECT_EQ(w->frSEFT->toValue(), 3);
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 3"));
    EXPECT_TRUE(w->cxBtnVerify->isEnabled());
    // Loading enables verification only; posting has to wait until the rows have passed it.
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_FALSE(mapped(*w, QStringLiteral("ACCTYPE")).isEmpty());
    // The loaded rows are read as they are; only the navigator's delete takes a row out.
    EXPECT_FALSE(w->DBTV->model()->flags(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QStringLiteral("Checked")))) & Qt::ItemIsEditable);
    // Moving to a record changes the label from the total to the position. Records count from one,
    // so 2 is the second row.
    w->cdsData.setRecNo(2);
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record 2 of 3 "));
}

// The record range limits what an Access table loads once "Split Record" is ticked.
TEST_F(GLAccountWindowTest, TheRecordRangeLimitsAnAccessTableWithSplitRecord)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window();
    // Opening an Access file only offers its tables. A table must be chosen and fetched before
    // there are rows, unlike a workbook, which the other tests load in one step.
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    const int categories = w->cxCBTable->findText(QStringLiteral("Categories"));
    ASSERT_GE(categories, 0);
    w->cxCBTable->setCurrentIndex(categories);
    w->cxBtnGetDataClick();
    // The range used below ends at record 4, so the table must hold more than that for the limit
    // to leave something out.
    ASSERT_GT(w->cdsData.recordCount(), 4);
    // Row 1 is record 2 of the full table. It is remembered here because it should be the first
    // row once the range starts at 2.
    const QString second = cell(*w, QStringLiteral("CategoryName"), 1);
    EXPECT_EQ(w->cdsData.fieldIndex(QStringLiteral("Action")), -1);

    w->frSEFT->SplitRecord->setChecked(true);
    w->frSEFT->setFromValue(2);
    w->frSEFT->setToValue(4);
    w->cxBtnGetDataClick();
    // Records 2 to 4 make three rows, both ends included.
    EXPECT_EQ(w->cdsData.recordCount(), 3);
    EXPECT_EQ(cell(*w, QStringLiteral("CategoryName"), 0), second);
    EXPECT_EQ(cell(*w, QStringLiteral("Checked"), 2), QStringLiteral("T"));
    // After the limited load the To value follows the new row count: it was set to 4 and is now 3.
    EXPECT_EQ(w->frSEFT->toValue(), 3);
}

TEST_F(GLAccountWindowTest, VerificationChecksBothTypeCodesAgainstTheirLists)
{
    struct Case
    {
        const char *name, *accType, *special, *status;
    };
    // An empty special type passes but an empty type does not. When both are wrong the status
    // holds both messages, the type's first, parted by a line break.
    const Case cases[] = {
        {"listed codes", "CA", "BA", "Ok"},
        {"other letters", "ca", "dp", "Ok"},
        {"empty special type", "TX", "", "Ok"},
        {"empty type", "", "", "Invalid AccType Code - "},
        {"unknown special type", "SA", "ZZ", "Invalid SpecialAccType Code - ZZ"},
        {"both wrong", "XX", "YY", "Invalid AccType Code - XX\nInvalid SpecialAccType Code - YY"},
    };
    Rows rows;
    // The case name serves as the description, and rows keep the order of the cases, so one index
    // finds both below.
    for (const Case &c : cases)
        rows << QStringList {code(), QLatin1String(c.name), QString(), QLatin1String(c.accType), QLatin1String(c.special)};
    auto w = loaded(rows);
    w->cxBtnVerifyClick();
    for (int row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(cases[row].name);
        EXPECT_EQ(cell(*w, QStringLiteral("Status"), row), QLatin1String(cases[row].status));
        // Loading checked every row; verification leaves T on the rows that passed and puts F on
        // the others.
        EXPECT_EQ(cell(*w, QStringLiteral("Checked"), row), QLatin1String(cases[row].status) == QLatin1String("Ok") ? QStringLiteral("T") : QStringLiteral("F"));
    }
    // Three of the six rows failed, and one would be enough to keep posting off.
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    // The template is saved by every verification that passed the must-map check.
    EXPECT_TRUE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("GL_ACC.xml"))));
}

// The readers trim cells; a code typed with blanks around it reaches the checks only from other
// sources, and fails there as it stands.
TEST(GLAccountRulesTest, TypeCodesCompareWithoutRegardToCaseButAsTheyStand)
{
    struct Case
    {
        const char *name;
        bool accMapped;
        const char *accType;
        bool specialMapped;
        const char *special;
        QStringList messages;
    };
    // Messages repeat the cell exactly, blanks included. " CA" therefore shows two blanks after
    // the dash: one from the message and one from the cell.
    const Case cases[] = {
        {"listed", true, "TX", true, "OS", {}},
        {"other letters", true, "tx", true, "os", {}},
        {"leading blank", true, " CA", true, "", {QStringLiteral("Invalid AccType Code -  CA")}},
        {"trailing blank in special type", true, "CA", true, "BA ", {QStringLiteral("Invalid SpecialAccType Code - BA ")}},
        {"blank special type", true, "CA", true, " ", {QStringLiteral("Invalid SpecialAccType Code -  ")}},
        {"unmapped columns are not checked", false, "??", false, "??", {}},
        {"empty type", true, "", false, "", {QStringLiteral("Invalid AccType Code - ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GLAccountRules::typeMessages(c.accMapped, QLatin1String(c.accType), c.specialMapped, QLatin1String(c.special)), c.messages);
    }
    // A cell of 5000 characters must not be repeated in full: the message stays under 300. Only
    // the type is mapped, so exactly one message is expected.
    const QString longCell(5000, QLatin1Char('X'));
    const QStringList messages = GLAccountRules::typeMessages(true, longCell, false, QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_LT(messages.first().size(), 300);
}

TEST_F(GLAccountWindowTest, OneFaultyRowAnywhereKeepsPostingDisabledUntilAPassingVerification)
{
    auto w = loaded({{code(), QStringLiteral("A"), QString(), QStringLiteral("CA"), QString()},
                     {code(), QStringLiteral("B"), QString(), QStringLiteral("CA"), QString()},
                     {code(), QStringLiteral("C"), QString(), QStringLiteral("CA"), QString()},
                     {code(), QStringLiteral("D"), QString(), QStringLiteral("QQ"), QString()}});
    // The faulty row lies outside the record range: verification walks every row all the same.
    w->frSEFT->setLimited(true);
    // Records 1 and 2 are both good and the faulty one is record 4. If verification kept to the
    // range it would pass and enable posting.
    w->frSEFT->setFromValue(1);
    w->frSEFT->setToValue(2);
    w->cxBtnVerifyClick();
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 3), QStringLiteral("Invalid AccType Code - QQ"));

    // A second window with one good row shows the passing side: its verification enables posting.
    auto good = loaded({{code(), QStringLiteral("A"), QString(), QStringLiteral("CA"), QString()}});
    good->cxBtnVerifyClick();
    EXPECT_TRUE(good->cxBtnPost->isEnabled());
    // Rows of another file were never verified: they wait for a verification of their own.
    const QString other = QDir(host.folder()).filePath(QStringLiteral("other.xlsx"));
    SampleFiles::workbook(other, kHeader, {{code(), QStringLiteral("B"), QString(), QStringLiteral("??"), QString()}});
    good->openFile(other);
    EXPECT_FALSE(good->cxBtnPost->isEnabled());
}

TEST_F(GLAccountWindowTest, AnUnmappedMustMapFieldStopsVerificationUnchanged)
{
    // The header lacks both Parent and SpecialAccType, and each row has three cells to match it.
    auto w = loaded({{code(), QStringLiteral("A"), QStringLiteral("CA")}},
                    {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("AccType")});
    w->cxBtnVerifyClick();
    // One box appears and it names SPECIALACCTYPE, although Parent is unmapped as well.
    EXPECT_EQ(boxes, QStringList {MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("SPECIALACCTYPE"))});
    // The check comes before the walk over the rows, so no status has been written and posting
    // stays off.
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QString());
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_FALSE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("GL_ACC.xml"))));
}

// Accounts of every type, with parents at several depths: a parent named in the file or already
// in Kestrix is found by its code; a parent that is not there (yet) gives way to the type's root.
TEST_F(GLAccountWindowTest, PostedAccountsHangUnderTheirParentsOrTheRootOfTheirType)
{
    // This account is saved through the business object before the window loads anything, so it
    // stands for a parent already in the database and not named as an account in the file.
    const QString existing = code();
    {
        auto biz = host.server().BizObjects().Find(QStringLiteral("GL_ACC"));
        biz->New();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Code")).SetAsString(existing);
        main.FindField(QStringLiteral("Description")).SetAsString(QStringLiteral("Existing"));
        main.FindField(QStringLiteral("AccType")).SetAsString(QStringLiteral("FA"));
        // The field takes the parent's key as a number, while root() gives text, hence the
        // conversion.
        main.FindField(QStringLiteral("Parent")).SetValue(root(QStringLiteral("FA")).toLongLong());
        biz->Save();
        biz->Close();
    }
    Rows rows;
    QStringList byType;
    // Adds one account without a parent for each known type. byType keeps the order of accTypes(),
    // so index i below gives both the code and its expected root.
    for (const QString &type : GLAccountRules::accTypes()) {
        byType << code();
        rows << QStringList {byType.last(), type + QStringLiteral(" account"), QString(), type, QString()};
    }
    // The quoted code holds an apostrophe, to check that posting stores such a code whole.
    const QString top = code(), middle = code(), leaf = code(), orphan = code(), lateParent = code(), underExisting = code(),
                  unknownParent = code(), quoted = QStringLiteral("Q'") + code(), lowerType = code();
    // Row order matters, because a parent is looked up when its child is posted. Top, middle and
    // leaf stand in that order and chain up; the orphan stands before its parent, finds nothing
    // yet and goes under the root of EP.
    rows << QStringList {top, QStringLiteral("Top"), QString(), QStringLiteral("CA"), QStringLiteral("BA")}
         << QStringList {middle, QStringLiteral("Middle"), top, QStringLiteral("CA"), QStringLiteral("BA")}
         << QStringList {leaf, QStringLiteral("Leaf"), middle, QStringLiteral("CA"), QStringLiteral("ba")}
         << QStringList {orphan, QStringLiteral("Child before parent"), lateParent, QStringLiteral("EP"), QString()}
         << QStringList {lateParent, QStringLiteral("Late parent"), QString(), QStringLiteral("EP"), QString()}
         << QStringList {underExisting, QStringLiteral("Under existing"), existing, QStringLiteral("FA"), QStringLiteral("AD")}
         << QStringList {unknownParent, QStringLiteral("Unknown parent"), QStringLiteral("x' OR '1'='1"), QStringLiteral("SL"), QString()}
         << QStringList {quoted, QStringLiteral("Quoted code"), QString(), QStringLiteral("CL"), QString()}
         << QStringList {lowerType, QStringLiteral("Type in other letters"), QString(), QStringLiteral("oa"), QString()};
    auto w = loaded(rows);
    w->cxBtnVerifyClick();
    ASSERT_TRUE(w->cxBtnPost->isEnabled());
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});

    for (int i = 0; i < byType.size(); ++i) {
        const QString type = GLAccountRules::accTypes().at(i);
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(parentOf(byType.at(i)), root(type));
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT ACCTYPE FROM GL_ACC WHERE CODE = '%1'").arg(byType.at(i))), type);
        // An empty special type is stored as a single blank, not as an empty string or null.
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT SPECIALACCTYPE FROM GL_ACC WHERE CODE = '%1'").arg(byType.at(i))), QStringLiteral(" "));
        EXPECT_NE(dockey(byType.at(i)), QStringLiteral("-1"));
    }
    struct Expected
    {
        QString account, parent, special;
    };
    // The leaf was given "ba" and is stored as "BA". The cell holding an SQL condition is treated
    // as a code that does not exist, so its account goes under the root of SL.
    const Expected expected[] = {
        {top, root(QStringLiteral("CA")), QStringLiteral("BA")},
        {middle, dockey(top), QStringLiteral("BA")},
        {leaf, dockey(middle), QStringLiteral("BA")},
        {orphan, root(QStringLiteral("EP")), QStringLiteral(" ")},
        {lateParent, root(QStringLiteral("EP")), QStringLiteral(" ")},
        {underExisting, dockey(existing), QStringLiteral("AD")},
        {unknownParent, root(QStringLiteral("SL")), QStringLiteral(" ")},
        {quoted, root(QStringLiteral("CL")), QStringLiteral(" ")},
        {lowerType, root(QStringLiteral("OA")), QStringLiteral(" ")}, // verification took "oa" as OA
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.account.toStdString());
        QString literal = e.account;
        // Only the quoted code is changed by this: inside an SQL literal an apostrophe is written
        // twice.
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        EXPECT_EQ(parentOf(literal), e.parent);
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT SPECIALACCTYPE FROM GL_ACC WHERE CODE = '%1'").arg(literal)), e.special);
    }
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM GL_ACC WHERE CODE = '%1'").arg(middle)), QStringLiteral("Middle"));
}

TEST_F(GLAccountWindowTest, TheParentKeyIsTheDockeyOfTheCodeAsTheCellHoldsIt)
{
    const QString quoted = QStringLiteral("P'") + code();
    {
        auto biz = host.server().BizObjects().Find(QStringLiteral("GL_ACC"));
        biz->New();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Code")).SetAsString(quoted);
        main.FindField(QStringLiteral("Description")).SetAsString(QStringLiteral("Quoted"));
        main.FindField(QStringLiteral("AccType")).SetAsString(QStringLiteral("CA"));
        // The parent is the top here, since the test needs only the account's own key.
        main.FindField(QStringLiteral("Parent")).SetValue(-1);
        biz->Save();
        biz->Close();
    }
    // The doubled form is for the test's own query; GetParentKey below receives the code with its
    // single quote.
    QString literal = quoted;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    struct Case
    {
        const char *name;
        QString code;
        QString key;
    };
    // A code that is not found gives -1, the same value that marks an account at the top. This
    // holds for a condition written as text and for 9000 characters too, neither of which may
    // raise an error.
    const Case cases[] = {
        {"a code with a quote", quoted, dockey(literal)},
        {"a root", QStringLiteral("_CA_"), root(QStringLiteral("CA"))},
        {"no such code", QStringLiteral("NOSUCH"), QStringLiteral("-1")},
        {"a condition in the cell", QStringLiteral("x' OR '1'='1"), QStringLiteral("-1")},
        {"longer than any code Kestrix holds", QString(9000, QLatin1Char('X')), QStringLiteral("-1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QString::number(GLAccountRules::GetParentKey(host.server(), c.code)), c.key);
    }
}

TEST_F(GLAccountWindowTest, AParentNotInKestrixAndNoRootOfItsTypeLeavesTheAccountAtTheTop)
{
    const QString account = code();
    auto w = loaded({{account, QStringLiteral("No root"), QStringLiteral("NOSUCH"), QStringLiteral("TX"), QString()}});
    w->cxBtnVerifyClick();
    // The root is renamed after verification and before posting, so the lookup for TX finds
    // neither the named parent nor the root. Renaming keeps the row and its key, so it can be
    // undone.
    exec(QStringLiteral("UPDATE GL_ACC SET CODE = '_TX_OLD' WHERE CODE = '_TX_'"));
    w->cxBtnPostClick();
    // Puts the root back straight after posting, before the result is checked.
    exec(QStringLiteral("UPDATE GL_ACC SET CODE = '_TX_' WHERE CODE = '_TX_OLD'"));
    EXPECT_EQ(parentOf(account), QStringLiteral("-1"));
}

// Kestrix refuses an account: the posting ends at that row with its message, the accounts before
// it stay, the rows after it are not posted and the success box does not follow.
TEST_F(GLAccountWindowTest, ARefusedAccountEndsThePostingAtItsRow)
{
    // The second row repeats the first one's code. Verification does not compare codes between
    // rows, so posting is enabled and the database is what refuses the duplicate.
    const QString first = code(), after = code();
    auto w = loaded({{first, QStringLiteral("First"), QString(), QStringLiteral("CA"), QString()},
                     {first, QStringLiteral("Duplicate"), QString(), QStringLiteral("CA"), QString()},
                     {after, QStringLiteral("After"), QString(), QStringLiteral("CA"), QString()}});
    w->cxBtnVerifyClick();
    ASSERT_TRUE(w->cxBtnPost->isEnabled());
    // runAction gives false when the action ends in an error, which is how the refusal shows up
    // here.
    EXPECT_FALSE(MessageLayer::runAction(w.get(), [&] { w->cxBtnPostClick(); }));
    // The description is still "First", so the refused duplicate did not overwrite the account
    // posted before it.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM GL_ACC WHERE CODE = '%1'").arg(first)), QStringLiteral("First"));
    EXPECT_EQ(dockey(after), QString());
    EXPECT_TRUE(cell(*w, QStringLiteral("Status"), 1).contains(QStringLiteral("already exists"))) << cell(*w, QStringLiteral("Status"), 1).toStdString();
    EXPECT_FALSE(boxes.contains(QStringLiteral("Record(s) successfully posted to database")));
    // The failed posting leaves the button enabled.
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
}

TEST_F(GLAccountWindowTest, TheRecordRangeAtPostingChoosesTheRows)
{
    Rows rows;
    QStringList codes;
    for (int i = 0; i < 6; ++i) {
        codes << code();
        rows << QStringList {codes.last(), QStringLiteral("Row %1").arg(i + 1), QString(), QStringLiteral("RV"), QString()};
    }
    auto w = loaded(rows);
    w->cxBtnVerifyClick();
    w->frSEFT->setLimited(true);
    // From 5 to 3 is an empty range: posting answers with one box and writes nothing.
    w->frSEFT->setFromValue(5);
    w->frSEFT->setToValue(3);
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("The From Record is less then To Record.")});
    for (const QString &c : codes)
        EXPECT_EQ(dockey(c), QString());

    // The next check compares the whole list, so the box of the refused range has to go first.
    boxes.clear();
    w->frSEFT->setFromValue(3);
    w->frSEFT->setToValue(5);
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    // The index counts from zero, so records 3 to 5 are indexes 2 to 4. Indexes 0, 1 and 5 must
    // have no key.
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(dockey(codes.at(i)).isEmpty(), i < 2 || i > 4) << i;
    // Posting does not save the template; verification did.
    QFile::remove(QDir(host.sOthersPath()).filePath(QStringLiteral("GL_ACC.xml")));
    w->frSEFT->setLimited(false);
    EXPECT_FALSE(MessageLayer::runAction(w.get(), [&] { w->cxBtnPostClick(); })); // row 3 is in Kestrix now
    EXPECT_FALSE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("GL_ACC.xml"))));
    // With the limit off, To has gone from 5 back to the row count of 6.
    EXPECT_EQ(w->frSEFT->toValue(), 6);
}

TEST_F(GLAccountWindowTest, ThePatchCommandCopiesTheDeleteScript)
{
    auto w = window();
    const QString target = QDir(host.folder()).filePath(QStringLiteral("Patch-DelGLAcc.sql2"));
    // The prompt is replaced so that no dialog opens. An empty path stands for a cancelled dialog,
    // after which nothing may be written.
    w->patchFilePrompt = [] { return QString(); };
    w->lbPatchClick();
    EXPECT_FALSE(QFile::exists(target));

    // The link reads as one: underlined while the mouse is over it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers the event before it returns, so the font can be checked on the next line.
    QCoreApplication::sendEvent(w->lbPatch, &enter);
    EXPECT_TRUE(w->lbPatch->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->lbPatch, &leave);
    EXPECT_FALSE(w->lbPatch->font().underline());
    EXPECT_EQ(w->lbPatch->cursor().shape(), Qt::PointingHandCursor);

    // With no file loaded the copy is written all the same; a click on the link writes it.
    w->patchFilePrompt = [&] { return target; };
    QTest::mouseClick(w->lbPatch, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(target));
    // Both files are read back as tables and compared by their Data field, so the test looks at
    // the script they carry and not at the bytes of the files.
    MemTable shipped, copy;
    DataPacket::loadFromFile(shipped, w->patchSource);
    DataPacket::loadFromFile(copy, target);
    shipped.first();
    copy.first();
    EXPECT_FALSE(copy.asString(QStringLiteral("Data")).isEmpty());
    EXPECT_EQ(copy.asString(QStringLiteral("Data")), shipped.asString(QStringLiteral("Data")));

    // A missing script fails after the dialog with the reader's error and writes nothing.
    const QString second = QDir(host.folder()).filePath(QStringLiteral("second.sql2"));
    // Only the source is made to fail; the target path is valid, so an empty file left behind
    // would be noticed below.
    w->patchSource = QDir(host.folder()).filePath(QStringLiteral("Common/none.sql2"));
    w->patchFilePrompt = [&] { return second; };
    EXPECT_FALSE(MessageLayer::runAction(w.get(), [&] { w->lbPatchClick(); }));
    // The earlier steps of this test raised no box, so the single one belongs to the missing
    // script.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(QFile::exists(second));
}

// Adds helpers for the delete script to the account fixture, so its tests can post accounts
// through the window and then run the script on the same database.
class GLAccountDeleteScriptTest : public GLAccountWindowTest
{
protected:
    // The script the shipped patch file holds: its Data, hexadecimal digits of the UTF-8 text.
    static QString shippedScript()
    {
        MemTable packet;
        DataPacket::loadFromFile(packet, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Common/Patch-DelGLAcc.sql2")));
        packet.first();
        // Undoes two layers: the hexadecimal digits become bytes, and the bytes are read as UTF-8.
        // The digits 4142, for example, give "AB".
        return QString::fromUtf8(QByteArray::fromHex(packet.asString(QStringLiteral("Data")).toLatin1()));
    }

    // Runs a script through Firebird's own script runner, as a patch is run on a company.
    void runScript(const QString &script)
    {
        const DatabaseLocation &location = host.server().database().location();
        QProcess isql;
        // KX_ISQL names the runner where it is installed under another name. With -bail it stops
        // at the first error, so a failed statement is not hidden by later ones; -q leaves out the
        // greeting.
        isql.start(qEnvironmentVariable("KX_ISQL", QStringLiteral("isql-fb")), {QStringLiteral("-q"), QStringLiteral("-bail")});
        ASSERT_TRUE(isql.waitForStarted());
        isql.write(QStringLiteral("CONNECT '%1' USER '%2';\n").arg(location.path, location.user).toUtf8());
        isql.write(script.toUtf8());
        // Ends the runner's input. Without it the program would go on waiting for statements until
        // the two minutes below run out.
        isql.closeWriteChannel();
        ASSERT_TRUE(isql.waitForFinished(120000));
        // The text after << is read only when the check fails. On success the error output is
        // still there for the next line, which requires it to be empty.
        EXPECT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        EXPECT_EQ(isql.readAllStandardError().trimmed(), QByteArray());
    }

    // The window lives only inside this helper, so it is gone before the script runs. A failed
    // ASSERT leaves the helper but not the calling test.
    void post(const Rows &rows)
    {
        auto w = loaded(rows);
        w->cxBtnVerifyClick();
        ASSERT_TRUE(w->cxBtnPost->isEnabled());
        w->cxBtnPostClick();
    }
};

// Every column that the stand-in's catalog says names an account keeps that account from the script.
TEST_F(GLAccountDeleteScriptTest, TheScriptKnowsEveryColumnThatNamesAnAccount)
{
    const QString script = shippedScript();
    ASSERT_FALSE(script.isEmpty());
    // Firebird pads these system names with blanks, hence TRIM. System relations are left out by
    // their flag, where null counts as zero.
    const QStringList columns = host.sql(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    int naming = 0;
    for (const QString &column : columns) {
        const QString table = column.section(QLatin1Char('.'), 0, 0), field = column.section(QLatin1Char('.'), 1, 1);
        const ReferenceDef *reference = Catalog::builtIn().reference(table, field);
        // Passes over columns that refer to nothing or to another table, and those of GL_ACC
        // itself, which are not a use of the account from outside.
        if (!reference || reference->table != QLatin1String("GL_ACC") || table == QLatin1String("GL_ACC"))
            continue;
        ++naming;
        // The text must match exactly, including the aliases R and A: column SALES of ST_GROUP
        // would need "FROM ST_GROUP R WHERE R.SALES = A.CODE". Rewording the script means changing
        // this pattern too.
        EXPECT_TRUE(script.contains(QStringLiteral("FROM %1 R WHERE R.%2 = A.CODE").arg(table, field))) << column.toStdString();
    }
    // Without this the test would pass when the loop skipped every column. At least 21 must have
    // been compared.
    EXPECT_GT(naming, 20);
}

TEST_F(GLAccountDeleteScriptTest, TheScriptDeletesTheAccountsNothingUsesAtEveryDepth)
{
    // Top, middle and its two leaves form an unused tree three levels deep. A single pass over
    // accounts without children would remove only the leaves, so the script has to go on upwards.
    // The usedParent account is named by no other table and must stay because its child does.
    const QString top = code(), middle = code(), leaf = code(), second = code(), usedParent = code(), usedByCustomer = code(),
                  usedByMethod = code(), usedByGroup = code(), usedByJournal = code();
    // Parents come before their children, since posting finds a parent only once it is there.
    post({{top, QStringLiteral("Top"), QString(), QStringLiteral("CA"), QString()},
          {middle, QStringLiteral("Middle"), top, QStringLiteral("CA"), QString()},
          {leaf, QStringLiteral("Leaf"), middle, QStringLiteral("CA"), QString()},
          {second, QStringLiteral("Second leaf"), middle, QStringLiteral("CA"), QString()},
          {usedParent, QStringLiteral("Parent of a used one"), QString(), QStringLiteral("CL"), QString()},
          {usedByCustomer, QStringLiteral("Debtors"), usedParent, QStringLiteral("CL"), QStringLiteral("DC")},
          {usedByMethod, QStringLiteral("Bank"), QString(), QStringLiteral("CA"), QStringLiteral("BA")},
          {usedByGroup, QStringLiteral("Sales"), QString(), QStringLiteral("SA"), QString()},
          {usedByJournal, QStringLiteral("Journal line"), QString(), QStringLiteral("EP"), QString()}});
    // These four inserts each use an account in a different way: as a customer's control account,
    // as the code of a payment method, as a group's sales account and in a journal line. arg with
    // two values fills both places at once.
    exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME, CONTROLACCOUNT) VALUES ('%1', 'Customer', '%2')").arg(code(), usedByCustomer));
    exec(QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('%1', 'BANK', 'Bank')").arg(usedByMethod));
    exec(QStringLiteral("INSERT INTO ST_GROUP (CODE, DESCRIPTION, SALES) VALUES ('%1', 'Group', '%2')").arg(code(), usedByGroup));
    // The key is drawn from the database's generator, so it does not clash with keys already given
    // out.
    exec(QStringLiteral("INSERT INTO GL_JEDTL (DTLKEY, CODE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), '%1')").arg(usedByJournal));
    // The accounts at the top are listed before the script runs. They count as unused too, so the
    // same list afterwards shows that the script spares them.
    const QStringList roots = host.sql(QStringLiteral("SELECT CODE FROM GL_ACC WHERE PARENT = -1 ORDER BY CODE"));
    ASSERT_GE(roots.size(), GLAccountRules::accTypes().size());

    runScript(shippedScript());

    for (const QString &gone : {top, middle, leaf, second})
        EXPECT_EQ(dockey(gone), QString()) << gone.toStdString();
    for (const QString &kept : {usedParent, usedByCustomer, usedByMethod, usedByGroup, usedByJournal})
        EXPECT_NE(dockey(kept), QString()) << kept.toStdString();
    // Being kept is not enough: the child must still hang under the same parent.
    EXPECT_EQ(parentOf(usedByCustomer), dockey(usedParent));
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM GL_ACC WHERE PARENT = -1 ORDER BY CODE")), roots);
    // No account is left under a parent that is gone.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM GL_ACC A WHERE A.PARENT <> -1 AND NOT EXISTS "
                                           "(SELECT 1 FROM GL_ACC P WHERE P.DOCKEY = A.PARENT)")),
              QStringLiteral("0"));
}
