/*
 * Runs the unattended import inside the real main window while the auto import settings window is
 * open. SetUp prepares what the run reads: login options, the two folders, a list with the agent
 * entry ticked and a saved column mapping. The test puts a workbook in the pending folder,
 * activates the window to start the run, and then looks at the database, the done folder, the open
 * windows and the log.
 */
#include "MainWindowFixture.h"

#include "AutoPostList.h"
#include "AutoRun.h"
#include "ImportTestHost.h"
#include "MappingTemplate.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TfmAutoImp.h"
#include "TfmTableSingle.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

namespace {

// The unattended run inside the main window: its windows, its list and its Kestrix login.
class MainAutoRunTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const QString opt = tree.sharedOptionPath();
        QDir(tree.root()).mkpath(QStringLiteral("Pending"));
        QDir(tree.root()).mkpath(QStringLiteral("Done"));
        WriteOption(opt, QStringLiteral("LastDCF"), QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")));
        WriteOption(opt, QStringLiteral("LastDB"), QStringLiteral("TEST.FDB"));
        WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(QStringLiteral("secret")), QStringLiteral("Memo"));
        WriteOption(opt, QStringLiteral("PendingFolder"), pending(QString()), QStringLiteral("Memo"));
        WriteOption(opt, QStringLiteral("DoneFolder"), done(QString()), QStringLiteral("Memo"));
        WriteOption(opt, QStringLiteral("InclSubFolder"), QStringLiteral("F"));
        MemTable list;
        // Of the rows that reset supplies, this loop ticks just the agent entry; the others keep
        // their values. The changed list has to be saved, since the run in the main window reads
        // it from the option file.
        AutoPostList::reset(opt, list);
        for (list.first(); !list.eof(); list.next()) {
            if (list.asString(QStringLiteral("DESCRIPTION")) == QLatin1String("Maintain Agent")) {
                list.edit();
                list.setValue(QStringLiteral("CHECKED"), QStringLiteral("T"));
                list.post();
            }
        }
        AutoPostList::save(opt, list);

        // The mapping an interactive import saved before.
        const QString source = QDir(company.folder()).filePath(QStringLiteral("template-source.csv"));
        // One heading row and one data row are enough, as the file serves to make a mapping for
        // CODE and DESCRIPTION. The workbook of the test uses the same two headings.
        SampleFiles::text(source, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("T1"), QStringLiteral("template row")}});
        {
            // The inner block destroys this window before the mapping it saved is copied.
            TfmTableSingle window(company);
            window.openFile(source);
            window.SaveSettingClick();
        }
        // QFile::copy does not overwrite, so this fails if AGENT.xml is already in the Others
        // folder. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(QFile::copy(MappingTemplate::resolve(company.sOthersPath(), QStringLiteral("AGENT.xml")),
                                tree.root() + QStringLiteral("/Others/AGENT.xml")));
    }
    QString pending(const QString &name) const { return QDir(tree.root() + QStringLiteral("/Pending")).filePath(name); }
    QString done(const QString &name) const { return QDir(tree.root() + QStringLiteral("/Done")).filePath(name); }

    ImportTestHost company; // the stand-in company and a window host of its own for the template
};

} // namespace

TEST_F(MainAutoRunTest, WithTheSettingsWindowOpenTheRunImportsAndTheProgramStaysOpen)
{
    // The company is shared between tests, so a fresh code makes sure that the row found later
    // comes from this run.
    const QString agent = ImportTestCompany::uniqueCode(QStringLiteral("MR"));
    SampleFiles::workbook(pending(QStringLiteral("agent.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Run in the main window")}});
    TfmMain &w = open({QStringLiteral("-Auto")});
    w.subMenu(QStringLiteral("File1"))->actions().at(0)->trigger();
    // A QPointer becomes null when its widget is destroyed, which lets the test see later whether
    // the run closed this window.
    QPointer<QWidget> settings = w.windowList().at(0).window;
    ASSERT_TRUE(qobject_cast<TfmAutoImp *>(settings));
    w.show(); // the import windows import while they are shown

    // The run is over when this call returns, so the results can be checked directly below without
    // waiting for events.
    w.FormActivate();

    EXPECT_FALSE(w.autoRun().running());
    EXPECT_EQ(w.autoRun().exitCode(), AutoRun::Completed);
    EXPECT_FALSE(w.AAuto());
    EXPECT_EQ(company.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)),
              QStringLiteral("Run in the main window"));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent.xlsx"))));

    // Every later entry of the list closed the agent window; none closed the settings window.
    ASSERT_TRUE(settings);
    QStringList captions;
    for (const WindowList::Item &item : w.windowList().items())
        captions << item.caption;
    EXPECT_EQ(captions, QStringList{QStringLiteral("Auto Import Settings...")});
    EXPECT_EQ(w.mdiArea->subWindowList().size(), 1);

    // Newest first: the run ended at "Import Done..." and its elapsed time; Kestrix was not ended.
    const QStringList lines = w.log().lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("]  [Elapsed Time: "))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("] Import Done... "))) << lines.at(1).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    // A later activation starts nothing: the run is over.
    const qsizetype before = w.log().lines().size();
    w.FormActivate();
    EXPECT_EQ(w.log().lines().size(), before);
}
