/*
 * Builds the wizard's controls page by page and ties their change signals to stored option keys.
 * buildPages runs the page builders in turn and stacks the results, while connectOptions later
 * attaches handlers that turn a new value into text and pass it to store with its key and type
 * name. connectOptions uses the control pointers directly, so it must run after buildPages; the
 * defaults set while building therefore reach no store handler. One log box serves two pages,
 * which each register an empty slot for it in m_logSlots. Buttons that start work call their
 * handlers through action.
 */
#include "TfmAutoImp.h"

#include "AutoSchedule.h"
#include "CheckedListModel.h"
#include "DatabaseLookup.h"
#include "ListGrid.h"
#include "OptionScrambler.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

// The seven pages of the settings window and the bindings of their controls to option keys.

namespace {

// Type names passed to store as its last argument. Numbers travel as text even under kInteger, so
// a value of 30 minutes goes out as "30". A key should keep the same type name wherever it is
// written.
const QString kMemo = QStringLiteral("Memo");
const QString kString = QStringLiteral("String");
const QString kInteger = QStringLiteral("Integer");

// Switches are stored as the single letters T and F, so code that reads these keys has to compare
// with those letters.
QString boolText(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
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
    // The minimum date doubles as "no date": the box starts on it, and the date handlers in
    // connectOptions skip it. 1 January 1970 can therefore not be entered as a real date.
    box->setMinimumDate(QDate(1970, 1, 1));
    // Qt shows this text in place of the minimum date. It has to be a space, because an empty
    // string switches the feature off and the box would show 01/01/1970.
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(box->minimumDate());
    return box;
}

// Lays the widgets out from left to right. The layout has no parent yet, so the caller must add it
// to a form or box layout, which then takes it over and gives the widgets their parent.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return layout;
}

} // namespace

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

    // The log box is created before the pages because it belongs to none of them; moveLogTo places
    // it in a page's slot later.
    edLog = new QPlainTextEdit(this);
    edLog->setReadOnly(true);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);

    dxWC1 = new QStackedWidget(this);
    // The order of these calls sets the stack indices, from 0 for the server page to 6 for the
    // SMTP page, and must match the Page enum. Adding or moving a page means changing both.
    dxWC1->addWidget(buildServerPage());
    dxWC1->addWidget(buildFtpPage());
    dxWC1->addWidget(buildSchedulePage());
    dxWC1->addWidget(buildBizObjectsPage());
    dxWC1->addWidget(buildOthersPage());
    dxWC1->addWidget(buildExportPage());
    dxWC1->addWidget(buildSmtpPage());
    layout->addWidget(dxWC1, 1);
    // This must follow the page builders, since buildOthersPage is what registers the slot for
    // PageOthers in m_logSlots.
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
    connect(btnFinish, &QPushButton::clicked, this, &TfmAutoImp::btnFinishClick);
    setMinimumSize(640, 480);
}

QWidget *TfmAutoImp::buildServerPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edDCF = new QLineEdit;
    btnDCF = new QPushButton(QStringLiteral("..."));
    form->addRow(labelFor(tr("Database &List File"), edDCF), row({edDCF, btnDCF}));
    edDatabase = new DatabaseLookup;
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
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
    // An explicit hide keeps these two boxes out of sight even when the page itself is shown,
    // until setVisible(true) is called on them. They still exist and are connected like the other
    // switches.
    cbUsingExp->setVisible(false);
    cbUsingScheduler->setVisible(false);

    connect(btnDCF, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("Select Kestrix DCF File..."), QDir::currentPath(),
                                                          tr("DCF File (*.DCF);;All File (*.*)"));
        // The dialog returns an empty string when the user cancels, and the current file then
        // stays in place.
        if (!file.isEmpty())
            btnDCFChosen(file);
    });
    // The list is prepared just before it drops down. The choice is taken over on two signals,
    // because choosing with the arrow keys while the list is closed emits activated without any
    // list having opened. One choice from the open list may raise both, so edDatabaseCloseUp must
    // bear running twice.
    connect(edDatabase, &DatabaseLookup::listAboutToShow, this, [this] { edDatabaseInitPopup(); });
    connect(edDatabase, &DatabaseLookup::listClosed, this, [this] { edDatabaseCloseUp(); });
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
        // The loop index becomes the button id, and that id is what FTPAction stores: 0 deletes
        // the file, 1 moves it to the archive folder and 2 does nothing. Reordering the captions
        // would change the meaning of values already stored.
        rgFTPAction->addButton(button, i);
        boxLayout->addWidget(button);
    }
    // Checking a button from code emits no idClicked, so setting this default does not count as a
    // user's choice.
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
        // Caption and id come from the same number, so the SchType value stored by connectOptions
        // is also the index understood by AutoSchedule::typeCaption.
        auto *button = new QRadioButton(AutoSchedule::typeCaption(i));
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
    // The row number stands for the day, 0 for Monday to 6 for Sunday, and connectOptions collects
    // these numbers for SchDay. The order must stay as it is, whatever the translated names are.
    for (const QString &day : {tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"), tr("Friday"),
                               tr("Saturday"), tr("Sunday")}) {
        auto *item = new QListWidgetItem(day, clbSchDay);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Limits the list to its seven rows plus the frame and a small margin. With rows 20 pixels
    // high and a frame 1 pixel wide this gives 20 * 7 + 2 + 4 = 146. The items must already be
    // there, because sizeHintForRow(0) returns -1 for an empty list.
    clbSchDay->setMaximumHeight(clbSchDay->sizeHintForRow(0) * 7 + 2 * clbSchDay->frameWidth() + 4);
    btnSchTask = new QPushButton(tr("&Start Schedule..."));
    auto *top = new QHBoxLayout;
    top->addWidget(box, 1);
    top->addWidget(clbSchDay);
    layout->addLayout(top);
    layout->addWidget(btnSchTask);
    auto *slot = new QVBoxLayout;
    layout->addLayout(slot, 1);
    // Registers the stretchable space below the button as a place for the shared log box. It stays
    // empty while the log is on another page.
    m_logSlots.insert(PageSchedule, slot);
    connect(btnSchTask, &QPushButton::clicked, this, [this] { action([this] { btnSchTaskClick(); }); });
    // Brings the inputs in line with the default type chosen above. It comes last so that the type
    // buttons and inputs of this page exist; connectOptions calls it again after each click on a
    // type.
    setScheduleEnabled();
    return page;
}

QWidget *TfmAutoImp::buildBizObjectsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The model works on cdsData through a pointer, so the grid shows that table rather than a
    // copy of its own.
    m_listModel = new CheckedListModel(&cdsData, this);
    m_listModel->setEditable(true);
    // The list as a whole is editable, but these fields identify and order the entries and are
    // shown only.
    m_listModel->setReadOnlyFields({QStringLiteral("DESCRIPTION"), QStringLiteral("SEQ"), QStringLiteral("BIZOBJ"),
                                    QStringLiteral("FTYPE")});
    grdList = new ListGrid(m_listModel);
    grdList->setObjectName(QStringLiteral("cxGrid"));
    cxGrid = grdList->view();
    splReset = new QSplitter(Qt::Vertical);
    splReset->addWidget(grdList);
    auto *panel = new QWidget;
    auto *panelLayout = new QHBoxLayout(panel);
    btnReset = new QPushButton(tr("Reset List..."));
    panelLayout->addWidget(btnReset);
    panelLayout->addStretch();
    splReset->addWidget(panel);
    splReset->setCollapsible(1, true);
    // The sizes act as proportions, so the zero starts the lower panel collapsed and gives the
    // grid the whole height. The user has to drag the splitter handle up to reach the Reset
    // button, which keeps it from being pressed by accident.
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
    // With this policy a right click on the label opens a menu made of the label's own actions, so
    // the download test needs no button.
    lbPending->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *testDownload = new QAction(tr("Test FTP Download..."), lbPending);
    testDownload->setObjectName(QStringLiteral("TestFTPDL"));
    // This must remain the label's first action: the FTP switch in connectOptions enables and
    // disables it through actions().value(0).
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
    // Matches the unchecked state of cbExpLog. Its toggled signal fires only on a change, so
    // without these lines the folder box and button would start enabled beside an unticked switch.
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

    m_expModel = new CheckedListModel(&cdsDataExp, this);
    m_expModel->setEditable(true);
    m_expModel->setCaption(QStringLiteral("ASQL"), tr("SQL Query"));
    m_expModel->setCaption(QStringLiteral("FNPath"), tr("Export File Name"));
    grdExp = new ListGrid(m_expModel);
    grdExp->setObjectName(QStringLiteral("cxGridExp"));
    cxGridExp = grdExp->view();
    // The first callback adds a record and the second deletes one. Both go through action, like
    // the buttons, so an error in either is handled in the same way.
    grdExp->addNavigator([this] { action([this] { cdsDataExpNewRecord(); }); },
                         [this] { action([this] { cdsDataExpDelete(); }); });
    layout->addWidget(grdExp, 1);

    btnExp = new QPushButton(tr("&1. Test Export..."));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExp);
    layout->addLayout(buttons);

    connect(btnExport, &QPushButton::clicked, this,
            [this] { chooseFolder(edExportFolder, tr("Select Export Folder"), QStringLiteral("Export")); });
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
    // STARTTLS at index 1 and port 587 below form one of the pairs in the port table of
    // connectOptions; change the two defaults together.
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
    // Turns the typed name into capitals. textEdited fires only for the user's own edits, so the
    // setText call inside does not start this handler again, and a name set from code keeps its
    // case. setText moves the cursor to the end, so its position is put back; otherwise typing in
    // the middle of a name would jump after each letter.
    connect(edUserName, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int pos = edUserName->cursorPosition();
        edUserName->setText(text.toUpper());
        edUserName->setCursorPosition(pos);
    });
    connect(edUserName, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("UserName"), text, kMemo); });
    // A blank box, or one holding only spaces, writes nothing, so clearing it leaves the stored
    // password unchanged. The test trims the text but the value is passed on untrimmed, spaces
    // included, through ScrambleOptionText.
    connect(edPW, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            store(QStringLiteral("Password"), ScrambleOptionText(text), kMemo);
    });
    // clicked comes only from the user, whereas toggled would also fire when code sets the box.
    // The switch also controls the download test in the label's menu, and the page buttons are
    // refreshed because the switches decide which pages are shown.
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
    // A spin box reports each intermediate value while the user types: entering 2121 over a
    // selected 21 stores 2, 21, 212 and then 2121. The last write wins.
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
    // Any change to an item rebuilds the whole day list rather than adding or removing one day.
    // With Monday and Wednesday ticked, days holds 0 and 2 in ascending order; with nothing
    // ticked, an empty list is passed to formatDays.
    connect(clbSchDay, &QListWidget::itemChanged, this, [this] {
        QList<int> days;
        for (int i = 0; i < clbSchDay->count(); ++i)
            if (clbSchDay->item(i)->checkState() == Qt::Checked)
                days << i;
        store(QStringLiteral("SchDay"), AutoSchedule::formatDays(days), kMemo);
    });
    connect(edPending, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("PendingFolder"), text, kMemo); });
    // The two signals of this box have separate tasks. toggled follows every change, including one
    // made from code, so the Done folder controls always match the tick; clicked below writes the
    // key only when the user acts. Ticking disables the Done folder but leaves its text alone.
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
    // Uses the same split as the subfolder box: enabling follows toggled, storing follows clicked.
    // The sense is reversed here, since a tick enables the folder controls.
    connect(cbExpLog, &QCheckBox::toggled, this, [this](bool on) {
        edExpLogFolder->setEnabled(on);
        btnExpLog->setEnabled(on);
    });
    connect(cbExpLog, &QCheckBox::clicked, this,
            [this](bool on) { store(QStringLiteral("ExpLog"), boolText(on), kString); });
    connect(edExpLogFolder, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("ExpLogFolder"), text, kString); });
    // The date is stored as the seconds from the epoch to local midnight of that day. 2 January
    // 1970 gives 86400 in UTC but 79200 two hours east of it, so a reader must convert back in the
    // same time zone. The minimum date means blank and is skipped, so going back to it leaves the
    // stored date in place.
    connect(deLastDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (date != deLastDate->minimumDate())
            store(QStringLiteral("LastDate"), QString::number(date.startOfDay().toSecsSinceEpoch()), kMemo);
    });
    connect(seLogCount, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("LogCount"), QString::number(value), kMemo); });
    connect(edExportFolder, &QLineEdit::textChanged, this,
            [this](const QString &text) { store(QStringLiteral("ExportFolder"), text, kString); });
    // Follows the same rule as the last import date, but the key is written as a String and not as
    // a Memo.
    connect(deLastDateExp, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (date != deLastDateExp->minimumDate())
            store(QStringLiteral("LastDateExp"), QString::number(date.startOfDay().toSecsSinceEpoch()), kString);
    });
    // Makes a handler for one key that ignores blank text, so emptying the box keeps the last
    // stored value. The inner lambda copies key because it lives on in the connection long after
    // this call has returned and the reference is gone.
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
    // Choosing a security level also sets its usual port. Picking SSL/TLS gives index 2, so the
    // port becomes 465 and the port handler below stores it in turn. This replaces a port the user
    // had typed before.
    connect(cbSMTPSec, &QComboBox::currentIndexChanged, this, [this](int index) {
        store(QStringLiteral("SMTPSec"), QString::number(index), kInteger);
        // Runs parallel to the entries of cbSMTPSec: None, STARTTLS, SSL/TLS. A new entry there
        // needs a port here and a higher limit in the test below.
        static const int ports[] = {25, 587, 465};
        // An index of -1 means that nothing is selected and has no port. While options are being
        // loaded the port is left alone, since a stored custom port would otherwise be replaced by
        // the usual one.
        if (index >= 0 && index < 3 && !m_loading)
            seSMTPPort->setValue(ports[index]);
    });
    // Receives both typed ports and those set by the security handler. Setting the value it
    // already has emits nothing, so switching to STARTTLS with 587 in the box writes SMTPSec but
    // not SMTPPort.
    connect(seSMTPPort, &QSpinBox::valueChanged, this,
            [this](int value) { store(QStringLiteral("SMTPPort"), QString::number(value), kInteger); });
}

