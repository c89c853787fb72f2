/*
 * Runs the settings window: a wizard whose controls are filled from the option store by Decorate
 * and written back through store(), with actions for checking the database, testing FTP and
 * exporting. Optional pages come and go with their ticks, and showPage does the work that entering
 * a page needs. Both lists live in memory tables; m_listLoaded and m_expLoaded record that they
 * were read and may be written back. The scheduler is a one-second countdown that starts itself
 * again at zero. The window's log is kept newest line first in m_logLines and saved as the option
 * PostLog.
 */
#include "TfmAutoImp.h"

#include "AppError.h"
#include "TextUtils.h"
#include "AutoImpHost.h"
#include "AutoPostList.h"
#include "AutoSchedule.h"
#include "CheckedListModel.h"
#include "ColumnFilterModel.h"
#include "CsvExport.h"
#include "DatabaseLookup.h"
#include "DesktopServices.h"
#include "ExportList.h"
#include "FtpClient.h"
#include "FtpFetch.h"
#include "InstallConfig.h"
#include "ListGrid.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMemo = QStringLiteral("Memo");

// Never fails, unlike the StrToInt calls in Decorate: " 25 " gives 25, while an empty text or
// "abc" gives 0.
int numberOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void setColour(QLabel *label, const QString &colour)
{
    label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
}

} // namespace

TfmAutoImp::TfmAutoImp(AutoImpHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_optionPath(host.sOptionPath())
{
    // Closing also destroys the window, so closeEvent is followed by the destructor, and each of
    // them saves a part of the state.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(host.lCaption());
    setObjectName(QStringLiteral("fmAutoImp"));
    SchTimer = new QTimer(this);
    SchTimer->setInterval(1000);
    connect(SchTimer, &QTimer::timeout, this, [this] { action([this] { SchTimerTimer(); }); });
    // Both tables have their fields before buildPages runs, so nothing made there meets a table
    // without columns.
    AutoPostList::define(cdsData);
    ExportList::define(cdsDataExp);
    buildPages();
    m_host.addWindow(windowTitle(), this);
    for (QLabel *label : {lbPending, lbDone, lbExport})
        label->installEventFilter(this);
    connectOptions();
    action([this] { Decorate(); });
    showPage(PageServer);
}

TfmAutoImp::~TfmAutoImp()
{
    SchTimer->stop();
    // An exception must not leave a destructor, so a failed save goes to the host's log; this
    // window's own log is about to vanish.
    try {
        saveAutoPostList();
    } catch (const AppError &error) {
        m_host.AddLog(QStringLiteral("Error : ") + error.message());
    }
    m_host.removeWindow(this);
}

QString TfmAutoImp::pageTitle(int page)
{
    // The position is the page number, so the order must follow the page constants; a number out
    // of range gives an empty title. The doubled && is how Qt writes a plain & where a single one
    // marks a shortcut key.
    static const QStringList titles = {
        QStringLiteral("Kestrix Server Information..."), QStringLiteral("FTP Information..."),
        QStringLiteral("Schedule Task Setting"),          QStringLiteral("Biz Object/Document Type..."),
        QStringLiteral("Event Log && Other Settings..."), QStringLiteral("Export CSV Settings..."),
        QStringLiteral("SMTP Email Setting..."),
    };
    return titles.value(page);
}

QString TfmAutoImp::option(const QString &key) const
{
    return ReadOption(m_optionPath, key);
}

void TfmAutoImp::store(const QString &key, const QVariant &value, const QString &type)
{
    // Setting the controls in Decorate can set off their change handlers, which would write back
    // the values that were just read.
    if (m_loading)
        return;
    action([&] { WriteOption(m_optionPath, key, value, type); });
}

void TfmAutoImp::action(const std::function<void()> &work)
{
    MessageLayer::runAction(this, work);
}

// --- opening ---------------------------------------------------------------------------------

void TfmAutoImp::Decorate()
{
    m_loading = true;
    // Runs however Decorate ends, also when a conversion below throws; otherwise m_loading would
    // stay set and store() would ignore every later change. The password boxes stay empty, and the
    // FTP test takes an empty one to mean the stored password.
    const auto done = qScopeGuard([this] {
        m_loading = false;
        edPW->clear();
        edFTPPass->clear();
        edSMTPPW->clear();
        updatePageButtons();
    });
    cdsDCF.clear();
    cdsDCF.addField(QStringLiteral("Database"), FieldType::String, 100);
    cdsDCF.addField(QStringLiteral("CompanyName"), FieldType::WideString, 200);
    cdsDCF.addField(QStringLiteral("Remark"), FieldType::WideString, 100);
    cdsDCF.addField(QStringLiteral("Version"), FieldType::Integer);
    cdsDCF.createDataSet();

    AutoPostList::load(m_optionPath, cdsData);
    // Reached only if the load did not throw. Otherwise the flag stays false and saveAutoPostList
    // leaves the unread list in the store untouched.
    m_listLoaded = true;
    ExportList::load(m_optionPath, cdsDataExp);
    // Guards the export list in the same way, for closeEvent.
    m_expLoaded = true;

    edDCF->setText(option(QStringLiteral("LastDCF")));
    lbDBFile->setText(option(QStringLiteral("LastDB")));
    edUserName->setText(option(QStringLiteral("UserName")));
    cbUsingFTP->setChecked(option(QStringLiteral("UsingFTP")) == QLatin1String("T"));
    lbPending->actions().value(0)->setEnabled(cbUsingFTP->isChecked());
    cbUsingExp->setChecked(option(QStringLiteral("UsingExp")) == QLatin1String("T"));
    const QString scheduler = option(QStringLiteral("UsingScheduler"));
    cbUsingScheduler->setChecked(scheduler == QLatin1String("T"));
    cbUsingEMail->setChecked(option(QStringLiteral("UsingEMail")) == QLatin1String("T"));

    edFTPHost->setText(option(QStringLiteral("FTPHost")));
    edFTPUser->setText(option(QStringLiteral("FTPUser")));
    edFTPPath->setText(option(QStringLiteral("FTPPath")));
    edPending->setText(option(QStringLiteral("PendingFolder")));
    cbInclSubFolder->setChecked(option(QStringLiteral("InclSubFolder")) == QLatin1String("T"));
    edDone->setText(option(QStringLiteral("DoneFolder")));
    cbExpLog->setChecked(option(QStringLiteral("ExpLog")) == QLatin1String("T"));
    edExpLogFolder->setText(option(QStringLiteral("ExpLogFolder")));
    edExportFolder->setText(option(QStringLiteral("ExportFolder")));
    // Dates are stored as seconds since the start of 1970: 86400 is 2 January 1970 in UTC. A blank
    // option leaves the box at its first value.
    const QString lastExp = option(QStringLiteral("LastDateExp"));
    if (!lastExp.trimmed().isEmpty())
        deLastDateExp->setDate(QDateTime::fromSecsSinceEpoch(StrToInt(lastExp)).date());
    edSMTPHost->setText(option(QStringLiteral("SMTPHost")));
    edSMTPUN->setText(option(QStringLiteral("SMTPUN")));
    edSMTPSender->setText(option(QStringLiteral("SMTPSender")));
    const QString sec = option(QStringLiteral("SMTPSec"));
    // A blank option keeps the first choice, while a text that is not a number selects entry 0.
    if (!sec.trimmed().isEmpty())
        cbSMTPSec->setCurrentIndex(numberOrZero(sec));
    const QString smtpPort = option(QStringLiteral("SMTPPort"));
    if (!smtpPort.trimmed().isEmpty())
        seSMTPPort->setValue(numberOrZero(smtpPort));
    const QStringList log = option(QStringLiteral("PostLog")).split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty string, which would otherwise show as a blank line
    // in the log.
    m_logLines = log.size() == 1 && log.first().isEmpty() ? QStringList() : log;
    edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));

    // These may stop the opening with their conversion error; what follows keeps its first values.
    const QString logCount = option(QStringLiteral("LogCount"));
    seLogCount->setValue(logCount.isEmpty() ? 0 : StrToInt(logCount));
    const QString port = option(QStringLiteral("FTPPortNo"));
    seFTPPort->setValue(port.isEmpty() ? 21 : StrToInt(port));
    const QString ftpAction = option(QStringLiteral("FTPAction"));
    // button() gives null for a number the group does not have, and the present choice then stays.
    if (QAbstractButton *button = rgFTPAction->button(ftpAction.isEmpty() ? 0 : StrToInt(ftpAction)))
        button->setChecked(true);
    const QString lastDate = option(QStringLiteral("LastDate"));
    if (!lastDate.isEmpty())
        deLastDate->setDateTime(QDateTime::fromSecsSinceEpoch(StrToInt(lastDate)));
    // The schedule's options are read only once UsingScheduler has been stored, whether as "T" or
    // not; until then the controls keep their first values.
    if (!scheduler.trimmed().isEmpty()) {
        const int type = numberOrZero(option(QStringLiteral("SchType")));
        if (QAbstractButton *button = RGSchType->button(type))
            button->setChecked(true);
        const QString time = option(QStringLiteral("SchTime"));
        if (!time.trimmed().isEmpty() && AutoSchedule::fractionToTime(time).isValid())
            edSchTime->setTime(AutoSchedule::fractionToTime(time));
        seSchMinutes->setValue(numberOrZero(option(QStringLiteral("SchMinutes"))));
        const QList<int> days = AutoSchedule::parseDays(option(QStringLiteral("SchDay")));
        // A day is the number of its row in the list, both here and when the countdown checks the
        // ticks.
        for (int i = 0; i < clbSchDay->count(); ++i)
            clbSchDay->item(i)->setCheckState(days.contains(i) ? Qt::Checked : Qt::Unchecked);
        setScheduleEnabled();
    }

    // The grid's column numbers are the table's field indexes, looked up by name.
    grdList->setTickColumn(cdsData.fieldIndex(QStringLiteral("CHECKED")));
    grdList->setColumnAlwaysHidden(cdsData.fieldIndex(QStringLiteral("FTYPE")));
    grdList->fitColumns();
    grdExp->setTickColumn(cdsDataExp.fieldIndex(QStringLiteral("CHECKED")));
    grdExp->fitColumns();
    try {
        GetDBInfo();
    } catch (const AppError &) {
        // a list file that is missing or unreadable just leaves the labels empty at opening
    }
}

// --- database check --------------------------------------------------------------------------

void TfmAutoImp::fillDatabaseList()
{
    // Loaded before the table is emptied, so a file that cannot be read leaves the previous
    // entries in place.
    const auto group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(
        edDCF->text(), InstallConfig(InstallConfig::FileNameBeside(m_optionPath)).DcfPassPhrase());
    cdsDCF.disableControls();
    cdsDCF.emptyDataSet();
    for (int i = 0; i < group->Count(); ++i) {
        const auto item = group->Items(i);
        cdsDCF.append();
        cdsDCF.setValue(QStringLiteral("Database"), item->Database());
        cdsDCF.setValue(QStringLiteral("CompanyName"), item->CompanyName());
        cdsDCF.setValue(QStringLiteral("Remark"), item->Remark());
        try {
            cdsDCF.setValue(QStringLiteral("Version"), item->Version());
        } catch (const AppError &) {
            // an entry without a version still names its database
        }
        cdsDCF.post();
    }
    cdsDCF.enableControls();
    cdsDCF.first();

    const QString chosen = edDatabase->currentData().toString();
    // The choice in the drop-down comes first; with none, as at opening, the name on the label,
    // read from LastDB, is looked for.
    const QString wanted = chosen.isEmpty() ? lbDBFile->text() : chosen;
    QList<DatabaseLookup::Entry> entries;
    for (int i = 0; i < cdsDCF.recordCount(); ++i)
        entries.append({cdsDCF.cellText(i, 0), cdsDCF.cellText(i, 1), cdsDCF.cellText(i, 2), cdsDCF.cellText(i, 3)});
    // setEntries blocks signals just until it returns, so the selection below needs a blocker of
    // its own. A wanted name that is not in the list gives -1 and leaves nothing chosen.
    const QSignalBlocker blocker(edDatabase);
    edDatabase->setEntries(entries);
    edDatabase->setCurrentIndex(edDatabase->findData(wanted));
}

void TfmAutoImp::GetDBInfo()
{
    if (edDCF->text().trimmed().isEmpty())
        return; // nothing chosen yet: nothing to check, and nothing to refuse
    m_host.ShowWait([this] {
        // This copy supplies the server and the folder; fillDatabaseList reads the file again for
        // the companies.
        const auto group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(
            edDCF->text(), InstallConfig(InstallConfig::FileNameBeside(m_optionPath)).DcfPassPhrase());
        fillDatabaseList();
        // A list without a server names companies that the program opens itself (embedded), as
        // `kestrix create` and the demo make them: as good for an unattended run as a server.
        const QString server = group->Server().trimmed();
        lbServer->setText(server.isEmpty() ? QStringLiteral("Embedded (this computer)") : group->Server());
        lbFolder->setText(group->Folder());
        // Read after the refill, which may have restored the choice from the label. With nothing
        // chosen, the label keeps its old name and LastDB is not rewritten.
        const QString database = edDatabase->currentData().toString();
        if (!database.isEmpty())
            lbDBFile->setText(database);
        // locate moves the table to the matching row, from which the remark is then read.
        if (cdsDCF.locate(QStringLiteral("Database"), lbDBFile->text()))
            lbRemark->setText(cdsDCF.asString(QStringLiteral("Remark")));
        for (QLabel *label : {lbServer, lbFolder, lbDBFile, lbRemark})
            setColour(label, QStringLiteral("blue"));
        // Comes after the loading, so a file that could not be read is not recorded here as the
        // last one used.
        WriteOption(m_optionPath, QStringLiteral("LastDCF"), edDCF->text(), kMemo);
        if (!database.isEmpty())
            WriteOption(m_optionPath, QStringLiteral("LastDB"), database, kMemo);
        updatePageButtons();
    });
}

void TfmAutoImp::btnDCFChosen(const QString &fileName)
{
    edDCF->setText(fileName);
    try {
        GetDBInfo();
    } catch (const AppError &) {
        // the labels show what could be read; the drop-down reports a bad file when it closes
    }
}

void TfmAutoImp::edDatabaseInitPopup()
{
    if (edDCF->text().trimmed().isEmpty())
        return;
    try {
        fillDatabaseList();
    } catch (const AppError &) {
        // the list stays empty; closing it runs the database check, which says what is wrong
    }
}

void TfmAutoImp::edDatabaseCloseUp()
{
    // Lets the error through to action(), where btnDCFChosen swallows it.
    action([this] { GetDBInfo(); });
}

// --- wizard ----------------------------------------------------------------------------------

bool TfmAutoImp::pageShown(int page) const
{
    // Four pages depend on their tick; the others are shown whenever the number is in range.
    switch (page) {
    case PageFTP: return cbUsingFTP->isChecked();
    case PageSchedule: return cbUsingScheduler->isChecked();
    case PageExport: return cbUsingExp->isChecked();
    case PageSMTP: return cbUsingEMail->isChecked();
    default: return page >= 0 && page < PageCount;
    }
}

QList<int> TfmAutoImp::shownPages() const
{
    QList<int> pages;
    for (int page = 0; page < PageCount; ++page)
        if (pageShown(page))
            pages << page;
    return pages;
}

int TfmAutoImp::currentPage() const
{
    return dxWC1->currentIndex();
}

void TfmAutoImp::nextPage()
{
    // Skips the pages whose tick is off: with FTP off and the scheduler on, Next goes from the
    // server page to the schedule. Behind the last shown page nothing happens.
    for (int page = currentPage() + 1; page < PageCount; ++page)
        if (pageShown(page))
            return showPage(page);
}

void TfmAutoImp::backPage()
{
    for (int page = currentPage() - 1; page >= 0; --page)
        if (pageShown(page))
            return showPage(page);
}

void TfmAutoImp::showPage(int page)
{
    dxWC1->setCurrentIndex(page);
    lbPageTitle->setText(pageTitle(page).replace(QStringLiteral("&&"), QStringLiteral("&")));
    updatePageButtons();
    switch (page) {
    case PageSchedule:
        // There is a single log box, which moves to whichever of the two pages is opened.
        moveLogTo(PageSchedule);
        // Any other stored version, a blank one included, rebuilds the list on entering the page.
        if (option(QStringLiteral("AutoPostListVersion")).trimmed() != QLatin1String("1"))
            action([this] { btnResetClick(); });
        break;
    case PageOthers:
        // Stores the edits made so far, so they do not wait for the window to close.
        action([this] { saveAutoPostList(); });
        moveLogTo(PageOthers);
        grdExp->fitColumns();
        break;
    default:
        break;
    }
}

void TfmAutoImp::updatePageButtons()
{
    const QList<int> pages = shownPages();
    const int page = currentPage();
    // With pages 0, 3 and 4 shown, page 0 offers just Next, page 3 both buttons and page 4 just
    // Back.
    btnBack->setEnabled(!pages.isEmpty() && page > pages.first());
    btnNext->setEnabled(!pages.isEmpty() && page < pages.last());
}

void TfmAutoImp::moveLogTo(int page)
{
    // Adding the box to another layout takes it out of the one it was in. A page without a slot
    // leaves it where it is.
    if (QVBoxLayout *slot = m_logSlots.value(page))
        slot->addWidget(edLog);
}

void TfmAutoImp::setScheduleEnabled()
{
    edSchTime->setEnabled(RGSchType->checkedId() == AutoSchedule::ByTime);
    seSchMinutes->setEnabled(RGSchType->checkedId() == AutoSchedule::ByMinutes);
}

void TfmAutoImp::chooseFolder(QLineEdit *box, const QString &title, const QString &startName)
{
    const QString start = QDir(m_host.programDir()).filePath(startName);
    // A start folder that does not exist is passed as an empty string, which leaves the starting
    // place to the dialog. Cancelling returns an empty name and the box keeps its text.
    const QString folder = QFileDialog::getExistingDirectory(this, title, QDir(start).exists() ? start : QString());
    if (!folder.isEmpty())
        box->setText(QDir::toNativeSeparators(folder));
}

// --- lists -----------------------------------------------------------------------------------

void TfmAutoImp::saveAutoPostList()
{
    if (!m_listLoaded)
        return; // a stored list that could not be read is left for "Reset List..." to replace
    // Ends an edit still open in the table, so that save is handed complete rows.
    if (cdsData.state() == MemTable::State::Edit || cdsData.state() == MemTable::State::Insert)
        cdsData.post();
    AutoPostList::save(m_optionPath, cdsData);
}

void TfmAutoImp::btnResetClick()
{
    m_host.ShowWait([this] { AutoPostList::reset(m_optionPath, cdsData); });
    // The list has just been replaced, so it may be saved again even if the stored one could not
    // be read at opening.
    m_listLoaded = true;
    grdList->fitColumns();
    grdList->setCurrentSourceRow(0);
    MessageLayer::information(this, QStringLiteral("Auto Post List Updated"));
}

void TfmAutoImp::cdsDataExpNewRecord()
{
    ExportList::appendRow(cdsDataExp);
    cdsDataExp.post();
    // recNo counts from 1 and the grid's source rows from 0, so record 4 is row 3. If a filter
    // hides the new row, the current cell does not move.
    grdExp->setCurrentSourceRow(cdsDataExp.recNo() - 1, cdsDataExp.fieldIndex(QStringLiteral("DESCRIPTION")));
}

void TfmAutoImp::cdsDataExpDelete()
{
    // The source row is needed here, since a filtered grid numbers its rows differently from the
    // table.
    const int row = grdExp->currentSourceRow();
    if (row < 0)
        return;
    if (MessageLayer::question(this, QStringLiteral("Delete record?")) != QMessageBox::Yes)
        return;
    cdsDataExp.setRecNo(row + 1);
    cdsDataExp.remove();
}

void TfmAutoImp::btnExpClick()
{
    const int current = grdExp->currentSourceRow();
    // Moves the table to the row marked in the grid; with none marked, the table's own current
    // record is exported.
    if (current >= 0)
        cdsDataExp.setRecNo(current + 1);
    if (cdsDataExp.isEmpty())
        return;
    m_host.ShowWait([this] {
        m_host.AddLog(QStringLiteral("Exporting CSV -") + cdsDataExp.asString(QStringLiteral("DESCRIPTION")));
        ExpCSV(m_host.serviceContext(), cdsDataExp.asString(QStringLiteral("ASQL")),
               cdsDataExp.asString(QStringLiteral("FNPath")));
    });
    MessageLayer::information(this, QStringLiteral("Export Done..."));
}

// --- FTP -------------------------------------------------------------------------------------

void TfmAutoImp::btnFTPTestClick()
{
    m_host.ShowWait([this] {
        const ServiceContext context = m_host.serviceContext();
        FtpClient::Settings settings;
        settings.host = edFTPHost->text();
        settings.user = edFTPUser->text();
        settings.port = seFTPPort->value();
        // An empty box means the stored password, which is kept scrambled and has to be
        // unscrambled for the connection.
        settings.password = edFTPPass->text().trimmed().isEmpty()
                                ? UnscrambleOptionText(option(QStringLiteral("FTPPass")))
                                : edFTPPass->text();
        settings.connectSeconds = context.ftpConnectSeconds;
        settings.stallSeconds = context.ftpStallSeconds;
        try {
            FtpClient client(settings);
            client.connect();
            AddLog(QStringLiteral("Connected to FTP...- Testing"));
            lbFTPStatus->setText(QStringLiteral("Connected..."));
            setColour(lbFTPStatus, QStringLiteral("blue"));
            // Host, user and password are stored here after connect() has succeeded, so a failed
            // test leaves these writes out. An empty password box does not overwrite the stored
            // password.
            WriteOption(m_optionPath, QStringLiteral("FTPHost"), edFTPHost->text(), kMemo);
            WriteOption(m_optionPath, QStringLiteral("FTPUser"), edFTPUser->text(), kMemo);
            if (!edFTPPass->text().trimmed().isEmpty())
                WriteOption(m_optionPath, QStringLiteral("FTPPass"), ScrambleOptionText(edFTPPass->text()), kMemo);
            AddLog(QStringLiteral("DisConnected From FTP...- Testing"));
            client.disconnect();
        } catch (const AppError &error) {
            // The log is saved as lines separated by line feeds, so a message of several lines is
            // joined into one entry.
            const QString text = QStringLiteral("Error : ") + QString(error.message()).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            AddLog(text);
            lbFTPStatus->setText(text);
            setColour(lbFTPStatus, QStringLiteral("red"));
        }
    });
}

void TfmAutoImp::TestFTPDLClick()
{
    GetFTPFile(m_host.serviceContext());
    // The log is read again after the download because AddLog saves m_logLines as a whole: an
    // outdated copy would overwrite whatever was added to the option meanwhile.
    const QStringList log = option(QStringLiteral("PostLog")).split(QLatin1Char('\n'));
    m_logLines = log.size() == 1 && log.first().isEmpty() ? QStringList() : log;
    edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
    AddLog(QStringLiteral("Done..."));
}

// --- schedule --------------------------------------------------------------------------------

void TfmAutoImp::btnSchTaskClick()
{
    const QDateTime current = now();
    const int type = RGSchType->checkedId();
    const AutoSchedule::Plan plan = AutoSchedule::start(current, type, edSchTime->time(), seSchMinutes->value());
    // For a start at a fixed time the minutes come out of the plan and are shown in their box,
    // which is disabled for that type.
    if (type == AutoSchedule::ByTime)
        seSchMinutes->setValue(plan.minutes);
    // The due time must be set before the timer starts, as each tick measures the seconds left
    // against it.
    FDateTimeTo = plan.due;
    SchTimer->start();
    btnSchTask->setText(QStringLiteral("Schedule Runing..."));
    AddLog(QStringLiteral("Schedule Runing...") + AutoSchedule::typeCaption(type));
    AddLog(QStringLiteral("Next Schedule...") + FDateTimeTo.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    // This line ends up on top of the log, where the countdown overwrites it second by second;
    // without it the "Next Schedule" line would be lost.
    AddLog(QStringLiteral("="));
}

void TfmAutoImp::SchTimerTimer()
{
    btnSchTask->setText(IntToTimeStr(AutoSchedule::secondsLeft(now(), FDateTimeTo)));
}

// Does more than format: it logs the countdown, and at 0 it ends this round and starts the next.
// The text returned is the one made before the restart.
QString TfmAutoImp::IntToTimeStr(qint64 seconds)
{
    const QString text = AutoSchedule::IntToTimeStr(seconds);
    AddLog(QStringLiteral("Count Down...") + text, 1);
    if (seconds == 0) {
        // Stopped before anything is logged, because AddLog lets events run and another tick could
        // enter here a second time.
        SchTimer->stop();
        QList<int> days;
        for (int i = 0; i < clbSchDay->count(); ++i)
            if (clbSchDay->item(i)->checkState() == Qt::Checked)
                days << i;
        if (AutoSchedule::dayTicked(now().date(), days))
            m_host.ShowWait([this] { AddLog(QStringLiteral("Yes...is running....")); });
        else
            AddLog(QStringLiteral("Skip Running Task..."));
        // Plans the next round whether today was ticked or skipped.
        btnSchTaskClick();
    }
    return text;
}

// --- the window's own log --------------------------------------------------------------------

void TfmAutoImp::AddLog(const QString &AStr, int AType)
{
    const QString line = QStringLiteral("[%1] %2 ").arg(now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), AStr);
    // A type other than 0 rewrites the newest line in place, so a countdown takes up one line
    // instead of one per second. Such a line is not saved at once but goes along with the next
    // save.
    if (AType != 0) {
        if (m_logLines.isEmpty())
            m_logLines << line;
        else
            m_logLines.first() = line;
        ++ACounter;
        edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
    } else {
        m_logLines.prepend(line);
        edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
        edLog->moveCursor(QTextCursor::Start);
        SaveLog();
        ACounter = 0;
        // Lets the window repaint during long work, but also lets clicks and timer ticks in, so
        // callers must have their state in order before they log.
        QCoreApplication::processEvents();
    }
    // ACounter counts the lines rewritten since the last new one. At one tick per second the log
    // is scrolled back to its top about every 100 seconds.
    if (ACounter == 100) {
        edLog->moveCursor(QTextCursor::Start);
        edLog->ensureCursorVisible();
        ACounter = 0;
        QCoreApplication::processEvents();
    }
}

void TfmAutoImp::SaveLog()
{
    const int keep = seLogCount->value();
    // Shortens the stored copy and not the log on screen. With 8 lines and a limit of 5 the newest
    // 5 are stored; a limit of 0 stores none.
    const QStringList lines = m_logLines.size() > keep ? m_logLines.mid(0, keep) : m_logLines;
    WriteOption(m_optionPath, QStringLiteral("PostLog"), lines.join(QLatin1Char('\n')), kMemo);
}

void TfmAutoImp::btnFinishClick()
{
    // Inside the main window the frame is what the user closes: closing only this page would
    // leave an empty frame behind, which the Window menu no longer lists.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

// Double-clicking a folder label opens its folder in the file manager.
bool TfmAutoImp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *label = qobject_cast<QLabel *>(watched); label && label->buddy()) {
            // The label's buddy is the box that holds the path. A double-click on such a label is
            // consumed even when the box is empty.
            if (auto *box = qobject_cast<QLineEdit *>(label->buddy()); box && !box->text().trimmed().isEmpty())
                DesktopServices::shellOpen(box->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter moves on to the next box and Shift+Enter back, as in a paper form.
void TfmAutoImp::keyPressEvent(QKeyEvent *event)
{
    // Arrives here when the focused control has not used the key itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmAutoImp::closeEvent(QCloseEvent *event)
{
    // Stopped first, so no tick can write to the log while it is being saved.
    SchTimer->stop();
    action([this] {
        SaveLog();
        // An unfinished row is posted before the list is written. The auto post list is not saved
        // here but in the destructor.
        if (cdsDataExp.state() == MemTable::State::Edit || cdsDataExp.state() == MemTable::State::Insert)
            cdsDataExp.post();
        if (m_expLoaded)
            ExportList::save(m_optionPath, cdsDataExp);
    });
    event->accept();
}
