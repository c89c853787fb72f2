#pragma once

#include "MemTable.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class AutoImpHost;
class CheckedListModel;
class DatabaseLookup;
class ListGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimeEdit;
class QTimer;
class QVBoxLayout;

// The auto-import settings window: the Kestrix database and login of unattended runs, the FTP
// folder, the pending, done and log folders, the auto post list, the export list with its test,
// the built-in schedule and the SMTP settings. Every control writes its option key as soon as
// its value changes; there is no Save button. A wizard of seven pages, some shown only while
// their switch is on.
class TfmAutoImp : public QWidget
{
    Q_OBJECT
public:
    enum Page { PageServer, PageFTP, PageSchedule, PageBizObjects, PageOthers, PageExport, PageSMTP, PageCount };

    explicit TfmAutoImp(AutoImpHost &host, QWidget *parent = nullptr);
    ~TfmAutoImp() override;

    // The clock of the schedule and the log; tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    void Decorate();
    void GetDBInfo();
    void AddLog(const QString &AStr, int AType = 0);
    void SaveLog();
    QString IntToTimeStr(qint64 seconds);

    // --- wizard ---
    static QString pageTitle(int page);
    bool pageShown(int page) const;
    int currentPage() const;
    void showPage(int page); // also runs the page-changed rules
    void nextPage();
    void backPage();
    QList<int> shownPages() const;

    // --- handlers ---
    void btnResetClick();
    void btnSchTaskClick();
    void SchTimerTimer();
    void btnFTPTestClick();
    void TestFTPDLClick();
    void btnExpClick();
    void btnDCFChosen(const QString &fileName); // what the file dialog's choice does
    void edDatabaseInitPopup();
    void edDatabaseCloseUp();
    void btnFinishClick(); // closes the window, with its frame when it is a child window
    void cdsDataExpNewRecord();
    void cdsDataExpDelete(); // the navigator's delete, after the user's yes

    QStringList logLines() const { return m_logLines; } // newest first

    // --- data ---
    MemTable cdsData;
    MemTable cdsDataExp;
    MemTable cdsDCF;
    int ACounter = 0;
    QDateTime FDateTimeTo;

    // --- controls ---
    QStackedWidget *dxWC1 = nullptr;
    QLabel *lbPageTitle = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QPlainTextEdit *edLog = nullptr;
    // server
    QLineEdit *edDCF = nullptr;
    QPushButton *btnDCF = nullptr;
    DatabaseLookup *edDatabase = nullptr;
    QLabel *lbServer = nullptr;
    QLabel *lbFolder = nullptr;
    QLabel *lbDBFile = nullptr;
    QLabel *lbRemark = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPW = nullptr;
    QCheckBox *cbUsingFTP = nullptr;
    QCheckBox *cbUsingExp = nullptr;
    QCheckBox *cbUsingScheduler = nullptr;
    // FTP
    QLineEdit *edFTPHost = nullptr;
    QLineEdit *edFTPUser = nullptr;
    QLineEdit *edFTPPass = nullptr;
    QLineEdit *edFTPPath = nullptr;
    QSpinBox *seFTPPort = nullptr;
    QButtonGroup *rgFTPAction = nullptr;
    QPushButton *btnFTPTest = nullptr;
    QLabel *lbFTPStatus = nullptr;
    // schedule
    QButtonGroup *RGSchType = nullptr;
    QTimeEdit *edSchTime = nullptr;
    QSpinBox *seSchMinutes = nullptr;
    QListWidget *clbSchDay = nullptr;
    QPushButton *btnSchTask = nullptr;
    QTimer *SchTimer = nullptr;
    // business objects
    ListGrid *grdList = nullptr;
    QTableView *cxGrid = nullptr; // grdList's table
    QSplitter *splReset = nullptr;
    QPushButton *btnReset = nullptr;
    // others
    QLineEdit *edPending = nullptr;
    QLabel *lbPending = nullptr;
    QCheckBox *cbInclSubFolder = nullptr;
    QCheckBox *cbUsingEMail = nullptr;
    QLabel *lbDone = nullptr;
    QLineEdit *edDone = nullptr;
    QPushButton *btnDone = nullptr;
    QCheckBox *cbExpLog = nullptr;
    QLineEdit *edExpLogFolder = nullptr;
    QPushButton *btnExpLog = nullptr;
    QDateEdit *deLastDate = nullptr;
    QSpinBox *seLogCount = nullptr;
    // export
    QLabel *lbExport = nullptr;
    QLineEdit *edExportFolder = nullptr;
    QDateEdit *deLastDateExp = nullptr;
    ListGrid *grdExp = nullptr; // with the navigator
    QTableView *cxGridExp = nullptr; // grdExp's table
    QPushButton *btnExp = nullptr;
    // SMTP
    QLineEdit *edSMTPHost = nullptr;
    QComboBox *cbSMTPSec = nullptr;
    QSpinBox *seSMTPPort = nullptr;
    QLineEdit *edSMTPUN = nullptr;
    QLineEdit *edSMTPPW = nullptr;
    QLineEdit *edSMTPSender = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPages();
    QWidget *buildServerPage();
    QWidget *buildFtpPage();
    QWidget *buildSchedulePage();
    QWidget *buildBizObjectsPage();
    QWidget *buildOthersPage();
    QWidget *buildExportPage();
    QWidget *buildSmtpPage();
    void connectOptions();
    void store(const QString &key, const QVariant &value, const QString &type);
    void action(const std::function<void()> &work); // a user action: errors go to the error box
    void fillDatabaseList();
    void updatePageButtons();
    void setScheduleEnabled();
    void moveLogTo(int page);
    void saveAutoPostList();
    void chooseFolder(QLineEdit *box, const QString &title, const QString &startName);
    QString option(const QString &key) const;

    AutoImpHost &m_host;
    QString m_optionPath;
    bool m_loading = false;
    bool m_listLoaded = false; // only a list read whole (or reset) is written back
    bool m_expLoaded = false;
    QStringList m_logLines;
    QHash<int, QVBoxLayout *> m_logSlots;
    CheckedListModel *m_listModel = nullptr;
    CheckedListModel *m_expModel = nullptr;
};
