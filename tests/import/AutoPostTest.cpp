/*
 * Tests the unattended import: a window opened in automatic mode picks up the pending files of its
 * kind, loads the saved template, verifies, posts and moves finished files to the done folder. A
 * test first saves a template through an ordinary window where one is needed, then writes pending
 * files, and shows an automatic window. The whole run happens inside show(), so the flag, the log
 * and any signal connection must be ready before it, and the results can be read straight after.
 * Outcomes are judged by the log, the database and where the files lie.
 */
#include "WindowTestSupport.h"

#include "DataPacket.h"
#include "ImportGridView.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TestPaths.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>

#include <iostream>

namespace {

// Posted records stay in the company's tables, so each row gets a new code; a repeated one would
// be refused as a duplicate.
QString code()
{
    return ImportTestCompany::uniqueCode(QStringLiteral("AU"));
}

} // namespace

class AutoPostTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Comes after the base class's SetUp, and is repeated for each test because gtest creates
        // a new fixture every time.
        usePendingFolders();
    }

    // The template an unattended run loads, saved the way a user saves it: by a first import.
    void saveTemplate(const QString &bizType, const QStringList &header)
    {
        const QString file = path(QStringLiteral("template-source.xlsx"));
        // The header alone is enough, as a template is about columns and not rows. The file lies
        // outside the pending folder's names, so no run picks it up.
        SampleFiles::workbook(file, header, {});
        auto w = window(bizType);
        // The file has to be open before the setting is saved, because its columns are what the
        // template maps. A column left out of header here stays unmapped in later runs, which the
        // Must Map test uses.
        w->openFile(file);
        w->SaveSettingClick();
    }

    // What a user sees of a window once an unattended run is over.
    struct Seen
    {
        QStringList dataColumns;   // in their visual order, "(hidden)" after a hidden one
        QStringList dataEditors;   // the columns edited otherwise than as text
        QStringList targetColumns; // the mapping list's, likewise
        QList<int> dataWidths;     // of the shown columns, in their visual order
        QString status;
        bool statusShown = false;
        QString caption;
        QString frameCaption;
        QStringList enabled; // the step panel's controls that can be pressed

        // The defaulted comparison covers each member, so a field added to Seen joins the check by
        // itself. describe() has to be extended by hand, or a difference in the new field would
        // not show in the failure text.
        bool operator==(const Seen &) const = default;
        std::string describe() const
        {
            QStringList widths;
            for (int width : dataWidths)
                widths << QString::number(width);
            // The first arg() call fills %1 to %8 with the texts, the widths last; the second puts
            // statusShown into %9.
            return QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9")
                .arg(dataColumns.join(QLatin1Char(',')), dataEditors.join(QLatin1Char(',')), targetColumns.join(QLatin1Char(',')), status,
                     caption, frameCaption, enabled.join(QLatin1Char(',')), widths.join(QLatin1Char(',')))
                .arg(statusShown)
                .toStdString();
        }
    };

    static QStringList columnsOf(const QTableView &grid)
    {
        QStringList names;
        const QHeaderView *header = grid.horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            // Visual position and model column differ once columns have been moved, so the header
            // translates between them. Names and hidden state belong to the model column.
            const int column = header->logicalIndex(visual);
            names << grid.model()->headerData(column, Qt::Horizontal).toString() + (header->isSectionHidden(column) ? QStringLiteral("(hidden)") : QString());
        }
        return names;
    }

    // Three pending AGENT files (the second of other columns) run unattended by a window in a frame
    // of the main window's area, which paints nothing when `offScreen`.
    Seen runInFrame(bool offScreen)
    {
        // One test calls this twice with the same file names, which works because the first run
        // moves its files out of the pending folder. The codes are new each time, so the second
        // run meets no duplicates.
        const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")};
        SampleFiles::workbook(pending(QStringLiteral("agent-1.xlsx")), header, {{code(), QStringLiteral("One")}});
        SampleFiles::workbook(pending(QStringLiteral("agent-2.xlsx")), header + QStringList {QStringLiteral("NOTE")},
                              {{code(), QStringLiteral("Two"), QStringLiteral("n")}, {code(), QStringLiteral("Two more"), QStringLiteral("m")}});
        SampleFiles::workbook(pending(QStringLiteral("agent-3.xlsx")), header, {{code(), QStringLiteral("Three")}});
        QMdiArea area;
        area.resize(1000, 700);
        // Has to be set before the window is added, so that the window takes the state over from
        // its parent and runs its whole import without painting. The check after addSubWindow
        // confirms this.
        area.setUpdatesEnabled(!offScreen);
        host.automatic = true;
        auto w = window(QStringLiteral("AGENT"), QStringLiteral("AGENT...-Auto"));
        QMdiSubWindow *frame = area.addSubWindow(w.get());
        EXPECT_EQ(w->updatesEnabled(), !offScreen);
        area.show();
        frame->show();
        // The run is over once show() has returned, so the flag is reset here to keep later
        // windows interactive.
        host.automatic = false;
        // The last file having left the pending folder shows that the run got through to it, so
        // the state read below is that of a finished run.
        EXPECT_FALSE(QFile::exists(pending(QStringLiteral("agent-3.xlsx")))) << host.log.join(QLatin1Char('\n')).toStdString();
        // Reveals the window as a user would see it on returning to it. From here on both kinds of
        // run take the same path, so a difference in Seen comes from the run itself.
        area.setUpdatesEnabled(true);
        w->grab(); // a painted grid fits its columns

        Seen seen;
        seen.dataColumns = columnsOf(*w->DBTV);
        const QHeaderView *dataHeader = w->DBTV->horizontalHeader();
        for (int visual = 0; visual < dataHeader->count(); ++visual) {
            const int column = dataHeader->logicalIndex(visual);
            // A column without a delegate of its own returns null here and is edited as plain
            // text, so it is left out.
            if (w->DBTV->itemDelegateForColumn(column))
                seen.dataEditors << w->cdsData.fieldDef(column).name;
            if (!dataHeader->isSectionHidden(column))
                seen.dataWidths << dataHeader->sectionSize(column);
        }
        seen.targetColumns = columnsOf(*w->cxGridTarget);
        seen.status = w->lbStatusDetail->text();
        // isVisibleTo asks whether the label would show if the window did, so the answer does not
        // depend on the frame or area being visible.
        seen.statusShown = w->lbStatusDetail->isVisibleTo(w.get());
        seen.caption = w->windowTitle();
        seen.frameCaption = frame->windowTitle();
        const QList<QWidget *> controls = w->Panel1->findChildren<QWidget *>();
        // isEnabled() is also false when a parent is disabled, so this lists what can really be
        // pressed. Child widgets without an object name are passed over.
        for (const QWidget *control : controls) {
            if (control->isEnabled() && !control->objectName().isEmpty())
                seen.enabled << control->objectName();
        }
        // addSubWindow made the frame the window's parent. Detaching it leaves the pointer w as
        // the one owner when the locals are destroyed.
        w->setParent(nullptr);
        return seen;
    }

    // Runs the window the unattended run would create for the BizType; returns its log lines.
    QStringList runUnattended(const QString &bizType)
    {
        host.automatic = true;
        // Cleared so that the returned lines belong to this run alone; tests compare whole logs
        // and call this more than once.
        host.log.clear();
        auto w = window(bizType, bizType + QStringLiteral("...-Auto"));
        w->show();
        host.automatic = false;
        return host.log;
    }
};

TEST_F(AutoPostTest, GoodFilesArePostedAndMovedAndFaultyOnesStayPending)
{
    saveTemplate(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")});
    const QString a = code(), b = code(), existing = code();
    // Puts the code into the table beforehand, so the CSV row that uses it again fails
    // verification.
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), existing}, {QStringLiteral("Description"), QStringLiteral("x")}});
    SampleFiles::workbook(pending(QStringLiteral("agent-good.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{a, QStringLiteral("Good")}});
    SampleFiles::text(pending(QStringLiteral("agent-dup.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{b, QStringLiteral("Posted anyway")}, {existing, QStringLiteral("Duplicate")}});
    // A workbook of several sheets comes from the third-party samples, which may be absent.
    const bool withSheets = TestPaths::sharedFixturesMissing().isEmpty();
    if (withSheets)
        ASSERT_TRUE(QFile::copy(TestPaths::sharedFixture(QStringLiteral("sheets/any_sheets.xls")), pending(QStringLiteral("agent-sheets.xls"))));
    else
        std::cout << "the part of several sheets is skipped: " << TestPaths::sharedFixturesMissing().toStdString() << '\n';
    // The agent files and this one differ from the BizType in case, so the match ignores case: an
    // AGENT window takes agent-good.xlsx and leaves area.xlsx.
    SampleFiles::workbook(pending(QStringLiteral("area.xlsx")), {QStringLiteral("CODE")}, {{code()}});

    const QStringList log = runUnattended(QStringLiteral("AGENT"));

    EXPECT_EQ(log.first(), QStringLiteral("Get File list..."));
    EXPECT_TRUE(log.contains(QStringLiteral("Import file... - ") + pending(QStringLiteral("agent-good.xlsx"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Loading Setting...")));
    // contains() compares whole lines, so the blank after "Ok" is part of what is expected.
    EXPECT_TRUE(log.contains(QStringLiteral("Post AGENT : %1 - Ok ").arg(a)));
    EXPECT_TRUE(log.contains(QStringLiteral("Moving file to Done Folder... - ") + pending(QStringLiteral("agent-good.xlsx"))));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent-good.xlsx"))));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(a)), QStringLiteral("Good"));

    // one refused row: the others are posted, the file stays for the next run
    EXPECT_TRUE(log.contains(QStringLiteral("Verify - AGENT : Error - Duplicate Code - ") + existing));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(b)), QStringLiteral("Posted anyway"));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-dup.csv"))));

    // several sheets: an error of the file, not a silent move
    if (withSheets) {
        // Just the start of the message is compared, so the rest of its wording may vary.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Error Import : Message AGENT - The workbook has"));
        }));
        EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-sheets.xls"))));
    }

    // another kind's file is not touched
    EXPECT_FALSE(log.contains(QStringLiteral("Import file... - ") + pending(QStringLiteral("area.xlsx"))));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("area.xlsx"))));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AutoPostTest, MustMapRefusalFailsTheFileAndPostsNothing)
{
    // The template knows NAME and not CODE. Although the file below has a CODE column, nothing
    // maps it, and the required field stops the file before any row is posted.
    saveTemplate(QStringLiteral("AREA"), {QStringLiteral("NAME")});
    const QString area = code();
    SampleFiles::workbook(pending(QStringLiteral("AREA-list.xlsx")), {QStringLiteral("CODE"), QStringLiteral("NAME")}, {{area, QStringLiteral("x")}});

    const QStringList log = runUnattended(QStringLiteral("AREA"));

    EXPECT_TRUE(log.contains(QStringLiteral("Error Import : Message AREA - MASTER - CODE - Must Map")));
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &line) { return line.startsWith(QStringLiteral("Moving file")); }));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("AREA-list.xlsx"))));
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE='%1'").arg(area)).isEmpty());
}

TEST_F(AutoPostTest, MissingTemplateAndNoFileAreLogged)
{
    // No saveTemplate call comes first, so loading the setting must fail. The error is logged
    // under the BizType and the file stays for a later run.
    SampleFiles::workbook(pending(QStringLiteral("project.xlsx")), {QStringLiteral("CODE")}, {{code()}});
    const QStringList log = runUnattended(QStringLiteral("PROJECT"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("Error Import : Message PROJECT - "));
    }));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("project.xlsx"))));

    // The complete log is compared: with no matching file, the run ends after these two lines and
    // does not even look for a template.
    EXPECT_EQ(runUnattended(QStringLiteral("TERMS")),
              (QStringList {QStringLiteral("Get File list..."), QStringLiteral("No file to Import... - TERMS")}));

    // an interactive window never runs the unattended import
    host.log.clear();
    // runUnattended has set the flag back to false, and project.xlsx is still pending. The empty
    // log therefore shows that the mode, and not a lack of files, keeps the import from starting.
    auto w = window(QStringLiteral("PROJECT"));
    w->show();
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(AutoPostTest, DepositWindowLeavesRefundFilesToTheirOwnWindow)
{
    // "AR_DP_REFUND-jan.xlsx" begins with both names in this list. Matching by the window's own
    // name alone would give it to AR_DP; knowing the other listed kinds lets the longer name win,
    // even though AR_DP comes first.
    MemTable list;
    list.addField(QStringLiteral("SEQ"), FieldType::Integer);
    list.addField(QStringLiteral("BIZOBJ"), FieldType::String, 50);
    list.createDataSet();
    list.appendRecord({1, QStringLiteral("AR_DP")});
    list.appendRecord({2, QStringLiteral("AR_DP_REFUND")});
    // The list is stored as packet text in the options, so it must be written before the window
    // runs.
    WriteOption(host.sOptionPath(), QStringLiteral("AutoPostList"), QString::fromUtf8(DataPacket::write(list)), QStringLiteral("Memo"));
    SampleFiles::workbook(pending(QStringLiteral("AR_DP_REFUND-jan.xlsx")), {QStringLiteral("DOCNO")}, {{QStringLiteral("x")}});
    EXPECT_EQ(runUnattended(QStringLiteral("AR_DP")),
              (QStringList {QStringLiteral("Get File list..."), QStringLiteral("No file to Import... - AR_DP")}));
}

TEST_F(AutoPostTest, AFailedSaveIsLoggedAndTheRunGoesOnButTheFileStays)
{
    saveTemplate(QStringLiteral("ST_GROUP"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")});
    // the second row's description is longer than Kestrix keeps: it passes verification, its save fails
    const QString refused = code();
    const QString good = code();
    // The refused row is put ahead of the good one, so the "Ok" line for the second shows that the
    // run carried on after the failure.
    SampleFiles::workbook(pending(QStringLiteral("st_group.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{refused, QString(250, QLatin1Char('x'))}, {good, QStringLiteral("y")}});
    const QStringList log = runUnattended(QStringLiteral("ST_GROUP"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &line) {
        return line.startsWith(QStringLiteral("Error Post : Message ST_GROUP - %1 : ").arg(refused));
    })) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Post ST_GROUP : %1 - Ok ").arg(good)));
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT DESCRIPTION FROM ST_GROUP WHERE CODE='%1'").arg(refused)).isEmpty());
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("st_group.xlsx"))));
}

TEST_F(AutoPostTest, AStepStoppedHalfWayPostsNothingUnverifiedAndLeavesTheFilePending)
{
    saveTemplate(QStringLiteral("AREA"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")});
    QList<QStringList> rows;
    QStringList codes;
    // Six rows leave several still unverified when the step is stopped at the third.
    for (int i = 0; i < 6; ++i) {
        codes << code();
        rows << QStringList {codes.last(), QStringLiteral("Row")};
    }
    SampleFiles::workbook(pending(QStringLiteral("AREA-1.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
    SampleFiles::workbook(pending(QStringLiteral("AREA-2.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{code(), QStringLiteral("x")}});

    // Written out instead of calling runUnattended, because the progress bar has to be connected
    // between creating the window and showing it.
    host.automatic = true;
    host.log.clear();
    auto w = window(QStringLiteral("AREA"), QStringLiteral("AREA...-Auto"));
    // As a stop signal does in the middle of the verification of the first file.
    QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&w](int value) {
        // The bar reaches 3 before the third row counts as verified, so the log names row 2 of 6
        // as the last one done.
        if (value == 3)
            w->cancelStep();
    });
    w->show();
    host.automatic = false;

    EXPECT_TRUE(host.log.contains(QStringLiteral("Verify - AREA : Stopped by the user after row 2 of 6"))) << host.log.join(QLatin1Char('\n')).toStdString();
    // Joining with "','" inside the quoted %1 gives 'a','b' and so on. Zero for all six codes
    // means that the two rows already verified were not posted either.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AREA WHERE CODE IN ('%1')").arg(codes.join(QStringLiteral("','")))),
              QStringLiteral("0"));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("AREA-1.xlsx"))));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("AREA-2.xlsx"))));
    // Stopping ends the whole run and not just the current file: AREA-2 is not even opened.
    EXPECT_FALSE(host.log.contains(QStringLiteral("Import file... - ") + pending(QStringLiteral("AREA-2.xlsx"))));
}

TEST_F(AutoPostTest, OffScreenTheRevealedWindowShowsWhatAVisibleRunShows)
{
    saveTemplate(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")});
    // The visible run serves as the reference. Widths, captions and enabled controls are compared
    // with it instead of with fixed figures that would depend on fonts and style.
    const Seen visible = runInFrame(false);
    const Seen offScreen = runInFrame(true);

    // Equality alone would also hold if both runs were wrong in the same way, so the checks below
    // pin down some of the values.
    EXPECT_EQ(offScreen, visible) << "off screen: " << offScreen.describe() << "\nvisible:    " << visible.describe();
    // and what that is: the last file's columns behind the control columns, the window's own hidden
    EXPECT_EQ(offScreen.dataColumns.mid(0, 3).join(QLatin1Char(',')), QStringLiteral(" ,Action,Status")) << offScreen.describe();
    EXPECT_TRUE(offScreen.dataColumns.contains(QStringLiteral("DocKey(hidden)"))) << offScreen.describe();
    // NOTE occurs in the second file alone. Finding it here would mean that the columns of an
    // earlier file were left behind when the third was loaded.
    EXPECT_FALSE(offScreen.dataColumns.contains(QStringLiteral("NOTE"))) << offScreen.describe();
    EXPECT_EQ(offScreen.dataEditors.size(), 3) << offScreen.describe();
    EXPECT_EQ(offScreen.targetColumns.value(0), QStringLiteral("Seq(hidden)")) << offScreen.describe();
    EXPECT_EQ(offScreen.caption, QStringLiteral("AGENT...-Auto - ") + pending(QStringLiteral("agent-3.xlsx"))) << offScreen.describe();
    EXPECT_EQ(offScreen.frameCaption, offScreen.caption) << offScreen.describe();
    // A window left over from an unattended run must remain usable by hand, so the three step
    // buttons have to be enabled again.
    for (const QString &step : {QStringLiteral("cxBtnGetData"), QStringLiteral("cxBtnVerify"), QStringLiteral("cxBtnPost")})
        EXPECT_TRUE(offScreen.enabled.contains(step)) << step.toStdString() << ": " << offScreen.describe();
}
