/*
 * Runs the wizard in which an automatic import is set up. The constructor builds seven pages,
 * connects the controls to store, and lets Decorate fill them while m_loading mutes store; later
 * edits go into the option file at m_optionPath. The tables cdsData and cdsDataExp are edited in
 * grids and written back as whole lists. Page changes pass through showPage, with pageShown
 * leaving out pages whose box is not ticked. SchTimer counts down to FDateTimeTo and then plans
 * the next round. AddLog keeps one log, newest line first, that two pages share and SaveLog stores
 * with the options.
 */
#include "TfmAutoImp.h"

#include "AppError.h"
#include "AutoImpHost.h"
#include "AutoPostList.h"
#include "AutoSchedule.h"
#include "CheckedListModel.h"
#include "CsvExport.h"
#include "DesktopServices.h"
#include "ExportList.h"
#include "FtpClient.h"
#include "FtpFetch.h"
#include "InstallConfig.h"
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
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMemo = QStringLiteral("Memo");
const QString kString = QStringLiteral("String");
const QString kInteger = QStringLiteral("Integer");

// The strict reading of a stored number: blanks around it are allowed, but anything else, an empty
// text included, throws. Decorate therefore tests for an empty option before it calls this.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The lenient reading: a missing or malformed value becomes 0 and the opening goes on, where
// wholeNumber would stop it.
int numberOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString boolText(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

// An empty colour removes the style sheet, so the label goes back to the colour of its
// surroundings.
void setColour(QLabel *label, const QString &colour)
{
    label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
}

// A label whose "&" letter moves the focus to its box.
QLabel *labelFor(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// A date box that shows nothing until a date is chosen or read.
QDateEdit *dateBox()
{
    auto *box = new QDateEdit;
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box->setMinimumDate(QDate(1970, 1, 1));
    // Qt shows this text instead of the date while the box holds its minimum, so 01/01/1970 stands
    // for "no date". The dateChanged handlers compare with the same minimum before they store
    // anything.
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(box->minimumDate());
    return box;
}

// The layout is made without a parent; the form or layout it is added to takes it over, along with
// the widgets in it.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return layout;
}

} // namespace

// The option path is taken from the host once, so this window goes on writing to the same file for
// as long as it is open. The order of the steps matters: the two tables get their fields before
// buildPages ties models to them, the labels must exist before the event filter is installed, and
// showPage needs the ticks that Decorate has read, because they decide which buttons are enabled.
TfmAutoImp::TfmAutoImp(AutoImpHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_optionPath(host.sOptionPath())
{
    // Closing also destroys the window, so the destructor's work, saving the auto post list and
    // leaving the host's window list, follows each close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(host.lCaption());
    setObjectName(QStringLiteral("fmAutoImp"));
    SchTimer = new QTimer(this);
    SchTimer->setInterval(1000);
    connect(SchTimer, &QTimer::timeout, this, [this] { action([this] { SchTimerTimer(); }); });
    AutoPostList::define(cdsData);
    ExportList::define(cdsDataExp);
    buildPages();
    m_host.addWindow(windowTitle(), this);
    for (QLabel *label : {lbPending, lbDone, lbExport})
        label->installEventFilter(this);
    // Connected before Decorate on purpose: the toggled handlers then enable or disable the
    // dependent boxes while the options are being filled in, and m_loading keeps the same signals
    // from writing the values back.
    connectOptions();
    action([this] { Decorate(); });
    showPage(PageServer);
}

TfmAutoImp::~TfmAutoImp()
{
    SchTimer->stop();
    // An exception leaving a destructor ends the program, so a failed save is caught here. It goes
    // to the host's log, as this window's own log is about to disappear.
    try {
        saveAutoPostList();
    } catch (const AppError &error) {
        m_host.AddLog(QStringLiteral("Error : ") + error.message());
    }
    m_host.removeWindow(this);
}

QString TfmAutoImp::pageTitle(int page)
{
    static const QStringList titles = {
        QStringLiteral("Kestrix Server Information..."), QStringLiteral("FTP Information..."),
        QStringLiteral("Schedule Task Setting"),          QStringLiteral("Biz Object/Document Type..."),
        QStringLiteral("Event Log && Other Settings..."), QStringLiteral("Export CSV Settings..."),
        QStringLiteral("SMTP Email Setting..."),
    };
    // An index outside the list yields an empty title instead of an access out of range.
    return titles.value(page);
}

QString TfmAutoImp::option(const QString &key) const
{
    return ReadOption(m_optionPath, key);
}

void TfmAutoImp::store(const QString &key, const QVariant &value, const QString &type)
{
    // While Decorate fills the controls, their change signals arrive here too; without this test
    // each opening would rewrite the options with what was just read.
    if (m_loading)
        return;
    action([&] { WriteOption(m_optionPath, key, value, type); });
}

void TfmAutoImp::action(const std::function<void()> &work)
{
    MessageLayer::runAction(this, work);
}

// --- building --------------------------------------------------------------------------------

void TfmAutoImp::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    lbPageTitle = new QLabel(this);
    QFont font = lbPageTitle->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    lbPageTitle->setFont(font);
    layout->addWidget(lbPageTitle);

    // There is a single log box for two pages. It starts as a child of the window, and moveLogTo
    // later puts it into the slot of the page being shown.
    edLog = new QPlainTextEdit(this);
    edLog->setReadOnly(true);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);

    dxWC1 = new QStackedWidget(this);
    // The order of these calls gives each page its index in the stack. showPage passes its page
    // constant straight to setCurrentIndex, and pageTitle uses it as a list index, so constants,
    // calls and titles must stay in the same order.
    dxWC1->addWidget(buildServerPage());
    dxWC1->addWidget(buildFtpPage());
    dxWC1->addWidget(buildSchedulePage());
    dxWC1->addWidget(buildBizObjectsPage());
    dxWC1->addWidget(buildOthersPage());
    dxWC1->addWidget(buildExportPage());
    dxWC1->addWidget(buildSmtpPage());
    layout->addWidget(dxWC1, 1);
    // The page builders fill m_logSlots, so the log can be placed only after they have run.
    moveLogTo(PageOthers);

    btnBack = new QPushButton(tr("< &Back"), this);
    btnNext = new QPushButton(tr("&Next >"), this);
    btnFinish = new QPushButton(tr("&Finish"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnFinish);
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TfmAutoImp::backPage);
    connect(btnNext, &QPushButton::clicked, this, &TfmAutoImp::nextPage);
    // Finish does no saving itself: close leads to closeEvent, which stores the log and the export
    // list, and then to the destructor.
    connect(btnFinish, &QPushButton::clicked, this, &QWidget::close);
    setMinimumSize(640, 480);
}

QWidget *TfmAutoImp::buildServerPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edDCF = new QLineEdit;
    btnDCF = new QPushButton(QStringLiteral("..."));
    form->addRow(labelFor(tr("Database &List File"), edDCF), row({edDCF, btnDCF}));
    edDatabase = new QComboBox;
    form->addRow(tr("&Database"), edDatabase);
    lbServer = new QLabel;
    lbFolder = new QLabel;
    lbDBFile = new QLabel;
    lbRemark = new QLabel;
    form->addRow(tr("Server"), lbServer);
    form->addRow(tr("Folder"), lbFolder);
    form->addRow(tr("Database File"), lbDBFile);
    form->addRow(tr("Remark"), lbRemark);
    edUserName = new QLineEdit;
    edPW = new QLineEdit;
    edPW->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&User Name"), edUserName);
    form->addRow(tr("&Password"), edPW);
    cbUsingFTP = new QCheckBox(tr("Download From FTP"));
    cbUsingExp = new QCheckBox(tr("With Export CSV file"));
    cbUsingScheduler = new QCheckBox(tr("Use Build In Scheduler"));
    form->addRow(cbUsingFTP);
    form->addRow(cbUsingExp);
    form->addRow(cbUsingScheduler);
    // Hidden boxes still count: Decorate sets them from the options, and pageShown asks whether
    // they are ticked, not whether they can be seen. A stored "T" therefore still brings up the
    // page.
    cbUsingExp->setVisible(false);
    cbUsingScheduler->setVisible(false);

    connect(btnDCF, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Select Kestrix DCF File..."), QDir::currentPath(),
                                                          tr("DCF File (*.DCF);;All File (*.*)"));
        // A cancelled dialog returns an empty name, and the present list file then stays as it is.
        if (!file.isEmpty())
            btnDCFChosen(file);
    });
    // activated comes only from a choice made by the user, also when the same entry is picked
    // again. Selecting an entry in code, as fillDatabaseList does, therefore does not start
    // GetDBInfo once more.
    connect(edDatabase, qOverload<int>(&QComboBox::activated), this, [this] { edDatabaseCloseUp(); });
    return page;
}

QWidget *TfmAutoImp::buildFtpPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edFTPHost = new QLineEdit;
    edFTPUser = new QLineEdit;
    edFTPPass = new QLineEdit;
    edFTPPass->setEchoMode(QLineEdit::Password);
    edFTPPath = new QLineEdit;
    seFTPPort = new QSpinBox;
    seFTPPort->setRange(0, 65535);
    seFTPPort->setValue(21);
    seFTPPort->setToolTip(tr("Default 21"));
    form->addRow(tr("Host"), edFTPHost);
    form->addRow(tr("User Name"), edFTPUser);
    form->addRow(tr("Password"), edFTPPass);
    form->addRow(tr("Folder"), edFTPPath);
    form->addRow(tr("Port No."), seFTPPort);
    auto *box = new QGroupBox(tr("Action After Download"));
    auto *boxLayout = new QVBoxLayout(box);
    rgFTPAction = new QButtonGroup(this);
    const QStringList actions = {tr("Delete File"), tr("Move To Archive Folder"), tr("Do Nothing")};
    for (int i = 0; i < actions.size(); ++i) {
        auto *button = new QRadioButton(actions[i]);
        // The button's id is what gets stored as FTPAction: 0 deletes, 1 moves to the archive, 2
        // does nothing. Reordering the captions would change the meaning of options already
        // stored.
        rgFTPAction->addButton(button, i);
        boxLayout->addWidget(button);
    }
    rgFTPAction->button(0)->setChecked(true);
    form->addRow(box);
    btnFTPTest = new QPushButton(tr("&1. Test Connection..."));
    lbFTPStatus = new QLabel;
    form->addRow(btnFTPTest, lbFTPStatus);
    connect(btnFTPTest, &QPushButton::clicked, this, [this] { action([this] { btnFTPTestClick(); }); });
    return page;
}

QWidget *TfmAutoImp::buildSchedulePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(tr("Schedule Type  "));
    auto *boxLayout = new QVBoxLayout(box);
    RGSchType = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(AutoSchedule::typeCaption(i));
        // The id doubles as the schedule type that is stored as SchType and compared with
        // AutoSchedule::ByTime and ByMinutes, so captions and ids must keep their order.
        RGSchType->addButton(button, i);
        boxLayout->addWidget(button);
    }
    RGSchType->button(0)->setChecked(true);
    edSchTime = new QTimeEdit(QTime(9, 0));
    edSchTime->setDisplayFormat(QStringLiteral("HH:mm"));
    seSchMinutes = new QSpinBox;
    seSchMinutes->setRange(0, 999999);
    seSchMinutes->setValue(30);
    boxLayout->addLayout(row({new QLabel(tr("Time")), edSchTime, new QLabel(tr("Minutes")), seSchMinutes}));
    clbSchDay = new QListWidget;
    for (const QString &day : {tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"), tr("Friday"),
                               tr("Saturday"), tr("Sunday")}) {
        auto *item = new QListWidgetItem(day, clbSchDay);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Makes the list just high enough for the seven days without a scroll bar: with rows of 20
    // pixels and a frame of 1 this is 140 + 2 + 4 = 146.
    clbSchDay->setMaximumHeight(clbSchDay->sizeHintForRow(0) * 7 + 2 * clbSchDay->frameWidth() + 4);
    btnSchTask = new QPushButton(tr("&Start Schedule..."));
    auto *top = new QHBoxLayout;
    top->addWidget(box, 1);
    top->addWidget(clbSchDay);
    layout->addLayout(top);
    layout->addWidget(btnSchTask);
    auto *slot = new QVBoxLayout;
    layout->addLayout(slot, 1);
    // Registers the place where moveLogTo may put the shared log; a page without an entry here
    // cannot show it.
    m_logSlots.insert(PageSchedule, slot);
    connect(btnSchTask, &QPushButton::clicked, this, [this] { action([this] { btnSchTaskClick(); }); });
    // Checking a button in code does not send idClicked, so the matching input has to be enabled
    // by a direct call.
    setScheduleEnabled();
    return page;
}

QWidget *TfmAutoImp::buildBizObjectsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_listModel = new CheckedListModel(&cdsData, this);
    m_listModel->setEditable(true);
    // The grid is editable as a whole, but these fields describe the entry itself and are locked;
    // the remaining columns can be changed.
    m_listModel->setReadOnlyFields({QStringLiteral("DESCRIPTION"), QStringLiteral("SEQ"), QStringLiteral("BIZOBJ"),
                                    QStringLiteral("FTYPE")});
    cxGrid = new QTableView;
    cxGrid->setModel(m_listModel);
    cxGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid->verticalHeader()->setDefaultSectionSize(cxGrid->fontMetrics().height() + 6);
    splReset = new QSplitter(Qt::Vertical);
    splReset->addWidget(cxGrid);
    auto *panel = new QWidget;
    auto *panelLayout = new QHBoxLayout(panel);
    btnReset = new QPushButton(tr("Reset List..."));
    panelLayout->addWidget(btnReset);
    panelLayout->addStretch();
    splReset->addWidget(panel);
    splReset->setCollapsible(1, true);
    // The lower pane starts folded to nothing, so the reset button appears only after the splitter
    // handle has been dragged up.
    splReset->setSizes({1, 0});
    layout->addWidget(splReset);
    connect(btnReset, &QPushButton::clicked, this, [this] { action([this] { btnResetClick(); }); });
    return page;
}

QWidget *TfmAutoImp::buildOthersPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    edPending = new QLineEdit;
    auto *btnPending = new QPushButton(QStringLiteral("..."));
    lbPending = new QLabel(tr("Pe&nding Folder "));
    lbPending->setBuddy(edPending);
    // With this policy Qt builds the label's context menu from the actions added to it. The
    // download test must stay the first of them, because the UsingFTP handler and Decorate reach
    // it as actions().value(0).
    lbPending->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *testDownload = new QAction(tr("Test FTP Download..."), lbPending);
    testDownload->setObjectName(QStringLiteral("TestFTPDL"));
    lbPending->addAction(testDownload);
    form->addRow(lbPending, row({edPending, btnPending}));
    cbInclSubFolder = new QCheckBox(tr(" Include SubFolder File(s)..."));
    cbUsingEMail = new QCheckBox(tr(" EMail Log File..."));
    cbUsingEMail->setVisible(false);
    form->addRow(QString(), row({cbInclSubFolder, cbUsingEMail}));
    edDone = new QLineEdit;
    btnDone = new QPushButton(QStringLiteral("..."));
    lbDone = labelFor(tr("D&one Folder "), edDone);
    form->addRow(lbDone, row({edDone, btnDone}));
    cbExpLog = new QCheckBox(tr("Export Log File"));
    edExpLogFolder = new QLineEdit;
    btnExpLog = new QPushButton(QStringLiteral("..."));
    form->addRow(cbExpLog, row({edExpLogFolder, btnExpLog}));
    deLastDate = dateBox();
    seLogCount = new QSpinBox;
    seLogCount->setRange(0, 1000000);
    seLogCount->setSingleStep(100);
    form->addRow(tr("&Last Imported Date"), deLastDate);
    form->addRow(tr("&Keep Last Log Line..."), seLogCount);
    layout->addLayout(form);
    auto *slot = new QVBoxLayout;
    layout->addLayout(slot, 1);
    m_logSlots.insert(PageOthers, slot);
    // Decorate sends no toggled signal when the stored state is "not ticked", since the box
    // already is. The disabled state must therefore be set here to begin with.
    edExpLogFolder->setEnabled(false);
    btnExpLog->setEnabled(false);

    connect(btnPending, &QPushButton::clicked, this,
            [this] { chooseFolder(edPending, tr("Select Pending Folder"), QStringLiteral("Pending")); });
    connect(btnDone, &QPushButton::clicked, this,
            [this] { chooseFolder(edDone, tr("Select Done Folder"), QStringLiteral("Done")); });
    connect(btnExpLog, &QPushButton::clicked, this,
            [this] { chooseFolder(edExpLogFolder, tr("Select Log Folder"), QStringLiteral("Log")); });
    connect(testDownload, &QAction::triggered, this, [this] { action([this] { TestFTPDLClick(); }); });
    return page;
}

QWidget *TfmAutoImp::buildExportPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    edExportFolder = new QLineEdit;
    auto *btnExport = new QPushButton(QStringLiteral("..."));
    lbExport = labelFor(tr("&Export Folder "), edExportFolder);
    form->addRow(lbExport, row({edExportFolder, btnExport}));
    deLastDateExp = dateBox();
    form->addRow(tr("&Last Export Date"), deLastDateExp);
    layout->addLayout(form);

    // The model works directly on cdsDataExp, so edits in the grid change the table itself;
    // closeEvent writes it to the options.
    m_expModel = new CheckedListModel(&cdsDataExp, this);
    m_expModel->setEditable(true);
    m_expModel->setCaption(QStringLiteral("ASQL"), tr("SQL Query"));
    m_expModel->setCaption(QStringLiteral("FNPath"), tr("Export File Name"));
    cxGridExp = new QTableView;
    cxGridExp->setModel(m_expModel);
    cxGridExp->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridExp->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    layout->addWidget(cxGridExp, 1);

    auto *append = new QPushButton(tr("Append"));
    auto *remove = new QPushButton(tr("Delete"));
    btnExp = new QPushButton(tr("&1. Test Export..."));
    auto *navigator = row({append, remove});
    navigator->addStretch();
    navigator->addWidget(btnExp);
    layout->addLayout(navigator);

    connect(btnExport, &QPushButton::clicked, this,
            [this] { chooseFolder(edExportFolder, tr("Select Export Folder"), QStringLiteral("Export")); });
    connect(append, &QPushButton::clicked, this, [this] { action([this] { cdsDataExpNewRecord(); }); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const QModelIndex current = cxGridExp->currentIndex();
        if (!current.isValid())
            return;
        action([&] {
            // Model rows count from 0 and records from 1: grid row 2 is record 3. The record has
            // to be made current first, because remove takes no argument.
            cdsDataExp.setRecNo(current.row() + 1);
            cdsDataExp.remove();
        });
    });
    connect(btnExp, &QPushButton::clicked, this, [this] { action([this] { btnExpClick(); }); });
    return page;
}

QWidget *TfmAutoImp::buildSmtpPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edSMTPHost = new QLineEdit;
    cbSMTPSec = new QComboBox;
    cbSMTPSec->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    // STARTTLS and port 587 belong together as the starting values; the table in connectOptions
    // holds the same pairing for later changes.
    cbSMTPSec->setCurrentIndex(1);
    seSMTPPort = new QSpinBox;
    seSMTPPort->setRange(0, 65535);
    seSMTPPort->setValue(587);
    edSMTPUN = new QLineEdit;
    edSMTPPW = new QLineEdit;
    edSMTPPW->setEchoMode(QLineEdit::Password);
    edSMTPSender = new QLineEdit;
    form->addRow(tr("&SMTP Host"), edSMTPHost);
    form->addRow(tr("&Connection Security"), cbSMTPSec);
    form->addRow(tr("&Port"), seSMTPPort);
    form->addRow(tr("&User"), edSMTPUN);
    form->addRow(tr("&Password"), edSMTPPW);
    form->addRow(tr("Sender &Name"), edSMTPSender);
    return page;
}

// Every control writes its key as soon as its value changes (never while Decorate fills it).
void TfmAutoImp::connectOptions()
{
    connect(edUserName, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText puts the cursor at the end, so its place is kept and restored; otherwise typing
        // in the middle of a name would jump away after each letter. setText does not count as
        // user editing, so textEdited is not sent again.
        const int pos = edUserName->cursorPosition();
        edUserName->setText(text.toUpper());
        edUserName->setCursorPosition(pos);
    });
    connect(edUserName, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("UserName"), text, kMemo); });
    // The box opens empty even when a password is stored, so a blank one means "unchanged":
    // emptying it leaves the stored password alone. Text that is written goes through
    // ScrambleOptionText first.
    connect(edPW, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            store(QStringLiteral("Password"), ScrambleOptionText(text), kMemo);
    });
    // clicked is sent for the user's own clicks, not for setChecked, which is why Decorate sets
    // the state of the menu action itself.
    connect(cbUsingFTP, &QCheckBox::clicked, this, [this](bool on) {
        store(QStringLiteral("UsingFTP"), boolText(on), kMemo);
        lbPending->actions().value(0)->setEnabled(on);
        updatePageButtons();
    });
    connect(cbUsingExp, &QCheckBox::clicked, this, [this](bool on) {
        store(QStringLiteral("UsingExp"), boolText(on), kString);
        updatePageButtons();
    });
    connect(cbUsingScheduler, &QCheckBox::clicked, this, [this](bool on) {
        store(QStringLiteral("UsingScheduler"), boolText(on), kString);
        updatePageButtons();
    });
    connect(edFTPPath, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("FTPPath"), text, kMemo); });
    connect(seFTPPort, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("FTPPortNo"), QString::number(value), kMemo); });
    connect(rgFTPAction, &QButtonGroup::idClicked, this,
            [this](int id) { store(QStringLiteral("FTPAction"), QString::number(id), kMemo); });
    connect(RGSchType, &QButtonGroup::idClicked, this, [this](int id) {
        store(QStringLiteral("SchType"), QString::number(id), kInteger);
        setScheduleEnabled();
    });
    connect(edSchTime, &QTimeEdit::timeChanged, this,
            [this](QTime time) { store(QStringLiteral("SchTime"), AutoSchedule::timeToFraction(time), kString); });
    connect(seSchMinutes, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("SchMinutes"), QString::number(value), kInteger); });
    // Any change of a tick rebuilds the whole list of days. Positions count from 0 at Monday, so
    // Monday and Wednesday ticked pass 0 and 2 to formatDays.
    connect(clbSchDay, &QListWidget::itemChanged, this, [this] {
        QList<int> days;
        for (int i = 0; i < clbSchDay->count(); ++i)
            if (clbSchDay->item(i)->checkState() == Qt::Checked)
                days << i;
        store(QStringLiteral("SchDay"), AutoSchedule::formatDays(days), kMemo);
    });
    connect(edPending, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("PendingFolder"), text, kMemo); });
    // Split over two signals: toggled also fires when Decorate sets the box, so the Done folder
    // follows the stored value, while the clicked handler below writes the option.
    connect(cbInclSubFolder, &QCheckBox::toggled, this, [this](bool on) {
        edDone->setEnabled(!on);
        btnDone->setEnabled(!on);
    });
    connect(cbInclSubFolder, &QCheckBox::clicked, this,
            [this](bool on) { store(QStringLiteral("InclSubFolder"), boolText(on), kString); });
    connect(cbUsingEMail, &QCheckBox::clicked, this, [this](bool on) {
        store(QStringLiteral("UsingEMail"), boolText(on), kString);
        updatePageButtons();
    });
    connect(edDone, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("DoneFolder"), text, kString); });
    // The same split as for the subfolder box: toggled keeps the folder box in step, clicked
    // stores.
    connect(cbExpLog, &QCheckBox::toggled, this, [this](bool on) {
        edExpLogFolder->setEnabled(on);
        btnExpLog->setEnabled(on);
    });
    connect(cbExpLog, &QCheckBox::clicked, this,
            [this](bool on) { store(QStringLiteral("ExpLog"), boolText(on), kString); });
    connect(edExpLogFolder, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("ExpLogFolder"), text, kString); });
    connect(deLastDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        // The minimum is the "no date" value and is not stored. Other dates are saved as the
        // seconds of that day's local midnight; in UTC, 02/01/1970 becomes 86400.
        if (date != deLastDate->minimumDate())
            store(QStringLiteral("LastDate"), QString::number(date.startOfDay().toSecsSinceEpoch()), kMemo);
    });
    connect(seLogCount, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("LogCount"), QString::number(value), kMemo); });
    connect(edExportFolder, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("ExportFolder"), text, kString); });
    connect(deLastDateExp, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (date != deLastDateExp->minimumDate())
            store(QStringLiteral("LastDateExp"), QString::number(date.startOfDay().toSecsSinceEpoch()), kString);
    });
    // Makes a slot for one key. The inner lambda holds its own copy of key, because it runs long
    // after this call has returned. As a blank text is skipped, emptying such a box leaves the
    // last stored value in place.
    const auto storeIfNotBlank = [this](const QString &key) {
        return [this, key](const QString &text) {
            if (!text.trimmed().isEmpty())
                store(key, text, kString);
        };
    };
    connect(edSMTPHost, &QLineEdit::textChanged, this, storeIfNotBlank(QStringLiteral("SMTPHost")));
    connect(edSMTPUN, &QLineEdit::textChanged, this, storeIfNotBlank(QStringLiteral("SMTPUN")));
    connect(edSMTPSender, &QLineEdit::textChanged, this, storeIfNotBlank(QStringLiteral("SMTPSender")));
    connect(edSMTPPW, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            store(QStringLiteral("SMTPPW"), ScrambleOptionText(text), kString);
    });
    connect(cbSMTPSec, &QComboBox::currentIndexChanged, this, [this](int index) {
        store(QStringLiteral("SMTPSec"), QString::number(index), kInteger);
        static const int ports[] = {25, 587, 465};
        // Picking a security level proposes its usual port, for instance 465 for SSL/TLS, and
        // setValue lets the port's own handler store it. During loading this is held back, since
        // the stored port is read separately.
        if (index >= 0 && index < 3 && !m_loading)
            seSMTPPort->setValue(ports[index]);
    });
    connect(seSMTPPort, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("SMTPPort"), QString::number(value), kInteger); });
}

// --- opening ---------------------------------------------------------------------------------

void TfmAutoImp::Decorate()
{
    m_loading = true;
    // The guard also runs when a conversion below throws. Without it m_loading would stay set, and
    // store would silently drop each later edit.
    const auto done = qScopeGuard([this] {
        m_loading = false;
        edPW->clear();
        edFTPPass->clear();
        edSMTPPW->clear();
        updatePageButtons();
    });
    // The order of the fields counts: fillDatabaseList reads Database as column 0 and CompanyName
    // as column 1.
    cdsDCF.clear();
    cdsDCF.addField(QStringLiteral("Database"), FieldType::String, 100);
    cdsDCF.addField(QStringLiteral("CompanyName"), FieldType::WideString, 200);
    cdsDCF.addField(QStringLiteral("Remark"), FieldType::WideString, 100);
    cdsDCF.addField(QStringLiteral("Version"), FieldType::Integer);
    cdsDCF.createDataSet();

    AutoPostList::load(m_optionPath, cdsData);
    // Set only once load has returned. If load throws, the flag stays off and saveAutoPostList
    // will not write a half-filled table over the stored list; m_expLoaded does the same for the
    // export list in closeEvent.
    m_listLoaded = true;
    ExportList::load(m_optionPath, cdsDataExp);
    m_expLoaded = true;

    edDCF->setText(option(QStringLiteral("LastDCF")));
    // Must be filled before GetDBInfo runs at the end: with nothing selected yet, fillDatabaseList
    // takes this label as the database to preselect.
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
    const QString lastExp = option(QStringLiteral("LastDateExp"));
    if (!lastExp.trimmed().isEmpty())
        deLastDateExp->setDate(QDateTime::fromSecsSinceEpoch(wholeNumber(lastExp)).date());
    edSMTPHost->setText(option(QStringLiteral("SMTPHost")));
    edSMTPUN->setText(option(QStringLiteral("SMTPUN")));
    edSMTPSender->setText(option(QStringLiteral("SMTPSender")));
    const QString sec = option(QStringLiteral("SMTPSec"));
    // A missing option keeps STARTTLS, while one that is not a number reads as 0, which is "None".
    if (!sec.trimmed().isEmpty())
        cbSMTPSec->setCurrentIndex(numberOrZero(sec));
    const QString smtpPort = option(QStringLiteral("SMTPPort"));
    if (!smtpPort.trimmed().isEmpty())
        seSMTPPort->setValue(numberOrZero(smtpPort));
    const QStringList log = option(QStringLiteral("PostLog")).split(QLatin1Char('\n'));
    // Splitting an empty text gives a list with one empty string. It is turned into an empty list,
    // or the log would begin with a blank line.
    m_logLines = log.size() == 1 && log.first().isEmpty() ? QStringList() : log;
    edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));

    // These may stop the opening with their conversion error; what follows keeps its first values.
    const QString logCount = option(QStringLiteral("LogCount"));
    seLogCount->setValue(logCount.isEmpty() ? 0 : wholeNumber(logCount));
    const QString port = option(QStringLiteral("FTPPortNo"));
    seFTPPort->setValue(port.isEmpty() ? 21 : wholeNumber(port));
    const QString ftpAction = option(QStringLiteral("FTPAction"));
    // An id without a button gives a null pointer, and the first action then stays checked.
    if (QAbstractButton *button = rgFTPAction->button(ftpAction.isEmpty() ? 0 : wholeNumber(ftpAction)))
        button->setChecked(true);
    const QString lastDate = option(QStringLiteral("LastDate"));
    if (!lastDate.isEmpty())
        deLastDate->setDateTime(QDateTime::fromSecsSinceEpoch(wholeNumber(lastDate)));
    // The test is whether the option exists, not whether it is "T": a stored "F" still loads the
    // schedule, while a missing one leaves 09:00 and 30 minutes in place.
    if (!scheduler.trimmed().isEmpty()) {
        const int type = numberOrZero(option(QStringLiteral("SchType")));
        if (QAbstractButton *button = RGSchType->button(type))
            button->setChecked(true);
        const QString time = option(QStringLiteral("SchTime"));
        // A fraction that gives no valid time is ignored, and the box keeps the time it had.
        if (!time.trimmed().isEmpty() && AutoSchedule::fractionToTime(time).isValid())
            edSchTime->setTime(AutoSchedule::fractionToTime(time));
        seSchMinutes->setValue(numberOrZero(option(QStringLiteral("SchMinutes"))));
        const QList<int> days = AutoSchedule::parseDays(option(QStringLiteral("SchDay")));
        for (int i = 0; i < clbSchDay->count(); ++i)
            clbSchDay->item(i)->setCheckState(days.contains(i) ? Qt::Checked : Qt::Unchecked);
        setScheduleEnabled();
    }

    fitColumns(cxGrid);
    cxGrid->setColumnHidden(cdsData.fieldIndex(QStringLiteral("FTYPE")), true);
    fitColumns(cxGridExp);
    try {
        GetDBInfo();
    } catch (const AppError &) {
        // a list file that is missing or unreadable just leaves the labels empty at opening
    }
}

// --- database check --------------------------------------------------------------------------

void TfmAutoImp::fillDatabaseList()
{
    // The file is read before the old entries are emptied, so one that cannot be loaded leaves the
    // table and the drop-down as they were.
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

    // The choice must be read before clear removes it. The current selection wins; at the first
    // filling there is none, and the stored database in lbDBFile is used instead.
    const QString chosen = edDatabase->currentData().toString();
    const QString wanted = chosen.isEmpty() ? lbDBFile->text() : chosen;
    const QSignalBlocker blocker(edDatabase);
    edDatabase->clear();
    // The list shows the company name and carries the database as item data, which is the value
    // GetDBInfo reads and stores.
    for (int i = 0; i < cdsDCF.recordCount(); ++i)
        edDatabase->addItem(cdsDCF.cellText(i, 1), cdsDCF.cellText(i, 0));
    // A database that is not in this list gives -1: nothing is selected, and GetDBInfo then leaves
    // lbDBFile unchanged.
    edDatabase->setCurrentIndex(edDatabase->findData(wanted));
}

void TfmAutoImp::GetDBInfo()
{
    if (edDCF->text().trimmed().isEmpty())
        return; // nothing chosen yet: nothing to check, and nothing to refuse
    m_host.ShowWait([this] {
        // The group is loaded here for its server and folder; fillDatabaseList loads the file
        // again for itself. If either load throws, the labels and m_nextAllowed keep their earlier
        // values.
        const auto group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(
            edDCF->text(), InstallConfig(InstallConfig::FileNameBeside(m_optionPath)).DcfPassPhrase());
        fillDatabaseList();
        const QString server = group->Server().trimmed();
        lbServer->setText(server.isEmpty() ? QStringLiteral("Standalone") : group->Server());
        lbFolder->setText(group->Folder());
        const QString database = edDatabase->currentData().toString();
        if (!database.isEmpty())
            lbDBFile->setText(database);
        // locate makes the matching record the current one, which is the record asString reads
        // from. Without a match the old remark stays.
        if (cdsDCF.locate(QStringLiteral("Database"), lbDBFile->text()))
            lbRemark->setText(cdsDCF.asString(QStringLiteral("Remark")));
        if (!server.isEmpty()) {
            for (QLabel *label : {lbServer, lbFolder, lbDBFile, lbRemark})
                setColour(label, QStringLiteral("blue"));
            // The list file and database are stored only on this branch, so looking at a
            // standalone list does not replace the last usable choice in the options.
            m_nextAllowed = true;
            WriteOption(m_optionPath, QStringLiteral("LastDCF"), edDCF->text(), kMemo);
            if (!database.isEmpty())
                WriteOption(m_optionPath, QStringLiteral("LastDB"), database, kMemo);
        } else {
            lbRemark->setText(QStringLiteral("STANDALONE NOT SUPPORT AUTO IMPORT"));
            setColour(lbRemark, QStringLiteral("red"));
            // A list without a server stops the wizard here: updatePageButtons keeps Next disabled
            // until a list with a server is read.
            m_nextAllowed = false;
        }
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

void TfmAutoImp::edDatabaseCloseUp()
{
    action([this] { GetDBInfo(); });
}

// --- wizard ----------------------------------------------------------------------------------

bool TfmAutoImp::pageShown(int page) const
{
    // Four pages depend on their tick box; any other number counts as shown when it lies in the
    // range of pages. Both the page buttons and the movement between pages rely on this one
    // answer.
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
    // Goes to the nearest later page that is shown. With the scheduler box not ticked, Next leads
    // from the FTP page straight to the list of document types; past the last shown page nothing
    // happens.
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

// All page changes end here, so work that belongs to entering a page is done here as well,
// whichever direction the user came from.
void TfmAutoImp::showPage(int page)
{
    dxWC1->setCurrentIndex(page);
    // The titles double the ampersand as for a caption with an access key. A label without a buddy
    // shows both, so they are reduced to one.
    lbPageTitle->setText(pageTitle(page).replace(QStringLiteral("&&"), QStringLiteral("&")));
    updatePageButtons();
    switch (page) {
    case PageSchedule:
        moveLogTo(PageSchedule);
        // An option file not marked with list version 1 gets its list reset on entering this page,
        // before a schedule can be started from it.
        if (option(QStringLiteral("AutoPostListVersion")).trimmed() != QLatin1String("1"))
            action([this] { btnResetClick(); });
        break;
    case PageOthers:
        // The list page comes before this one, so its edits are written on arrival here; the
        // destructor saves them once more at the end.
        action([this] { saveAutoPostList(); });
        moveLogTo(PageOthers);
        fitColumns(cxGridExp);
        break;
    default:
        break;
    }
}

void TfmAutoImp::updatePageButtons()
{
    const QList<int> pages = shownPages();
    const int page = currentPage();
    // The ends are taken from the shown pages, not from all of them: if the last page is hidden,
    // Next is already disabled on the one before it.
    btnBack->setEnabled(!pages.isEmpty() && page > pages.first());
    btnNext->setEnabled(m_nextAllowed && !pages.isEmpty() && page < pages.last());
}

void TfmAutoImp::moveLogTo(int page)
{
    // Adding the box to a layout on another page also takes it out of the old one, so the log is
    // in one place at a time. A page without a slot leaves it where it is.
    if (QVBoxLayout *slot = m_logSlots.value(page))
        slot->addWidget(edLog);
}

void TfmAutoImp::setScheduleEnabled()
{
    edSchTime->setEnabled(RGSchType->checkedId() == AutoSchedule::ByTime);
    seSchMinutes->setEnabled(RGSchType->checkedId() == AutoSchedule::ByMinutes);
}

void TfmAutoImp::fitColumns(QTableView *view)
{
    view->resizeColumnsToContents();
}

void TfmAutoImp::chooseFolder(QLineEdit *box, const QString &title, const QString &startName)
{
    const QString start = QDir(m_host.programDir()).filePath(startName);
    // The dialog opens in the program's own subfolder of that name when there is one; otherwise
    // the start is left to Qt.
    const QString folder = QFileDialog::getExistingDirectory(this, title, QDir(start).exists() ? start : QString());
    // Setting the text fires the box's textChanged handler, and that is what stores the chosen
    // folder.
    if (!folder.isEmpty())
        box->setText(QDir::toNativeSeparators(folder));
}

// --- lists -----------------------------------------------------------------------------------

void TfmAutoImp::saveAutoPostList()
{
    if (!m_listLoaded)
        return; // a stored list that could not be read is left for "Reset List..." to replace
    // A row still being edited is not part of the table until it is posted, so it is posted first
    // or the last change would be missing from the saved list.
    if (cdsData.state() == MemTable::State::Edit || cdsData.state() == MemTable::State::Insert)
        cdsData.post();
    AutoPostList::save(m_optionPath, cdsData);
}

void TfmAutoImp::btnResetClick()
{
    m_host.ShowWait([this] { AutoPostList::reset(m_optionPath, cdsData); });
    // After a reset the table holds a complete list again, so saving is allowed from now on even
    // if the stored list could not be read at opening.
    m_listLoaded = true;
    fitColumns(cxGrid);
    cxGrid->setCurrentIndex(m_listModel->index(0, 0));
    MessageLayer::information(this, QStringLiteral("Auto Post List Updated"));
}

void TfmAutoImp::cdsDataExpNewRecord()
{
    ExportList::appendRow(cdsDataExp);
    cdsDataExp.post();
    // The record number counts from 1 and the model's rows from 0, hence the - 1. The cursor lands
    // on the new row's description, ready for typing.
    cxGridExp->setCurrentIndex(m_expModel->index(cdsDataExp.recNo() - 1, cdsDataExp.fieldIndex(QStringLiteral("DESCRIPTION"))));
}

void TfmAutoImp::btnExpClick()
{
    const QModelIndex current = cxGridExp->currentIndex();
    // The grid's selection decides which record is exported; with nothing selected it is whatever
    // record the table is on.
    if (current.isValid())
        cdsDataExp.setRecNo(current.row() + 1);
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
        // A blank box stands for the stored password, since the box opens empty. A typed one is
        // used for this test before it has been stored.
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
            // Host, user and password are written only here, after connect has succeeded. So a
            // login that failed does not replace a working one, unlike the folder and port, which
            // are stored as they change.
            WriteOption(m_optionPath, QStringLiteral("FTPHost"), edFTPHost->text(), kMemo);
            WriteOption(m_optionPath, QStringLiteral("FTPUser"), edFTPUser->text(), kMemo);
            if (!edFTPPass->text().trimmed().isEmpty())
                WriteOption(m_optionPath, QStringLiteral("FTPPass"), ScrambleOptionText(edFTPPass->text()), kMemo);
            AddLog(QStringLiteral("DisConnected From FTP...- Testing"));
            client.disconnect();
        } catch (const AppError &error) {
            // Log entries are separated by line breaks when stored, so a message of several lines
            // is joined into one; otherwise it would come back as separate entries.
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
    // SaveLog writes the whole log from m_logLines. Lines added to the stored log in the meantime
    // must be read in first, or the AddLog below would overwrite them with the older state.
    const QStringList log = option(QStringLiteral("PostLog")).split(QLatin1Char('\n'));
    m_logLines = log.size() == 1 && log.first().isEmpty() ? QStringList() : log;
    edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
    AddLog(QStringLiteral("Done..."));
}

// --- schedule --------------------------------------------------------------------------------

void TfmAutoImp::btnSchTaskClick()
{
    // Called by the button and again by IntToTimeStr after each round, so every round is planned
    // from the settings as they are at that moment.
    const QDateTime current = now();
    const int type = RGSchType->checkedId();
    const AutoSchedule::Plan plan = AutoSchedule::start(current, type, edSchTime->time(), seSchMinutes->value());
    // For a fixed time the number of minutes follows from the plan and is shown in the disabled
    // box; its change handler stores it as well.
    if (type == AutoSchedule::ByTime)
        seSchMinutes->setValue(plan.minutes);
    FDateTimeTo = plan.due;
    SchTimer->start();
    btnSchTask->setText(QStringLiteral("Schedule Runing..."));
    AddLog(QStringLiteral("Schedule Runing...") + AutoSchedule::typeCaption(type));
    AddLog(QStringLiteral("Next Schedule...") + FDateTimeTo.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    // This entry ends up on top of the log, and the countdown then overwrites it each second.
    // Without it the first tick would replace the "Next Schedule..." line.
    AddLog(QStringLiteral("="));
}

void TfmAutoImp::SchTimerTimer()
{
    // Runs once a second. The call does more than format: IntToTimeStr also logs the countdown and
    // starts the next round when the time is up.
    btnSchTask->setText(IntToTimeStr(AutoSchedule::secondsLeft(now(), FDateTimeTo)));
}

QString TfmAutoImp::IntToTimeStr(qint64 seconds)
{
    const QString text = AutoSchedule::IntToTimeStr(seconds);
    // Type 1 replaces the top line instead of adding one, so a long countdown does not fill the
    // log.
    AddLog(QStringLiteral("Count Down...") + text, 1);
    if (seconds == 0) {
        // Stopped before anything else, because a normal AddLog processes events and a tick
        // delivered there would enter this method again. btnSchTaskClick starts the timer anew.
        SchTimer->stop();
        QList<int> days;
        for (int i = 0; i < clbSchDay->count(); ++i)
            if (clbSchDay->item(i)->checkState() == Qt::Checked)
                days << i;
        if (AutoSchedule::dayTicked(now().date(), days))
            m_host.ShowWait([this] { AddLog(QStringLiteral("Yes...is running....")); });
        else
            AddLog(QStringLiteral("Skip Running Task..."));
        // The next round is planned whether or not today is ticked, so the schedule carries on
        // past the days that are left out.
        btnSchTaskClick();
    }
    return text;
}

// --- the window's own log --------------------------------------------------------------------

void TfmAutoImp::AddLog(const QString &AStr, int AType)
{
    // Both values are put in by one arg call, so a "%1" inside the message itself is left as it
    // is.
    const QString line = QStringLiteral("[%1] %2 ").arg(now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), AStr);
    if (AType != 0) {
        // first() needs an element, so an update that meets an empty log adds its line instead.
        if (m_logLines.isEmpty())
            m_logLines << line;
        else
            m_logLines.first() = line;
        ++ACounter;
        edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
    } else {
        // Newest first: a normal entry goes on top and is stored at once, whereas the replaced
        // countdown lines above are not written until the next normal entry or the closing.
        m_logLines.prepend(line);
        edLog->setPlainText(m_logLines.join(QLatin1Char('\n')));
        edLog->moveCursor(QTextCursor::Start);
        SaveLog();
        ACounter = 0;
        // Lets the box repaint during long work on this thread. It also means that clicks and
        // timer ticks can be handled inside AddLog, which callers have to allow for.
        QCoreApplication::processEvents();
    }
    // ACounter counts the updates since the last normal entry. After 100 of them, about 100
    // seconds of countdown, the view is brought back to the top line.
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
    const QStringList lines = m_logLines.size() > keep ? m_logLines.mid(0, keep) : m_logLines;
    WriteOption(m_optionPath, QStringLiteral("PostLog"), lines.join(QLatin1Char('\n')), kMemo);
}

// Double-clicking a folder label opens its folder in the file manager.
bool TfmAutoImp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The label's buddy leads to its box, so one filter serves all three folder labels without
        // a table of pairs.
        if (auto *label = qobject_cast<QLabel *>(watched); label && label->buddy()) {
            if (auto *box = qobject_cast<QLineEdit *>(label->buddy()); box && !box->text().trimmed().isEmpty())
                DesktopServices::shellOpen(box->text());
            // The double click counts as handled even when the box is blank and nothing is opened.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter moves on to the next box and Shift+Enter back, as in a paper form.
void TfmAutoImp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The argument is true for forward: Enter without Shift moves on, with Shift it moves
        // back.
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmAutoImp::closeEvent(QCloseEvent *event)
{
    // No tick may start a new round while the window is closing.
    SchTimer->stop();
    action([this] {
        SaveLog();
        // As with the post list, a row still being edited must be posted before saving, or its
        // changes would be left out.
        if (cdsDataExp.state() == MemTable::State::Edit || cdsDataExp.state() == MemTable::State::Insert)
            cdsDataExp.post();
        if (m_expLoaded)
            ExportList::save(m_optionPath, cdsDataExp);
    });
    // Accepted after the action in any case, so the close goes ahead whatever became of the
    // saving. The auto post list follows in the destructor.
    event->accept();
}
