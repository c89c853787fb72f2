#pragma once

#include "AppLog.h"
#include "KestrixConnection.h"
#include "SettingsFolders.h"
#include "StatusLineButton.h"
#include "WindowList.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class AutoRun;
class ImportHost;
class ImportServices;
class LogPane;
class MainAutoImpHost;
class MainAutoRunHost;
class MainImportHost;
class QAction;
class QDateEdit;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class ServiceFunctions;

// What start-up takes from outside; tests give a temporary program tree and documents folder.
struct StartupContext
{
    QString programDir;      // folder of the running program
    QString documentsDir;    // the user's documents folder
    QStringList arguments;   // command-line arguments after the program name
    std::function<bool()> commonWritable; // empty: ask the option store about programDir/../Common
    KestrixConnection::ServerFactory serverFactory; // empty: the registered automation server

    static StartupContext fromApplication(); // the running program's own
};

// The MDI main window: menus, window list, log pane, status bar, the warning labels, the Kestrix
// connection and the fields that hand a caption and a BizType to the next import window.
class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    static const QString kAutoImportCaption; // the one child "&Close All..." leaves open

    explicit TfmMain(const StartupContext &context, QWidget *parent = nullptr);
    ~TfmMain() override;

    // --- start-up ---
    void FormCreate();
    void Decorate();
    void CheckLogin();
    void KillTask();
    void Timer1Timer();
    // The activation of an unattended start runs the import once; otherwise nothing happens.
    void FormActivate();
    AutoRun &autoRun() { return *m_autoRun; }

    // --- log and busy operations ---
    void AddLog(const QString &AStr, int AType = 0);
    void ShowWait(const std::function<void()> &aMethod);
    AppLog &log() { return m_log; }

    // --- child windows ---
    // Shows window as an MDI child that frees itself when closed. Unless the window listed
    // itself already, it is listed under its caption of this moment until it is destroyed.
    QMdiSubWindow *AddChildWindow(QWidget *window);
    // What a child window does itself while it is created and destroyed.
    void AddWindow(const QString &caption, QWidget *window);
    void RemoveWindow(const QWidget *window);
    const WindowList &windowList() const { return m_windows; }
    void dxBarListWindowsGetData();   // refreshes the list items and checks the active window's
    void actWindowListExecute(int index);
    void actCloseAllExecute();
    void ResizeMainWindow(int width, int height);
    QMenu *subMenu(const QString &objectName) const; // "File1", "dxbsi_GL", ... "Help1"

    // --- menu commands built here ---
    void dxbb_AutoClick(); // opens the auto-import settings window
    void dxbb_ClrCacheClick();
    void dxbb_StatusClick();
    void AppEventIdle(); // keyboard lock indicators
    void edAutoReplaceClick();
    void actAutoKOClick();
    void PopupMenu4Popup();
    void ClearBizTypeOptions(const QString &prefix);
    // The hidden functions behind double-clicks on lbPlsBackup and lbWarning.
    ServiceFunctions &serviceFunctions() { return *m_serviceFunctions; }
    // The Help menu's box when the installation names no address for the page.
    static QString missingWebAddressText(const QString &key, const QString &installFile);

    // --- fields read by the windows ---
    std::shared_ptr<KxServer> &BizApp() { return m_kestrix.BizApp; }
    KestrixConnection &kestrix() { return m_kestrix; }
    int lBuildNo() const { return m_kestrix.lBuildNo; }
    MemTable &cdsCData() { return m_kestrix.cdsCData; }
    QString lBizType;
    QString lCaption;
    bool IsMaster = false;
    QString ATagType;
    int IsClrData = 0;
    bool AAuto() const { return m_auto; }
    void setAAuto(bool on); // the message layer and the log's batching follow it
    // TERM or INT: an unattended run stops at its next row; otherwise every running step stops at
    // its next row or document, and the program closes and ends with 128 + the signal's number.
    void stopRequested(int signalNumber);
    bool startedAuto() const; // the first command-line argument is exactly "-Auto"
    QString sOptionPath;
    QString sOthersPath;
    int lTime = 60;
    std::function<void()> Prc;
    QString programDir() const { return m_context.programDir; }

    // --- what the import windows are given ---
    ImportServices &services() { return *m_services; }
    ImportHost &importHost();
    // Hands the item's caption, BizType (record kinds only) and flags (ATagType: direct database
    // items only) to a new window and shows it; the fields an item does not set keep their values.
    void openWindow(const struct WindowMenuItem &item);

    // --- components ---
    QMdiArea *mdiArea = nullptr;
    QPlainTextEdit *edLog = nullptr;
    QTimer *Timer1 = nullptr;
    int Timer1Tag = 0;
    QLabel *lbWarning = nullptr;
    QLabel *lbPlsBackup = nullptr;
    QLabel *Label2 = nullptr;
    QMenu *PopupMenu4 = nullptr;
    QAction *edAutoReplace = nullptr;
    QAction *actAutoKO = nullptr;
    QLabel *edApplicationMessage = nullptr;
    QDateEdit *dxbdcWoringDate = nullptr;
    QLabel *dxbs_CapsLock = nullptr;
    QLabel *dxbs_NumLock = nullptr;
    QLabel *dxbs_Version = nullptr;
    StatusLineButton *dxbb_Status = nullptr;
    QMenu *Window1 = nullptr;
    QAction *dxBarListWindows = nullptr; // marks where the list items begin in the Window menu
    QAction *dxbb_About = nullptr;

protected:
    bool event(QEvent *event) override;
    // File > Exit and closing the main window: a running step stops at its next row or document
    // first, and what it posted is logged; the program closes once no step runs.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildClientArea();
    void buildStatusBar();
    void buildMenus();
    void addMenuItem(const struct WindowMenuItem &item);
    void runMenuItem(const struct WindowMenuItem &item);
    void bindLog();
    void updateWindowCommands();
    QMdiSubWindow *subWindowOf(QWidget *window) const;
    // Opens a child at a size that shows its controls, inside the client area; its minimum is its
    // own or MdiChildFit::kSmallestOpening, whichever is larger, as far as the client area allows.
    void sizeChildWindow(QMdiSubWindow *sub);
    void tile(Qt::Orientation orientation);
    void arrangeIcons();
    void minimizeAll();
    void openWebPage(const QString &key);
    void beginUnattended(); // the log echoes to standard output; an offscreen window paints nothing
    void cancelImportSteps(); // the step of every import window stops, its file stays pending
    void stopRunAtNextRow();  // cancels the steps now and at every chance until the run has ended
    bool childStepRunning() const;
    void logNotSaved(const QString &reason);
    void companyUnreachable(const QString &message);
    QString lastWords(int signalNumber, bool again);

    StartupContext m_context;
    AppLog m_log;
    LogPane *m_logPane = nullptr;
    KestrixConnection m_kestrix;
    WindowList m_windows;
    std::unique_ptr<ImportServices> m_services;
    std::unique_ptr<MainImportHost> m_importHost;
    std::unique_ptr<MainAutoImpHost> m_autoImpHost;
    std::unique_ptr<MainAutoRunHost> m_autoRunHost;
    std::unique_ptr<AutoRun> m_autoRun;
    std::unique_ptr<ServiceFunctions> m_serviceFunctions;
    bool m_auto = false;
    bool m_closing = false;   // a close waits for the running steps to stop
    int m_stopExitCode = 0;   // the code a stop signal ends the program with
    QString m_stopSignal;
    QList<QAction *> m_listActions;
    QList<QAction *> m_windowCommands;
};
