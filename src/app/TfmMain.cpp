/*
 * Builds the main window and ties the log, the Kestrix connection, the import services, the
 * unattended run and the child windows together. The constructor makes services and hosts first,
 * then the widgets, and ends with FormCreate(), which chooses the folders, sets the mode and logs
 * in. A menu item stores hand-over fields such as lCaption and lBizType and then creates a child
 * window, which reads them through its host. While a run is going, a stop signal, a failed save of
 * the log, a lost connection and an attempt to close each ask it to stop at the next row instead
 * of cutting it off.
 */
#include "TfmMain.h"

#include "AppError.h"
#include "AppTitle.h"
#include "AutoRun.h"
#include "CommonFolder.h"
#include "CompanyUnreachable.h"
#include "DataPacket.h"
#include "DesktopServices.h"
#include "ImportServices.h"
#include "InstallConfig.h"
#include "ReaderLimits.h"
#include "ServiceFunctions.h"
#include "LockKeys.h"
#include "LogPane.h"
#include "MainAutoImpHost.h"
#include "MainAutoRunHost.h"
#include "MainImportHost.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "ProgramInfo.h"
#include "ShowWait.h"
#include "StatusLineButton.h"
#include "StopSignals.h"
#include "TfmAbout.h"
#include "TfmAutoImp.h"
#include "TfmOptions.h"
#include "MdiChildFit.h"
#include "WindowGeometry.h"
#include "TfmBatchDel.h"
#include "TfmImportWindow.h"
#include "WindowFactory.h"
#include "WindowMenuItems.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

// More than a title: actCloseAllExecute() spares the window that bears it, and the unattended run
// finds an open settings window by it. A settings window with another title would be missed by
// both.
const QString TfmMain::kAutoImportCaption = QStringLiteral("Auto Import Settings...");

StartupContext StartupContext::fromApplication()
{
    StartupContext context;
    context.programDir = QCoreApplication::applicationDirPath();
    context.documentsDir = DesktopServices::documentsFolder();
    if (context.documentsDir.isEmpty())
        context.documentsDir = QDir::homePath(); // never a tree at the root of the file system
    // Drops the program's own path, so that startedAuto() finds the first real argument at the
    // front.
    context.arguments = QCoreApplication::arguments().mid(1);
    return context;
}

TfmMain::TfmMain(const StartupContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_kestrix(m_log)
{
    setObjectName(QStringLiteral("fmMain"));
    // The company follows " - " once Kestrix reports a login.
    setWindowTitle(QStringLiteral("Kestrix Text Import"));
    // Has to be in place before FormCreate() at the end of this constructor, which logs in.
    if (m_context.serverFactory)
        m_kestrix.setServerFactory(m_context.serverFactory);
    m_kestrix.onCaption = [this](const QString &caption) { setWindowTitle(caption); };

    ServiceContext services;
    // These functions read the window's members when they are called, not now. sOptionPath, for
    // one, is only chosen later, in FormCreate().
    services.addLog = [this](const QString &text, int kind) { AddLog(text, kind); };
    services.bizApp = [this]() -> KxServer & {
        // The services want a reference, so a missing connection has to become an error here.
        if (!BizApp())
            throw AppError(QStringLiteral("Please Login the Kestrix First"));
        return *BizApp();
    };
    services.verifyCache = [this]() -> MemTable & { return cdsCData(); };
    services.isClrData = [this] { return IsClrData; };
    services.optionPath = [this] { return sOptionPath; };
    services.stopRequested = [] { return StopSignals::received(); };
    services.resultTable = [] { return nullptr; };
    m_services = std::make_unique<ImportServices>(std::move(services));
    m_importHost = std::make_unique<MainImportHost>(*this);
    m_autoImpHost = std::make_unique<MainAutoImpHost>(*this);
    m_autoRunHost = std::make_unique<MainAutoRunHost>(*this);
    // The run keeps to its host, so the host is made first.
    m_autoRun = std::make_unique<AutoRun>(*m_autoRunHost);
    m_serviceFunctions = std::make_unique<ServiceFunctions>(*this);

    buildClientArea();
    buildStatusBar();
    buildMenus();
    // Needs the log pane and the status button, which the layout steps above have made.
    bindLog();
    // An error box of an unattended run becomes a log line, and the run has failed.
    MessageLayer::setLogSink([this](const QString &text) {
        AddLog(text);
        if (text.startsWith(QLatin1String("Error : ")))
            m_autoRun->noteFailure(text);
    });
    connect(&StopSignals::instance(), &StopSignals::stopRequested, this, &TfmMain::stopRequested);
    StopSignals::instance().setLastWords([this](int signalNumber, bool again) { return lastWords(signalNumber, again); });
    connect(&m_log, &AppLog::saveFailed, this, &TfmMain::logNotSaved);
    CompanyUnreachable::setListener([this](const CompanyUnreachable &error) { companyUnreachable(error.message()); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TfmMain::Timer1Timer);

    // The lock indicators follow the keyboard whenever the program has nothing else to do.
    if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfmMain::AppEventIdle);
        // A database engine loaded since (a login taken when a window first asks) puts its own
        // handlers of TERM and INT in place.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [] { StopSignals::instance().keepInstalled(); });
    }

    resize(1024, 768);
    // Comes after everything it uses: the widgets that Decorate() fills, the log pane that
    // setAAuto() switches and the services behind the login.
    FormCreate();
    // A window on the offscreen platform may never be activated: the unattended run starts
    // from the event loop all the same.
    if (m_auto)
        QMetaObject::invokeMethod(this, &TfmMain::FormActivate, Qt::QueuedConnection);
}

TfmMain::~TfmMain()
{
    // Comes first, because the watchdog's thread may be using this window: the call returns only
    // when no last words are being spoken, and none can start afterwards.
    StopSignals::instance().setLastWords({});
    CompanyUnreachable::setListener({});
    // Children go first, while the window list they leave is still there.
    qDeleteAll(mdiArea->subWindowList());
    // The sink captures this window and so must not outlive it. It stays until the children are
    // gone, so that what they report while closing still reaches the log.
    MessageLayer::setLogSink({});
    MessageLayer::setUnattended(false);
}

// Keeps four things in step: the window's own flag, the message boxes, the log and its pane. The
// pane must exist by then, so bindLog() has to run before the first call.
void TfmMain::setAAuto(bool on)
{
    m_auto = on;
    MessageLayer::setUnattended(on);
    m_log.setBatched(on);
    m_logPane->setBatched(on);
}

void TfmMain::cancelImportSteps()
{
    for (const WindowList::Item &item : m_windows.items()) {
        // The list can also hold windows of other types, such as the settings window; they have no
        // import step and are passed over.
        if (auto *window = qobject_cast<TfmImportWindow *>(item.window)) {
            window->CanMove = false;
            window->cancelStep();
        }
    }
}

void TfmMain::beginUnattended()
{
    m_log.setEcho(stdout);
    // Nobody looks at an offscreen window: painting its progress bars and grids is time lost.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        setUpdatesEnabled(false);
}

void TfmMain::stopRunAtNextRow()
{
    // Each row lets events through: cancelling at every chance stops the step running now and
    // any the window begins after it, and keeps a half-posted file in the pending folder.
    auto *cancel = new QTimer(this);
    connect(cancel, &QTimer::timeout, this, &TfmMain::cancelImportSteps);
    // The timer keeps firing until the window is destroyed. The direct call after it saves the
    // running step the wait for the first tick.
    cancel->start(10);
    cancelImportSteps();
}

// Handles three situations in turn: a run that is going is asked to stop, an unattended program
// without one ends at once, and an interactive program closes its window. The exit code is 128
// plus the signal's number in each case, so SIGTERM (15) gives 143.
void TfmMain::stopRequested(int signalNumber)
{
    const QString name = StopSignals::nameOf(signalNumber);
    const int code = StopSignals::exitCodeFor(signalNumber);
    if (m_autoRun->running()) {
        AddLog(QStringLiteral("Error : %1 received; the run stops at the next row").arg(name));
        m_autoRun->requestStop(name, code);
        stopRunAtNextRow();
        return;
    }
    if (m_auto) {
        // Before or after a run there is nothing to finish.
        AddLog(QStringLiteral("Error : %1 received; the program ends").arg(name));
        // With m_auto off, a later activation of the window queues no run, and a failed save of
        // these last lines asks for no stop.
        setAAuto(false);
        AddLog(AutoRun::endLine(code));
        m_log.flush();
        std::fprintf(stderr, "%s stopped the program; the log is in %s\n", qPrintable(name), qPrintable(sOptionPath));
        QCoreApplication::exit(code);
        return;
    }
    if (m_stopExitCode != 0)
        return;
    AddLog(QStringLiteral("Error : %1 received; a running step stops at its next row and the program ends").arg(name));
    // Stored before close(), because closeEvent() tells an end by signal from an ordinary one by a
    // code other than 0.
    m_stopExitCode = code;
    m_stopSignal = name;
    // The program ends with the signal's code, not with the 0 of its last window closing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    close();
}

bool TfmMain::childStepRunning() const
{
    // Asks the MDI area and not the window list, and looks at the two window types that can have
    // work in progress. A new type with long steps has to be added here, or closing and a lost
    // connection would not see its work.
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (auto *window = qobject_cast<TfmImportWindow *>(sub->widget()); window && window->stepRunning())
            return true;
        if (auto *window = qobject_cast<TfmBatchDel *>(sub->widget()); window && window->running())
            return true;
    }
    return false;
}

// May be passed through many times for one exit. A run that is going refuses the close and ends
// the program itself later; a busy child window refuses it too, but asks again by timer; only when
// neither is left does the window really close.
void TfmMain::closeEvent(QCloseEvent *event)
{
    if (m_autoRun->running()) {
        // The run ends the program itself, once it has stopped where it stands.
        if (!m_autoRun->stopRequested()) {
            // Reached once for a run: further attempts to close find the stop already requested
            // and are only ignored.
            AddLog(QStringLiteral("Error : Exit asked for; the run stops at the next row"));
            m_autoRun->requestStop(QStringLiteral("File > Exit"), AutoRun::Failed);
            stopRunAtNextRow();
        }
        event->ignore();
        return;
    }
    if (childStepRunning()) {
        // The close is tried again every 20 ms, so the flag keeps the log to one line and the
        // switch to one time.
        if (!m_closing) {
            m_closing = true;
            // What each window says when its step ends goes to the log: nobody is left to click.
            MessageLayer::setUnattended(true);
            if (m_stopExitCode == 0)
                AddLog(QStringLiteral("Exit : a running step stops at its next row; the program closes then"));
        }
        // A window busy with a step stops it at the next row and closes once it has.
        mdiArea->closeAllSubWindows();
        event->ignore();
        // Comes back to the top of this method, until childStepRunning() says no.
        QTimer::singleShot(20, this, &TfmMain::close);
        return;
    }
    QMainWindow::closeEvent(event);
    // An ordinary exit needs no more: Qt quits when the last window closes. After a signal that
    // was switched off, so the rest has to end the program.
    if (m_stopExitCode == 0)
        return;
    AddLog(QStringLiteral("Error : %1 stopped the program, exit code %2").arg(m_stopSignal).arg(m_stopExitCode));
    m_log.flush();
    std::fprintf(stderr, "%s stopped the program; the log is in %s\n", qPrintable(m_stopSignal), qPrintable(sOptionPath));
    // A copy, so that the queued function below needs nothing from this window, which may be gone
    // when it runs.
    const int code = m_stopExitCode;
    QCoreApplication::exit(code);
    // A signal during start-up comes before the program's event loop runs: it ends once it does.
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
    // A box that waits for a click (at start-up, before the loop) would keep its own loop going.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Closing a modal box ends the loop it runs for itself and lets start-up return to the
        // program's own loop.
        if (window != this && window->isVisible() && window->isModal())
            window->close();
    }
}

void TfmMain::logNotSaved(const QString &reason)
{
    // Interactively the pane keeps every line; an unattended run must not go on without its log,
    // also when it was lost before the run began (a disk that was full from the start).
    if (!m_auto || m_autoRun->stopRequested())
        return;
    AddLog(QStringLiteral("Error : %1; the run stops at the next row").arg(reason));
    // From here on the test at the top turns further failures away, so a log that keeps failing
    // does not repeat the request.
    m_autoRun->requestStop(QStringLiteral("The failed save of the log"), AutoRun::Failed, reason);
    stopRunAtNextRow();
}

// Every later row would fail the same way: the running steps stop, and a run ends with 1 as a
// failed one does, its file left pending. The next call of Kestrix connects afresh.
void TfmMain::companyUnreachable(const QString &message)
{
    if (m_autoRun->running()) {
        // A stop already under way has its reason and exit code; a lost connection on the way out
        // must not replace them.
        if (m_autoRun->stopRequested())
            return;
        AddLog(QStringLiteral("Error : %1; the run stops at the next row").arg(message));
        m_autoRun->requestStop(QStringLiteral("The company's connection"), AutoRun::Failed,
                               QStringLiteral("%1; the run stopped, the log is in %2").arg(message, sOptionPath));
        stopRunAtNextRow();
        return;
    }
    if (childStepRunning()) {
        // The step's own end says it once: its refused row names the cause.
        AddLog(QStringLiteral("Error : %1; the running step stops at its next row").arg(message));
        // One pass without the repeating timer of stopRunAtNextRow(), because the program stays
        // open and later steps must be free to run.
        cancelImportSteps();
        return;
    }
    // Nothing is running, so no step will report the cause, and the user is told directly.
    AddLog(QStringLiteral("Error : ") + message);
    MessageLayer::error(this, QStringLiteral("%1.\n\nThe next step connects to the company again.").arg(message));
}

// On the watchdog's thread, while the window's thread may be stuck: only what never changes
// after start-up is read here.
QString TfmMain::lastWords(int signalNumber, bool again)
{
    const QString name = StopSignals::nameOf(signalNumber);
    const int code = StopSignals::exitCodeFor(signalNumber);
    QStringList lines {again ? QStringLiteral("Error : a second stop signal after %1 received; the program ends now").arg(name)
                             : QStringLiteral("Error : %1 received; the program did not stop within its grace time and ends now").arg(name)};
    // Asks startedAuto(), which looks at the fixed arguments, and not m_auto, which the window's
    // thread may be changing at this moment.
    lines << (startedAuto() ? AutoRun::endLine(code) : QStringLiteral("Error : %1 stopped the program, exit code %2").arg(name).arg(code));
    m_log.storeLastLines(lines);
    return QStringLiteral("%1 stopped the program %2; the log is in %3")
        .arg(name, again ? QStringLiteral("at a second signal") : QStringLiteral("after its grace time"), m_log.optionPath());
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TfmMain::FormCreate()
{
    // The whole start-up as one function, so that it runs under the wait cursor and its time is
    // logged. The order matters: the folders give the option path, and the log, the reader limits,
    // the mode and the login all build on that.
    Prc = [this] {
        const QString programDir = m_context.programDir;
        auto writable = m_context.commonWritable;
        // The context may bring its own test; without one, the Common folder beside the program is
        // tried.
        if (!writable)
            writable = [programDir] {
                return IsCommonFolderWritable(QStringLiteral("ProjOptions"), QDir::cleanPath(programDir + QStringLiteral("/../Common")));
            };
        const SettingsFolders folders = SettingsFolders::choose(programDir, m_context.documentsDir, writable);
        sOptionPath = folders.sOptionPath;
        sOthersPath = folders.sOthersPath;
        m_log.setOptionPath(sOptionPath);
        // The installation file is looked for beside the option file, so it moves along when the
        // per-user folders are chosen.
        ReaderLimits::apply(InstallConfig::FileNameBeside(sOptionPath));
        setAAuto(startedAuto());
        if (m_auto)
            beginUnattended();
        // From the start, and again after the login whatever it did: the database engine puts
        // its own signal handlers in place (a box waiting meanwhile gets ours back once it
        // idles). Both before the start-up's last log line, which says the program is ready.
        StopSignals::instance().install();
        // The guard fires as this function is left, also when the login throws, and therefore
        // before ShowWait() logs the elapsed time.
        const auto stopSignals = qScopeGuard([] { StopSignals::instance().install(); });
        Decorate();
        CheckLogin();
    };
    // ShowWait() passes an error on after its clean-up, so runAction() has to stand outside it.
    MessageLayer::runAction(this, [this] { ShowWait(Prc); });
}

void TfmMain::Decorate()
{
    // The log pane is open from the start in an unattended run only; interactively the status
    // button opens it.
    edLog->setVisible(m_auto);
    m_log.setText(ReadOption(sOptionPath, QStringLiteral("PostLog")));
    lTime = 60;
    Timer1Tag = 0;
    Timer1->start();
    // The commands below only ever raise this to 1: menu items that ask for it, and clearing the
    // verify cache.
    IsClrData = 0;
    dxbb_About->setText(QStringLiteral("&About %1...").arg(AppTitle::title()));
    edApplicationMessage->setText(AppTitle::title());
    dxbs_Version->setText(GetVersionText(QCoreApplication::applicationFilePath()) + QStringLiteral(" x64"));
}

// Can arrive more than once, since the constructor queues it and so does each activation of the
// window while m_auto is on. What it calls has to bear that.
void TfmMain::FormActivate()
{
    MessageLayer::runAction(this, [this] { m_autoRun->FormActivate(); });
}

bool TfmMain::startedAuto() const
{
    // Only the first argument counts, written exactly so: "-auto", or "-Auto" in second place,
    // starts the interactive program.
    return !m_context.arguments.isEmpty() && m_context.arguments.first() == QLatin1String("-Auto");
}

void TfmMain::CheckLogin()
{
    m_kestrix.CheckLogin(sOptionPath, startedAuto(), this);
}

void TfmMain::KillTask()
{
    m_kestrix.KillTask(sOptionPath);
}

void TfmMain::Timer1Timer()
{
    // At 500 ms a tick, ticks 1 to 60 make the label blink for 30 seconds; tick 61 is above lTime,
    // stops the timer and leaves the label showing.
    ++Timer1Tag;
    if (Timer1Tag > lTime) {
        Timer1->stop();
        lbWarning->setVisible(true);
    } else {
        // isHidden() tells the label's own state. isVisible() would also be false while the main
        // window is not on screen, and the blink would lose its rhythm.
        lbWarning->setVisible(lbWarning->isHidden());
    }
}

// ---------------------------------------------------------------------------------------------
// Log

void TfmMain::AddLog(const QString &AStr, int AType)
{
    m_log.AddLog(AStr, AType);
}

// The leading colons inside are needed: without them the name finds this member, which hides the
// free function of the same name.
void TfmMain::ShowWait(const std::function<void()> &aMethod)
{
    ::ShowWait(m_log, aMethod);
}

void TfmMain::bindLog()
{
    // The pane works on the text box and the button by reference, and as a child of this window it
    // goes with it.
    m_logPane = new LogPane(m_log, *edLog, *dxbb_Status, this);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TfmMain::buildClientArea()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    layout->addWidget(mdiArea, 1);

    edLog = new QPlainTextEdit(central);
    edLog->setObjectName(QStringLiteral("edLog"));
    edLog->setReadOnly(true);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    edLog->setFixedHeight(160);
    edLog->setVisible(false);
    layout->addWidget(edLog);
    setCentralWidget(central);

    // The notices stand on the empty MDI background, behind every child window.
    auto *background = new QVBoxLayout(mdiArea->viewport());
    background->addStretch(1);
    Label2 = new QLabel(QStringLiteral("This Program Import Data From Excel, Csv, Txt && Json File to Kestrix"),
                        mdiArea->viewport());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    // A label without a buddy shows ampersands as they stand, so the doubled one is made single.
    Label2->setText(Label2->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    Label2->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #1f3b73;"));
    lbPlsBackup = new QLabel(QStringLiteral("Please Backup Before Run this Application"), mdiArea->viewport());
    lbPlsBackup->setObjectName(QStringLiteral("lbPlsBackup"));
    lbPlsBackup->setStyleSheet(QStringLiteral("font-size: 14pt; color: #1f3b73;"));
    lbWarning = new QLabel(QStringLiteral("!!! WARNING !!!"), mdiArea->viewport());
    lbWarning->setObjectName(QStringLiteral("lbWarning"));
    lbWarning->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold; color: #c00000;"));
    // A QLabel has no signal for a double-click, so eventFilter() picks it out of the events of
    // these two labels.
    lbPlsBackup->installEventFilter(this);
    lbWarning->installEventFilter(this);
    for (QLabel *label : {lbWarning, lbPlsBackup, Label2}) {
        label->setAlignment(Qt::AlignCenter);
        background->addWidget(label, 0, Qt::AlignHCenter);
    }
    background->addStretch(1);

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    edAutoReplace = PopupMenu4->addAction(QStringLiteral("&Auto Replace for Duplicate..."));
    edAutoReplace->setObjectName(QStringLiteral("edAutoReplace"));
    edAutoReplace->setCheckable(true);
    actAutoKO = PopupMenu4->addAction(QStringLiteral("Auto &KnockOff..."));
    actAutoKO->setObjectName(QStringLiteral("actAutoKO"));
    actAutoKO->setCheckable(true);
    Label2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Label2, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Runs before the menu opens, so the ticks show what the option file holds now and not
        // what the last click left.
        MessageLayer::runAction(this, [this] { PopupMenu4Popup(); });
        PopupMenu4->popup(Label2->mapToGlobal(pos));
    });
    connect(edAutoReplace, &QAction::triggered, this, [this] { MessageLayer::runAction(this, [this] { edAutoReplaceClick(); }); });
    connect(actAutoKO, &QAction::triggered, this, [this] { MessageLayer::runAction(this, [this] { actAutoKOClick(); }); });
}

void TfmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("dxbsStatusBar"));
    bar->setSizeGripEnabled(false);

    edApplicationMessage = new QLabel(bar);
    edApplicationMessage->setObjectName(QStringLiteral("edApplicationMessage"));
    bar->addWidget(edApplicationMessage, 1);

    auto *dateBox = new QWidget(bar);
    auto *dateLayout = new QHBoxLayout(dateBox);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(QStringLiteral("Working Date :"), dateBox));
    dxbdcWoringDate = new QDateEdit(QDate::currentDate(), dateBox);
    dxbdcWoringDate->setObjectName(QStringLiteral("dxbdcWoringDate"));
    dxbdcWoringDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dxbdcWoringDate->setCalendarPopup(true);
    // The date takes the focus by a click only, so the Tab key does not stop at it.
    dxbdcWoringDate->setFocusPolicy(Qt::ClickFocus);
    dateLayout->addWidget(dxbdcWoringDate);
    bar->addPermanentWidget(dateBox);

    dxbs_CapsLock = new QLabel(QStringLiteral("CAPS"), bar);
    dxbs_CapsLock->setObjectName(QStringLiteral("dxbs_CapsLock"));
    // Enabled and greyed stand for the lock being on and off; AppEventIdle() sets the true state
    // once the program idles.
    dxbs_CapsLock->setEnabled(false);
    bar->addPermanentWidget(dxbs_CapsLock);
    dxbs_NumLock = new QLabel(QStringLiteral("NUM"), bar);
    dxbs_NumLock->setObjectName(QStringLiteral("dxbs_NumLock"));
    dxbs_NumLock->setEnabled(false);
    bar->addPermanentWidget(dxbs_NumLock);
    dxbs_Version = new QLabel(bar);
    dxbs_Version->setObjectName(QStringLiteral("dxbs_Version"));
    bar->addPermanentWidget(dxbs_Version);

    // The width is fixed at 420 pixels; a longer log line is cut by the button itself and does not
    // push the other panels aside.
    dxbb_Status = new StatusLineButton(420, bar);
    dxbb_Status->setObjectName(QStringLiteral("dxbb_Status"));
    connect(dxbb_Status, &QToolButton::clicked, this, &TfmMain::dxbb_StatusClick);
    bar->addPermanentWidget(dxbb_Status);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *e)
{
    // A label in the hidden phase of its blink takes no double-click.
    if (e->type() == QEvent::MouseButtonDblClick && (watched == lbPlsBackup || watched == lbWarning)) {
        if (!static_cast<QWidget *>(watched)->isHidden()) {
            if (watched == lbPlsBackup)
                MessageLayer::runAction(this, [this] { m_serviceFunctions->lbPlsBackupDblClick(); });
            else
                MessageLayer::runAction(this, [this] { m_serviceFunctions->lbWarningDblClick(); });
        }
        // The double-click is used up here, whether or not a function was opened.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

bool TfmMain::event(QEvent *e)
{
    // QMainWindow would show a menu tip as a temporary message, which covers the bar's normal
    // widgets. Here it goes into the message label, and an empty tip brings the title back.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(e)->tip();
        // Such an event can come before buildStatusBar() has made the label.
        if (edApplicationMessage)
            edApplicationMessage->setText(tip.isEmpty() ? AppTitle::title() : tip);
        return true;
    }
    // The run starts from the event loop, never inside the activation itself, so that the
    // application's exit at its end reaches a running loop.
    if (e->type() == QEvent::WindowActivate && m_auto)
        QMetaObject::invokeMethod(this, &TfmMain::FormActivate, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------------------------
// Menus

QMenu *TfmMain::subMenu(const QString &objectName) const
{
    // Finds a menu by the object name that buildMenus() gave it, and returns null for an unknown
    // one. addMenuItem() uses the result as it is, so the menu of each item has to be one of the
    // names listed there.
    return menuBar()->findChild<QMenu *>(objectName);
}

void TfmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("dxBarManager1"));
    const QList<QPair<QString, QString>> menus = {
        {QStringLiteral("File1"), QStringLiteral("&File")},
        {QStringLiteral("dxbsi_GL"), QStringLiteral("&GL")},
        {QStringLiteral("dxbsi_Customer"), QStringLiteral("&Customer")},
        {QStringLiteral("dxbsi_Supplier"), QStringLiteral("S&upplier")},
        {QStringLiteral("dxbsi_Sales"), QStringLiteral("&Sales")},
        {QStringLiteral("dxbsi_Purchase"), QStringLiteral("&Purchase")},
        {QStringLiteral("dxbsi_Stock"), QStringLiteral("Stoc&k")},
        {QStringLiteral("dxbsi_Production"), QStringLiteral("Production")},
        {QStringLiteral("dxbsi_Tools"), QStringLiteral("&Tools")},
        {QStringLiteral("Window1"), QStringLiteral("&Window")},
        {QStringLiteral("Help1"), QStringLiteral("&Help")},
    };
    for (const auto &[name, caption] : menus) {
        QMenu *menu = bar->addMenu(caption);
        // The name has to be set before the items are added, since subMenu() looks for nothing
        // else.
        menu->setObjectName(name);
    }
    Window1 = subMenu(QStringLiteral("Window1"));
    for (const WindowMenuItem &item : WindowMenuItems::all())
        addMenuItem(item);
    connect(Window1, &QMenu::aboutToShow, this, &TfmMain::dxBarListWindowsGetData);
    // No child window is open yet, so the window commands start greyed.
    updateWindowCommands();
}

void TfmMain::addMenuItem(const WindowMenuItem &item)
{
    using C = WindowMenuItem::Command;
    QMenu *menu = subMenu(item.menu);
    if (item.isSeparator()) {
        menu->addSeparator();
        return;
    }
    if (item.command == C::WindowList) {
        // The titles of the open windows are appended at the end of this menu each time it opens.
        // The separator stands right above them only if no other item is added to the menu after
        // it.
        dxBarListWindows = menu->addSeparator();
        dxBarListWindows->setObjectName(item.name);
        return;
    }
    QAction *action = menu->addAction(item.menuCaption);
    action->setObjectName(item.name);
    action->setShortcut(item.shortcut);
    action->setVisible(item.visible);
    // Decorate() writes the program's title into this item, so the list of items must contain one
    // with this command.
    if (item.command == C::About)
        dxbb_About = action;
    // The window commands have nothing to do without a child window.
    if (QList{C::Arrange, C::Cascade, C::MinimizeAll, C::TileHorizontally, C::TileVertically}.contains(item.command))
        m_windowCommands.append(action);
    // The item is captured by value, so a click does not depend on how long the list it came from
    // lives.
    connect(action, &QAction::triggered, this, [this, item] { MessageLayer::runAction(this, [this, item] { runMenuItem(item); }); });
}

void TfmMain::runMenuItem(const WindowMenuItem &item)
{
    using C = WindowMenuItem::Command;
    switch (item.command) {
    // An item without a command of its own opens the window it names.
    case C::None:
        openWindow(item);
        break;
    case C::AutoImport:
        dxbb_AutoClick();
        break;
    case C::CloseAll:
        actCloseAllExecute();
        break;
    case C::Exit:
        close();
        break;
    case C::Size850x700:
        ResizeMainWindow(850, 700);
        break;
    case C::Size1024x768:
        ResizeMainWindow(1024, 768);
        break;
    case C::ClearCache:
        dxbb_ClrCacheClick();
        break;
    case C::Options:
        ShowOptionsEditor(sOptionPath, this);
        break;
    case C::Arrange:
        arrangeIcons();
        break;
    case C::Cascade:
        mdiArea->cascadeSubWindows();
        break;
    case C::MinimizeAll:
        minimizeAll();
        break;
    case C::TileHorizontally:
        tile(Qt::Horizontal);
        break;
    case C::TileVertically:
        tile(Qt::Vertical);
        break;
    case C::WindowList: // a place in the menu, not an item
        break;
    case C::UserGuide:
        openWebPage(InstallConfig::UserGuideUrlKey);
        break;
    case C::ExampleTemplates:
        openWebPage(InstallConfig::ExampleTemplatesUrlKey);
        break;
    case C::About:
        ShowAboutBox(QStringLiteral("../Common/History.rtf"), m_context.programDir, this);
        break;
    }
}

ImportHost &TfmMain::importHost()
{
    return *m_importHost;
}

// The fields come first and the window last, because the window may ask its host for them as soon
// as it is being created. Fields that are not set here keep what the item before left in them.
void TfmMain::openWindow(const WindowMenuItem &item)
{
    IsMaster = item.isMaster;
    lCaption = item.windowCaption;
    // A data tool has no BizType: the one before it stays, as does the tag of a direct database item.
    if (!item.bizType.isEmpty())
        lBizType = item.bizType;
    if (item.window == WindowMenuItem::Window::DB)
        ATagType = item.tagType;
    if (item.setsIsClrData)
        IsClrData = 1;
    AddChildWindow(WindowFactory::create(item.window, *m_importHost));
}

void TfmMain::dxbb_AutoClick()
{
    IsMaster = false;
    lCaption = kAutoImportCaption;
    // Made directly and with a host of its own, not by WindowFactory. lBizType and ATagType stay
    // as they were.
    AddChildWindow(new TfmAutoImp(*m_autoImpHost));
}

void TfmMain::openWebPage(const QString &key)
{
    const QString file = InstallConfig::FileNameBeside(sOptionPath);
    // Read again at each click, so an edited file counts without a restart. An address of nothing
    // but spaces is taken as missing.
    const QString address = InstallConfig(file).Value(key).trimmed();
    if (address.isEmpty()) {
        MessageLayer::information(this, missingWebAddressText(key, file));
        return;
    }
    if (!DesktopServices::shellOpen(address))
        MessageLayer::warning(this, QStringLiteral("No program could open %1.").arg(address));
}

QString TfmMain::missingWebAddressText(const QString &key, const QString &installFile)
{
    return QStringLiteral("This installation has no web address for this page.\n\n"
                          "Put the line\n    %1=https://...\nunder [Installation] in %2\n"
                          "(or set the environment variable %3).")
        .arg(key, QDir::toNativeSeparators(installFile), InstallConfig::EnvironmentName(key));
}

// ---------------------------------------------------------------------------------------------
// Child windows

QMdiSubWindow *TfmMain::AddChildWindow(QWidget *window)
{
    QMdiSubWindow *sub = mdiArea->addSubWindow(window);
    // Closing the frame deletes it together with the window inside, and that takes the window off
    // the list.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    // A window can already have put itself on the list through its host's addWindow(). The test
    // keeps it from being listed twice, and the removal is connected only for windows that are
    // entered here.
    if (m_windows.indexOf(window) < 0) {
        AddWindow(window->windowTitle(), window);
        // When destroyed is emitted, little is left of the window, so the pointer serves only to
        // find its entry and must not be used for a call.
        connect(window, &QObject::destroyed, this, [this, window] { RemoveWindow(window); });
    }
    // The size is set before the frame is shown, the place after it, once the area has put the
    // frame somewhere.
    sizeChildWindow(sub);
    MdiChildFit::keepMaximisedInClientArea(sub);
    sub->show();
    // The area's placing of a new child may start it off the edge when it cannot avoid the others.
    sub->move(MdiChildFit::placeInside(sub->pos(), sub->size(), mdiArea->viewport()->rect()));
    return sub;
}

void TfmMain::sizeChildWindow(QMdiSubWindow *sub)
{
    QWidget *window = sub->widget();
    const QRect area = mdiArea->viewport()->rect();
    // Without an area there is nothing to fit into, and the frame keeps the size it has.
    if (area.isEmpty())
        return;
    // The frame's title bar and borders, which the window's own sizes leave out.
    sub->ensurePolished();
    const QMargins margins = sub->contentsMargins();
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    // The larger value counts in each direction: a minimum of 300 x 200 and a hint of 280 x 240
    // give 300 x 240.
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
    const int scrollBar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QSize minimum = MdiChildFit::openingSize(least, frame, area.size(), scrollBar);
    // Worked out like the minimum but from the preferred size, which is first raised to the least
    // one, so a small hint cannot open the window below its minimum.
    const QSize opening = MdiChildFit::openingSize(least.expandedTo(window->sizeHint()), frame, area.size(), scrollBar);
    sub->setMinimumSize(minimum);
    sub->resize(opening);
}

void TfmMain::AddWindow(const QString &caption, QWidget *window)
{
    m_windows.add(caption, window);
    updateWindowCommands();
}

void TfmMain::RemoveWindow(const QWidget *window)
{
    m_windows.remove(window);
    updateWindowCommands();
}

QMdiSubWindow *TfmMain::subWindowOf(QWidget *window) const
{
    // The window list holds the inner windows, while the MDI area works with the frames around
    // them; walking up the parents leads from one to the other.
    for (QWidget *w = window; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    }
    return nullptr;
}

void TfmMain::updateWindowCommands()
{
    // Called after each change to the window list, so the commands are enabled exactly while a
    // window is listed.
    const bool any = m_windows.count() > 0;
    for (QAction *action : std::as_const(m_windowCommands))
        action->setEnabled(any);
}

void TfmMain::dxBarListWindowsGetData()
{
    // The entries are thrown away and made again each time the menu opens, so the indexes they
    // carry match the list as it stands then.
    for (QAction *action : std::as_const(m_listActions)) {
        Window1->removeAction(action);
        delete action;
    }
    m_listActions.clear();
    QMdiSubWindow *activeSub = mdiArea->activeSubWindow();
    // With no active window, or one that is not listed, this is -1, and no entry is ticked.
    const int active = activeSub ? m_windows.indexOf(activeSub->widget()) : -1;
    for (int i = 0; i < m_windows.count(); ++i) {
        auto *action = new QAction(m_windows.at(i).caption, Window1);
        action->setCheckable(true);
        action->setChecked(i == active);
        connect(action, &QAction::triggered, this, [this, i] { actWindowListExecute(i); });
        Window1->addAction(action);
        m_listActions.append(action);
    }
    dxBarListWindows->setVisible(!m_listActions.isEmpty());
}

void TfmMain::actWindowListExecute(int index)
{
    // The index was fixed when the menu opened, and the list may have become shorter since.
    if (index < 0 || index >= m_windows.count())
        return;
    QMdiSubWindow *sub = subWindowOf(m_windows.at(index).window);
    if (!sub)
        return;
    // Needed first: a minimised frame would become active and still show only its title bar.
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    mdiArea->setActiveSubWindow(sub);
    sub->raise();
}

void TfmMain::actCloseAllExecute()
{
    const QList<QMdiSubWindow *> children = mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Closes from the newest window to the oldest. The list is a copy, so windows that leave the
    // area do not shift the index.
    for (qsizetype n = children.size() - 1; n >= 0; --n) {
        QMdiSubWindow *child = children.at(n);
        if (child->windowTitle() != kAutoImportCaption)
            child->close();
    }
}

void TfmMain::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> visible;
    const QList<QMdiSubWindow *> all = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : all) {
        // Minimised windows stay where they are and take no share of the area.
        if (!sub->isMinimized())
            visible.append(sub);
    }
    if (visible.isEmpty())
        return;
    QList<QSize> minimums;
    for (QMdiSubWindow *sub : std::as_const(visible)) {
        // A maximised frame goes back to normal first, so that it can take the rectangle set
        // below.
        sub->showNormal();
        minimums << sub->minimumSizeHint().expandedTo(sub->minimumSize());
    }
    const QList<QRect> places = WindowGeometry::tile(mdiArea->viewport()->rect(), minimums, orientation);
    // Relies on getting one rectangle for each minimum, in the same order.
    for (qsizetype i = 0; i < visible.size(); ++i)
        visible.at(i)->setGeometry(places.at(i));
}

void TfmMain::arrangeIcons()
{
    const QList<QMdiSubWindow *> all = mdiArea->subWindowList(QMdiArea::CreationOrder);
    int x = 0;
    const int bottom = mdiArea->viewport()->height();
    for (QMdiSubWindow *sub : all) {
        if (!sub->isMinimized())
            continue;
        // Icons are lined up from the left along the lower edge: in an area 600 high, frames of
        // 160 x 30 go to (0, 570), (160, 570) and so on.
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

void TfmMain::minimizeAll()
{
    const QList<QMdiSubWindow *> all = mdiArea->subWindowList();
    for (QMdiSubWindow *sub : all)
        sub->showMinimized();
}

void TfmMain::ResizeMainWindow(int width, int height)
{
    QScreen *screen = this->screen();
    if (!screen)
        return;
    // Leaves the maximised state first, so that the frame measured next belongs to a normal window
    // and the new size takes effect.
    showNormal();
    // What title bar and borders add: 1040 x 807 outside and 1024 x 768 inside give 16 x 39. It is
    // needed because move() places the outer frame, while resize() sets the inner size.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QRect place = WindowGeometry::preset(QSize(width, height), screen->geometry(), screen->availableGeometry(), frame);
    move(place.topLeft());
    resize(place.size());
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfmMain::dxbb_ClrCacheClick()
{
    // A cache whose fields were never defined holds nothing to empty. The message is the same in
    // both cases, but only a real clearing raises IsClrData.
    if (m_kestrix.verifyCacheDefined()) {
        m_kestrix.cdsCData.emptyDataSet();
        IsClrData = 1;
    }
    MessageLayer::information(this, QStringLiteral("Done..."));
}

void TfmMain::AppEventIdle()
{
    // Runs each time the event loop is about to wait, so it has to stay quick.
    const LockKeys keys = LockKeys::read();
    dxbs_NumLock->setEnabled(keys.numLock);
    dxbs_CapsLock->setEnabled(keys.capsLock);
}

void TfmMain::dxbb_StatusClick()
{
    edLog->setVisible(edLog->isHidden());
}

void TfmMain::PopupMenu4Popup()
{
    // Only a stored "T" sets a tick; a missing option or another text leaves it off.
    edAutoReplace->setChecked(ReadOption(sOptionPath, QStringLiteral("AutoReplace")) == QLatin1String("T"));
    actAutoKO->setChecked(ReadOption(sOptionPath, QStringLiteral("AutoKO")) == QLatin1String("T"));
}

void TfmMain::edAutoReplaceClick()
{
    // A checkable action has already changed its tick when triggered arrives, so isChecked() gives
    // the new choice.
    WriteOption(sOptionPath, QStringLiteral("AutoReplace"), edAutoReplace->isChecked() ? QStringLiteral("T") : QStringLiteral("F"),
                QStringLiteral("String"));
    // Values stored for single kinds of document go, so that none is left from before the general
    // choice.
    ClearBizTypeOptions(QStringLiteral("AutoReplace-"));
}

void TfmMain::actAutoKOClick()
{
    WriteOption(sOptionPath, QStringLiteral("AutoKO"), actAutoKO->isChecked() ? QStringLiteral("T") : QStringLiteral("F"),
                QStringLiteral("String"));
    // The same rule as for the replace option: the new general choice clears the values of the
    // single kinds.
    ClearBizTypeOptions(QStringLiteral("AutoKO-"));
}

// Deletes one option for each row of the auto post list, named by the prefix and the row's BIZOBJ:
// with "AutoKO-" and a row "ABC" that is "AutoKO-ABC". A value for a kind that is no longer in the
// list is not found this way and stays.
void TfmMain::ClearBizTypeOptions(const QString &prefix)
{
    // No auto post list yet means no per-kind values were ever written from it: nothing to clear.
    const QString packet = ReadOption(sOptionPath, QStringLiteral("AutoPostList"));
    if (packet.trimmed().isEmpty())
        return;
    MemTable list;
    DataPacket::read(list, packet.toUtf8());
    for (list.first(); !list.eof(); list.next())
        DeleteOption(sOptionPath, prefix + list.asString(QStringLiteral("BIZOBJ")));
}
