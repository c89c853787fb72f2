/*
 * Runs import windows of other shapes through the shared TfmImportWindow skeleton, to check that
 * the settings handed to its constructor steer menus, verification, posting and messages.
 * OtherShapeWindow::shape() builds those settings for both test windows, while the overrides
 * supply the data set name, the row check and the posting routine. The tests call the click
 * handlers directly and then read cdsData, the labels, boxes, host.log and the database.
 * host.automatic is switched on around a step or a show() to get unattended behaviour, and off
 * again afterwards.
 */
#include "WindowTestSupport.h"

#include "OptionStore.h"

#include "ImportGridView.h"
#include "SampleFiles.h"
#include "SingleTableKinds.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// A window of another shape than the single-table one, made of the same skeleton with other
// settings: it verifies ticked rows only, counts failed saves instead of stopping, keeps its
// template under another name and posts agents as new records only.
class OtherShapeWindow : public TfmImportWindow
{
public:
    // Static because the settings are needed before the object exists: both windows here call it
    // while initialising their base class. The verify step is the one setting a caller can vary.
    static ImportWindowSettings shape(bool verifyStep)
    {
        ImportWindowSettings settings;
        settings.minimumSize = QSize(815, 530);
        settings.controlColumns = {controlColumn(QStringLiteral("Checked"), FieldType::String, 1),
                                   controlColumn(QStringLiteral("Action"), FieldType::String, 2),
                                   controlColumn(QStringLiteral("Status"), FieldType::Memo)};
        settings.templateName = QStringLiteral("%1-cdsMaster.xml");
        settings.mustMap = {QStringLiteral("CODE")};
        settings.verifyScope = ImportWindowSettings::VerifyScope::CheckedRows;
        settings.okResetsAction = true;
        settings.failedSave = ImportWindowSettings::FailedSave::UncheckAndCount;
        settings.hasAutoReplace = false;
        settings.hasVerifyStep = verifyStep;
        settings.postAfterVerifyOnly = true;
        settings.postClearsRowFilter = true;
        settings.recordCounterOnScroll = true;
        settings.hasActionFilters = true;
        settings.gridTools = ImportWindowSettings::CopyCell | ImportWindowSettings::ExportXlsx;
        settings.verifyErrorLog = QStringLiteral("Verify - Error - %2");
        return settings;
    }

    OtherShapeWindow(ImportHost &host, bool verifyStep = true) : TfmImportWindow(host, shape(verifyStep), nullptr)
    {
        // The tests hold these windows as local variables, so Qt must not delete them on close.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Called from this constructor's body, where virtual calls already reach the overrides
        // below; during the base constructor they would still go to the base versions.
        FormCreate();
    }

protected:
    QString hostDataSetName() const override { return QStringLiteral("MainDataSet"); }
    bool IsExclude(const QString &fieldName) const override { return SingleTableKinds::IsExclude(lBizType, fieldName); }
    QVariant GetDefaultValue(const QString &) const override { return QString(); }
    // The text is trimmed first, so a description of blanks alone counts as missing. The message
    // added here is what the verification log line quotes.
    void verifyRow(RowCheck &check) override
    {
        if (mappedCell(QStringLiteral("Description")).trimmed().isEmpty())
            check.messages << QStringLiteral("No description");
    }
    void postRows() override
    {
        // The mapping is read once before the loop and captured by value, so the records of one
        // posting are written from the same list of columns.
        const QList<MappingRow> rows = mappingRows();
        PostRoutine routine;
        routine.dataSet = QStringLiteral("MainDataSet");
        routine.keyTarget = QStringLiteral("Code");
        // Opens a new record without looking for an existing one, so a code already in the table
        // makes the save fail; the first test relies on that.
        routine.begin = [this] { BizObject->New(); };
        routine.writeFields = [this, rows] {
            for (const MappingRow &row : rows)
                writeField(row, true);
        };
        runPostLoop(routine);
    }
};

// A window with a data grid tool of its own.
class OwnToolWindow : public TfmImportWindow
{
public:
    explicit OwnToolWindow(ImportHost &host) : TfmImportWindow(host, OtherShapeWindow::shape(true), nullptr)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        FormCreate();
    }

    int ownToolRuns = 0;

protected:
    QString hostDataSetName() const override { return QStringLiteral("MainDataSet"); }
    bool IsExclude(const QString &) const override { return false; }
    QVariant GetDefaultValue(const QString &) const override { return QString(); }
    // Posting plays no part in this window's test, so there is nothing to do.
    void postRows() override {}
    void addGridTools(QMenu *menu) override
    {
        // The inherited tools go in first, which puts the window's own entry after them, the order
        // the popup test compares.
        TfmImportWindow::addGridTools(menu);
        QAction *own = menu->addAction(QStringLiteral("Own Tool..."));
        own->setObjectName(QStringLiteral("actOwnTool"));
        connect(own, &QAction::triggered, this, [this] { ++ownToolRuns; });
    }
};

} // namespace

class SkeletonSettingsTest : public WindowTest
{
protected:
    // Successive calls overwrite the same shape.csv, so a test has one such file at a time. The
    // unattended test copies it by that name.
    QString file(const SampleFiles::Rows &rows)
    {
        const QString name = path(QStringLiteral("shape.csv"));
        SampleFiles::text(name, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        return name;
    }
};

TEST_F(SkeletonSettingsTest, AnotherShapeFollowsItsSettings)
{
    host.bizType = QStringLiteral("AGENT");
    OtherShapeWindow w(host);
    EXPECT_EQ(w.contentMinimumSize(), QSize(815, 530));
    EXPECT_FALSE(w.edAutoReplace->isVisible());
    QStringList captions;
    const QList<QAction *> actions = w.PopupMenu1->actions();
    for (QAction *action : actions)
        if (!action->isSeparator())
            captions << action->text();
    // The whole list is compared, so order matters as well as presence. The last two entries come
    // from the two flags in gridTools.
    EXPECT_EQ(captions, (QStringList {QStringLiteral("Mark Highlighted"), QStringLiteral("Clear Highlighted"), QStringLiteral("Mark All"),
                                      QStringLiteral("Clear All"), QStringLiteral("Show Checked Only"), QStringLiteral("Show UnChecked Only"),
                                      QStringLiteral("Show Import Only"), QStringLiteral("Show Replace Only"), QStringLiteral("Show All"),
                                      QStringLiteral("Copy Cell Value..."), QStringLiteral("Grid Export...")}));

    const QString existing = ImportTestCompany::uniqueCode(QStringLiteral("SH"));
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), existing}});
    const QString fresh = ImportTestCompany::uniqueCode(QStringLiteral("SH"));
    // Row 0 is new, row 1 has no description and row 2 carries the code saved just above. Posting
    // should therefore give one success and one failure, with row 1 left out once it is unticked.
    w.openFile(file({{fresh, QStringLiteral("New")}, {QStringLiteral("SKIPPED"), QString()}, {existing, QStringLiteral("Taken")}}));
    EXPECT_FALSE(w.cxBtnPost->isEnabled()); // only after a verification

    // ticked rows only; a row without messages gets Action "IM" again
    w.cdsData.setCell(0, w.cdsData.fieldIndex(QStringLiteral("Action")), QStringLiteral("RR"));
    w.cdsData.setCell(1, w.cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    host.automatic = true;
    w.cxBtnVerifyClick();
    host.automatic = false;
    EXPECT_TRUE(w.cxBtnPost->isEnabled());
    EXPECT_EQ(column(w, QStringLiteral("Action"), 0), QStringLiteral("IM"));
    EXPECT_EQ(column(w, QStringLiteral("Status"), 1), QString());
    EXPECT_TRUE(host.log.isEmpty()); // the unchecked row without a description was not examined
    EXPECT_TRUE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("AGENT-cdsMaster.xml"))));

    // a failed save unchecks its row and is counted; the filter chosen in the pop-up ends
    w.ShowCheckedOnly1Click();
    boxes.clear();
    w.cxBtnPostClick();
    // Row 0 lands and row 2 is refused because its code exists. With UncheckAndCount the refusal
    // ends in this summary instead of an exception.
    EXPECT_EQ(boxes, QStringList {QStringLiteral("1 record(s) posted, 1 failed. The Status column of each failed row says why.")});
    EXPECT_FALSE(w.cdsData.filtered());
    // With the filter gone the count takes in the unticked row 1 again.
    EXPECT_EQ(w.cdsData.recordCount(), 3);
    EXPECT_EQ(w.lbError->text(), QStringLiteral("Error Record(s) : 1"));
    EXPECT_FALSE(w.lbError->isHidden());
    EXPECT_EQ(column(w, QStringLiteral("Checked"), 2), QStringLiteral("F"));
    EXPECT_FALSE(column(w, QStringLiteral("Status"), 2).isEmpty());
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(fresh)), QStringLiteral("New"));

    // Moving the current record is enough to refresh lbCount, because recordCounterOnScroll is
    // set; the number shown counts from 1.
    w.cdsData.setRecNo(2);
    EXPECT_EQ(w.lbCount->text(), QStringLiteral("Record 2 of 3 "));
}

TEST_F(SkeletonSettingsTest, AWindowsOwnGridToolsJoinThePopup)
{
    host.bizType = QStringLiteral("AGENT");
    OwnToolWindow w(host);
    QStringList names;
    // A submenu is listed by its menu's object name, a plain entry by its action's own.
    for (QAction *action : w.PopupMenu1->actions())
        if (!action->isSeparator())
            names << (action->menu() ? action->menu()->objectName() : action->objectName());
    // Compares from ShowAll1 to the end, so the window's own tool must also be the last entry.
    EXPECT_EQ(names.mid(names.indexOf(QStringLiteral("ShowAll1"))),
              (QStringList {QStringLiteral("ShowAll1"), QStringLiteral("actCellCopy"), QStringLiteral("GridExport1"), QStringLiteral("actOwnTool")}));
    QAction *own = w.PopupMenu1->findChild<QAction *>(QStringLiteral("actOwnTool"));
    ASSERT_NE(own, nullptr);
    own->trigger();
    EXPECT_EQ(w.ownToolRuns, 1);
}

TEST_F(SkeletonSettingsTest, VerifyLogsWithTheWindowsOwnFormat)
{
    host.bizType = QStringLiteral("AGENT");
    OtherShapeWindow w(host);
    // One row with an empty description gives one message, which takes the place of "%2" in
    // verifyErrorLog.
    w.openFile(file({{QStringLiteral("X1"), QString()}}));
    host.automatic = true;
    w.cxBtnVerifyClick();
    host.automatic = false;
    EXPECT_EQ(host.log, QStringList {QStringLiteral("Verify - Error - No description")});
}

TEST_F(SkeletonSettingsTest, WithoutAVerifyStepTheUnattendedRunPostsAtOnce)
{
    host.bizType = QStringLiteral("AGENT");
    QDir(host.folder()).mkpath(QStringLiteral("pending"));
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), path(QStringLiteral("pending")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), host.folder(), QStringLiteral("Memo"));
    const QString code = ImportTestCompany::uniqueCode(QStringLiteral("NV"));
    {
        OtherShapeWindow first(host, false);
        EXPECT_EQ(first.cxBtnPost->text(), QStringLiteral("&3. Post To A/c"));
        EXPECT_TRUE(first.cxBtnVerify->isHidden());
        // The description is left empty on purpose: a verification would log an error for it, so
        // the absence of "Verify" lines below shows that none ran.
        first.openFile(file({{code, QString()}}));
        // Enabled straight after loading although postAfterVerifyOnly is set, since this window
        // has no verify step to wait for.
        EXPECT_TRUE(first.cxBtnPost->isEnabled());
        first.SaveSettingClick();
    }
    const QString pendingFile = QDir(path(QStringLiteral("pending"))).filePath(QStringLiteral("agent.csv"));
    QFile::copy(path(QStringLiteral("shape.csv")), pendingFile);
    host.automatic = true;
    host.log.clear();
    OtherShapeWindow w(host, false);
    // The unattended run has to happen inside show(): automatic is reset right after it and the
    // log is read without further event processing.
    w.show();
    host.automatic = false;
    EXPECT_TRUE(host.log.contains(QStringLiteral("Begin Posting... - ") + pendingFile));
    EXPECT_FALSE(std::any_of(host.log.begin(), host.log.end(), [](const QString &line) { return line.startsWith(QStringLiteral("Verify")); }));
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(code)).size(), 1);
}
