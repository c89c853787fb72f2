#include "TfmAutoImp.h"

#include "AutoImpTestHost.h"
#include "AutoPostList.h"
#include "../services/FtpTestServer.h"
#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

class TfmAutoImpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        window.reset();
        MessageLayer::setPresenter({});
    }

    QString opt(const char *key) const { return ReadOption(host.optionPath, QString::fromLatin1(key)); }
    void set(const char *key, const QString &value) { WriteOption(host.optionPath, QString::fromLatin1(key), value, QStringLiteral("Memo")); }

    TfmAutoImp &open()
    {
        window = std::make_unique<TfmAutoImp>(host);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->now = [this] { return clock; };
        window->resize(800, 600);
        return *window;
    }

    // A database-list file with one company; server empty means a stand-alone installation.
    QString dcf(const QString &server)
    {
        auto group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(QString());
        group->SetServer(server);
        group->SetFolder(QStringLiteral("C:\\Data"));
        auto item = group->Add();
        item->SetDatabase(QStringLiteral("ACC-0001.FDB"));
        item->SetCompanyName(QStringLiteral("Demo Company"));
        item->SetRemark(QStringLiteral("Live"));
        const QString file = host.path(server.isEmpty() ? QStringLiteral("Alone.DCF") : QStringLiteral("Server.DCF"));
        TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, file);
        return file;
    }

    AutoImpTestHost host;
    std::unique_ptr<TfmAutoImp> window;
    QStringList boxes;
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(10, 0)); // a Monday
};

TEST_F(TfmAutoImpTest, OpeningShowsTheStoredSettingsButNoPassword)
{
    set("UserName", QStringLiteral("ADMIN"));
    set("Password", ScrambleOptionText(QStringLiteral("pw")));
    set("UsingFTP", QStringLiteral("T"));
    set("FTPHost", QStringLiteral("ftp.example"));
    set("FTPPass", ScrambleOptionText(QStringLiteral("ftp-pw")));
    set("FTPPortNo", QStringLiteral("2121"));
    set("FTPAction", QStringLiteral("1"));
    set("PendingFolder", QStringLiteral("/in"));
    set("InclSubFolder", QStringLiteral("T"));
    set("LogCount", QStringLiteral("100"));
    set("LastDate", QString::number(QDateTime(QDate(2026, 1, 15), QTime(8, 0)).toSecsSinceEpoch()));

    TfmAutoImp &w = open();

    EXPECT_EQ(host.windows, QStringList{QStringLiteral("Auto Import Settings...")});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Auto Import Settings..."));
    EXPECT_EQ(w.edUserName->text(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(w.edPW->text().isEmpty());
    EXPECT_TRUE(w.edFTPPass->text().isEmpty());
    EXPECT_EQ(w.edFTPHost->text(), QStringLiteral("ftp.example"));
    EXPECT_EQ(w.seFTPPort->value(), 2121);
    EXPECT_EQ(w.rgFTPAction->checkedId(), 1);
    EXPECT_EQ(w.edPending->text(), QStringLiteral("/in"));
    EXPECT_FALSE(w.edDone->isEnabled());
    EXPECT_EQ(w.seLogCount->value(), 100);
    EXPECT_EQ(w.deLastDate->date(), QDate(2026, 1, 15));
    EXPECT_EQ(w.shownPages(), (QList<int>{TfmAutoImp::PageServer, TfmAutoImp::PageFTP, TfmAutoImp::PageBizObjects,
                                          TfmAutoImp::PageOthers}));
    // opening wrote nothing back
    EXPECT_EQ(opt("Password"), ScrambleOptionText(QStringLiteral("pw")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TfmAutoImpTest, EachControlWritesItsKeyAtOnce)
{
    TfmAutoImp &w = open();
    struct Case { const char *name; std::function<void()> change; const char *key; QString expected; };
    const Case cases[] = {
        {"user name", [&] { w.edUserName->setText(QStringLiteral("BOSS")); }, "UserName", QStringLiteral("BOSS")},
        {"password scrambled", [&] { w.edPW->setText(QStringLiteral("s3cret")); }, "Password", ScrambleOptionText(QStringLiteral("s3cret"))},
        {"cleared password keeps the old", [&] { w.edPW->clear(); }, "Password", ScrambleOptionText(QStringLiteral("s3cret"))},
        {"FTP box alone stores nothing", [&] { w.edFTPPass->setText(QStringLiteral("x")); }, "FTPPass", QString()},
        {"using FTP", [&] { w.cbUsingFTP->click(); }, "UsingFTP", QStringLiteral("T")},
        {"FTP folder", [&] { w.edFTPPath->setText(QStringLiteral("In")); }, "FTPPath", QStringLiteral("In")},
        {"FTP port", [&] { w.seFTPPort->setValue(2100); }, "FTPPortNo", QStringLiteral("2100")},
        {"FTP action", [&] { w.rgFTPAction->button(2)->click(); }, "FTPAction", QStringLiteral("2")},
        {"include sub folders", [&] { w.cbInclSubFolder->click(); }, "InclSubFolder", QStringLiteral("T")},
        {"done folder", [&] { w.edDone->setText(QStringLiteral("/done")); }, "DoneFolder", QStringLiteral("/done")},
        {"export log", [&] { w.cbExpLog->click(); }, "ExpLog", QStringLiteral("T")},
        {"log lines", [&] { w.seLogCount->setValue(300); }, "LogCount", QStringLiteral("300")},
        {"last date at midnight", [&] { w.deLastDate->setDate(QDate(2026, 2, 1)); }, "LastDate",
         QString::number(QDate(2026, 2, 1).startOfDay().toSecsSinceEpoch())},
        {"SSL/TLS security", [&] { w.cbSMTPSec->setCurrentIndex(2); }, "SMTPSec", QStringLiteral("2")},
        {"SSL/TLS port", [] {}, "SMTPPort", QStringLiteral("465")},
        {"None port", [&] { w.cbSMTPSec->setCurrentIndex(0); }, "SMTPPort", QStringLiteral("25")},
        {"SMTP host", [&] { w.edSMTPHost->setText(QStringLiteral("mail")); }, "SMTPHost", QStringLiteral("mail")},
        {"cleared SMTP host keeps the old", [&] { w.edSMTPHost->clear(); }, "SMTPHost", QStringLiteral("mail")},
        {"SMTP password scrambled", [&] { w.edSMTPPW->setText(QStringLiteral("m")); }, "SMTPPW", ScrambleOptionText(QStringLiteral("m"))},
        {"schedule days", [&] { w.clbSchDay->item(0)->setCheckState(Qt::Checked); w.clbSchDay->item(4)->setCheckState(Qt::Checked); },
         "SchDay", QStringLiteral("0\n4")},
        {"schedule time", [&] { w.edSchTime->setTime(QTime(12, 0)); }, "SchTime", QStringLiteral("0.5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(opt(c.key), c.expected);
    }
    EXPECT_FALSE(w.edDone->isEnabled());
    EXPECT_TRUE(w.edExpLogFolder->isEnabled());
    EXPECT_TRUE(w.pageShown(TfmAutoImp::PageFTP));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TfmAutoImpTest, FailedFtpTestStoresNothingAndShowsTheErrorInRed)
{
    set("FTPHost", QStringLiteral("old-host"));
    TfmAutoImp &w = open();
    w.edFTPHost->setText(QStringLiteral("127.0.0.1"));
    w.seFTPPort->setValue(1); // nothing listens there
    w.edFTPUser->setText(QStringLiteral("someone"));
    w.edFTPPass->setText(QStringLiteral("pw"));
    w.btnFTPTestClick();
    EXPECT_EQ(opt("FTPHost"), QStringLiteral("old-host"));
    EXPECT_TRUE(opt("FTPUser").isEmpty());
    EXPECT_TRUE(opt("FTPPass").isEmpty());
    EXPECT_TRUE(w.lbFTPStatus->text().startsWith(QStringLiteral("Error : ")));
    EXPECT_TRUE(w.lbFTPStatus->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(w.lbFTPStatus->text().contains(QStringLiteral("pw")));
}

TEST_F(TfmAutoImpTest, ResetListBuildsTheDefaultsAndTicksAreSavedLeavingTheList)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("0"));
    TfmAutoImp &w = open();
    EXPECT_EQ(w.cdsData.recordCount(), 0);

    w.showPage(TfmAutoImp::PageSchedule); // an old list is rebuilt when the schedule page shows
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Auto Post List Updated")});
    EXPECT_EQ(opt("AutoPostListVersion"), QStringLiteral("1"));
    EXPECT_EQ(w.cdsData.recordCount(), 63);

    w.showPage(TfmAutoImp::PageBizObjects);
    auto *model = w.cxGrid->model();
    const int checked = w.cdsData.fieldIndex(QStringLiteral("CHECKED"));
    EXPECT_FALSE(model->flags(model->index(0, w.cdsData.fieldIndex(QStringLiteral("DESCRIPTION")))) & Qt::ItemIsEditable);
    EXPECT_TRUE(w.cxGrid->isColumnHidden(w.cdsData.fieldIndex(QStringLiteral("FTYPE"))));
    ASSERT_TRUE(model->setData(model->index(1, checked), Qt::Checked, Qt::CheckStateRole));
    w.grab().save(QStringLiteral("/tmp/autoimp-list.png"));
    w.showPage(TfmAutoImp::PageOthers);
    auto list = AutoPostList::read(host.optionPath);
    ASSERT_EQ(list.size(), 63u);
    EXPECT_TRUE(list[1].checked);
    EXPECT_FALSE(list[0].checked);

    w.btnResetClick(); // ticks made before are gone
    list = AutoPostList::read(host.optionPath);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const AutoPostEntry &e) { return e.checked; }));

    // the list is written once more when the window goes
    model->setData(model->index(62, checked), Qt::Checked, Qt::CheckStateRole);
    window.reset();
    EXPECT_TRUE(AutoPostList::read(host.optionPath)[62].checked);
    EXPECT_TRUE(host.windows.isEmpty());
}

TEST_F(TfmAutoImpTest, ScheduleCountsDownOnTheInjectedClockAndActsWhenDue)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    set("SchType", QStringLiteral("1"));
    set("SchMinutes", QStringLiteral("30"));
    set("SchDay", QStringLiteral("0"));
    TfmAutoImp &w = open();
    EXPECT_FALSE(w.edSchTime->isEnabled());
    EXPECT_TRUE(w.seSchMinutes->isEnabled());

    w.btnSchTaskClick();
    EXPECT_TRUE(w.SchTimer->isActive());
    EXPECT_EQ(w.btnSchTask->text(), QStringLiteral("Schedule Runing..."));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    EXPECT_TRUE(w.logLines().value(1).endsWith(QStringLiteral("Next Schedule...02/03/2026 10:30:00 ")));

    clock = QDateTime(QDate(2026, 3, 2), QTime(10, 29, 55));
    w.SchTimerTimer();
    EXPECT_EQ(w.btnSchTask->text(), QStringLiteral(" 0:00:05"));
    w.showPage(TfmAutoImp::PageSchedule);
    w.grab().save(QStringLiteral("/tmp/autoimp-schedule.png"));
    EXPECT_TRUE(w.logLines().first().endsWith(QStringLiteral("Count Down... 0:00:05 ")));

    const int busyBefore = host.busy;
    clock = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
    w.SchTimerTimer();
    EXPECT_TRUE(w.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Yes...is running....")));
    EXPECT_EQ(host.busy, busyBefore + 1);
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
    EXPECT_TRUE(w.SchTimer->isActive());

    // a due tick on a day that is not ticked skips and starts again
    clock = QDateTime(QDate(2026, 3, 3), QTime(9, 0));
    w.btnSchTaskClick();
    clock = w.FDateTimeTo;
    w.SchTimerTimer();
    EXPECT_TRUE(w.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Skip Running Task...")));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
}

TEST_F(TfmAutoImpTest, ByTimeMovesToTomorrowAndShowsTheMinutes)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    set("SchType", QStringLiteral("0"));
    set("SchTime", QStringLiteral("0.375")); // 09:00
    TfmAutoImp &w = open();
    EXPECT_TRUE(w.edSchTime->isEnabled());
    w.btnSchTaskClick();
    EXPECT_EQ(w.seSchMinutes->value(), 1380);
    EXPECT_EQ(opt("SchMinutes"), QStringLiteral("1380"));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
}

TEST_F(TfmAutoImpTest, SavedLogKeepsTheNewestLines)
{
    set("LogCount", QStringLiteral("100"));
    TfmAutoImp &w = open();
    for (int i = 1; i <= 250; ++i)
        w.AddLog(QStringLiteral("line %1").arg(i));
    const QStringList saved = opt("PostLog").split(QLatin1Char('\n'));
    ASSERT_EQ(saved.size(), 100);
    EXPECT_TRUE(saved.first().endsWith(QStringLiteral("line 250 ")));
    EXPECT_TRUE(saved.last().endsWith(QStringLiteral("line 151 ")));
    w.seLogCount->setValue(0);
    w.AddLog(QStringLiteral("one more"));
    EXPECT_TRUE(opt("PostLog").isEmpty());
}

TEST_F(TfmAutoImpTest, DatabaseCheckRefusesAStandaloneListAndStoresAServerOne)
{
    TfmAutoImp &w = open();
    w.btnDCFChosen(dcf(QString()));
    EXPECT_EQ(w.lbServer->text(), QStringLiteral("Standalone"));
    EXPECT_EQ(w.lbRemark->text(), QStringLiteral("STANDALONE NOT SUPPORT AUTO IMPORT"));
    EXPECT_TRUE(w.lbRemark->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_TRUE(opt("LastDCF").isEmpty());

    const QString file = dcf(QStringLiteral("srv01"));
    w.btnDCFChosen(file);
    EXPECT_EQ(w.lbServer->text(), QStringLiteral("srv01"));
    EXPECT_EQ(w.lbFolder->text(), QStringLiteral("C:\\Data"));
    EXPECT_TRUE(w.btnNext->isEnabled());
    EXPECT_EQ(opt("LastDCF"), file);
    ASSERT_EQ(w.edDatabase->count(), 1);
    EXPECT_EQ(w.edDatabase->itemText(0), QStringLiteral("Demo Company"));
    w.edDatabase->setCurrentIndex(0);
    w.edDatabaseCloseUp();
    EXPECT_EQ(opt("LastDB"), QStringLiteral("ACC-0001.FDB"));
    EXPECT_EQ(w.lbDBFile->text(), QStringLiteral("ACC-0001.FDB"));
    EXPECT_EQ(w.lbRemark->text(), QStringLiteral("Live"));
}

TEST_F(TfmAutoImpTest, ABadStoredNumberStopsTheOpeningWithTheErrorBox)
{
    set("LogCount", QStringLiteral("many"));
    set("FTPPortNo", QStringLiteral("2121"));
    TfmAutoImp &w = open();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("many")));
    EXPECT_EQ(w.seFTPPort->value(), 21); // read after the failing key
}

TEST_F(TfmAutoImpTest, AStoredListThatCannotBeReadIsNotWrittenOverByAnEmptyOne)
{
    set("AutoPostList", QStringLiteral("<broken"));
    set("AutoExpList", QStringLiteral("<broken too"));
    TfmAutoImp &w = open();
    EXPECT_EQ(boxes.size(), 1);
    w.showPage(TfmAutoImp::PageOthers);
    w.close();
    window.reset();
    EXPECT_EQ(opt("AutoPostList"), QStringLiteral("<broken"));
    EXPECT_EQ(opt("AutoExpList"), QStringLiteral("<broken too"));
}

TEST_F(TfmAutoImpTest, ExportRowsAndTheWindowPicture)
{
    set("UsingExp", QStringLiteral("T"));
    set("UsingFTP", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    TfmAutoImp &w = open();
    w.cdsDataExpNewRecord();
    w.cdsDataExpNewRecord();
    EXPECT_EQ(w.cdsDataExp.recordCount(), 2);
    w.cdsDataExp.first();
    w.cdsDataExp.edit();
    w.cdsDataExp.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("Agents"));
    w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("SELECT CODE FROM AGENT"));
    w.cdsDataExp.post();
    w.close();
    EXPECT_TRUE(opt("AutoExpList").contains(QStringLiteral("SELECT CODE FROM AGENT")));

    for (int page : {TfmAutoImp::PageServer, TfmAutoImp::PageFTP, TfmAutoImp::PageBizObjects, TfmAutoImp::PageOthers,
                     TfmAutoImp::PageExport}) {
        w.showPage(page);
        w.grab().save(QStringLiteral("/tmp/autoimp-page%1.png").arg(page));
    }
}

TEST_F(TfmAutoImpTest, TestExportWritesTheCurrentRowsQueryAndSaysDone)
{
    auto kestrix = ImportTestCompany::shared().server();
    host.kestrix = kestrix.get();
    const QString folder = host.path(QStringLiteral("Export"));
    QDir().mkpath(folder);
    set("UsingExp", QStringLiteral("T"));
    set("ExportFolder", folder);
    set("LastDateExp", QString::number(QDate(2026, 1, 1).startOfDay().toSecsSinceEpoch()));
    TfmAutoImp &w = open();
    EXPECT_EQ(w.deLastDateExp->date(), QDate(2026, 1, 1));
    for (const char *description : {"Unticked first", "Agents"}) {
        w.cdsDataExpNewRecord();
        w.cdsDataExp.edit();
        w.cdsDataExp.setValue(QStringLiteral("DESCRIPTION"), QString::fromLatin1(description));
        w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("SELECT COUNT(*) AS N FROM AGENT"));
        w.cdsDataExp.setValue(QStringLiteral("FNPath"), QStringLiteral("agents"));
        w.cdsDataExp.post();
    }
    w.btnExpClick(); // the current row: the one just added

    EXPECT_TRUE(host.log.contains(QStringLiteral("Exporting CSV -Agents")));
    EXPECT_FALSE(host.log.contains(QStringLiteral("Exporting CSV -Unticked first")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Export Done...")});
    const QStringList files = QDir(folder).entryList({QStringLiteral("agents.*.csv")});
    ASSERT_EQ(files.size(), 1);

    // a bad query reaches the error box and "Export Done..." is not shown
    boxes.clear();
    w.cdsDataExp.edit();
    w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("DELETE FROM AGENT"));
    w.cdsDataExp.post();
    w.btnExp->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NE(boxes.first(), QStringLiteral("Export Done..."));
}

TEST_F(TfmAutoImpTest, FtpTestStoresTheWorkingSettingsAndTestDownloadFetches)
{
    FtpServer server;
    ASSERT_GT(server.port, 0) << "python3 with pyftpdlib is needed";
    QDir().mkpath(server.path(QStringLiteral("In")));
    QFile remote(server.path(QStringLiteral("In/agent.csv")));
    ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
    remote.write("CODE\r\nA1\r\n");
    remote.close();
    QDir().mkpath(host.path(QStringLiteral("pending")));
    set("UsingFTP", QStringLiteral("T"));
    set("PendingFolder", host.path(QStringLiteral("pending")));
    TfmAutoImp &w = open();
    w.edFTPHost->setText(QStringLiteral("127.0.0.1"));
    w.seFTPPort->setValue(server.port);
    w.edFTPUser->setText(kFtpUser);
    w.edFTPPass->setText(kFtpPassword);
    w.edFTPPath->setText(QStringLiteral("In"));
    w.rgFTPAction->button(2)->click();
    w.btnFTPTest->click();

    EXPECT_EQ(w.lbFTPStatus->text(), QStringLiteral("Connected..."));
    EXPECT_EQ(opt("FTPHost"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(opt("FTPUser"), kFtpUser);
    EXPECT_EQ(opt("FTPPass"), ScrambleOptionText(kFtpPassword));
    const QString log = w.logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Connected to FTP...- Testing")));
    EXPECT_TRUE(log.contains(QStringLiteral("DisConnected From FTP...- Testing")));
    EXPECT_FALSE(log.contains(kFtpPassword));

    // a blank box tests with the stored password
    w.edFTPPass->clear();
    w.btnFTPTestClick();
    EXPECT_EQ(w.lbFTPStatus->text(), QStringLiteral("Connected..."));
    EXPECT_EQ(opt("FTPPass"), ScrambleOptionText(kFtpPassword));

    w.TestFTPDLClick();
    EXPECT_TRUE(QFile::exists(host.path(QStringLiteral("pending/agent.csv"))));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Download File : agent.csv")));
    EXPECT_TRUE(w.logLines().first().endsWith(QStringLiteral("Done... ")));
}
