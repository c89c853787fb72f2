#pragma once

#include "DbConnection.h"
#include "TfmImportWindow.h"

class DatabaseCombo;
class QCheckBox;
class QLineEdit;
class QStackedWidget;

// The direct database window: a two-page wizard. Page 1 picks a company database from Kestrix's
// database-list file and tests the connection; page 2 is the import skeleton over one of nine
// detail tables of that database, whose rows are checked with SQL lookups and written with SQL
// (DbPosting), without the automation server.
class TfmDB : public TfmImportWindow
{
    Q_OBJECT
public:
    explicit TfmDB(ImportHost &host, QWidget *parent = nullptr);
    ~TfmDB() override;

    static ImportWindowSettings windowSettings();
    // Either page whole, with the wizard's header and buttons: the size a new window opens at.
    QSize sizeHint() const override;

    // --- page 1 --------------------------------------------------------------------------------
    void btnDCFClick();                      // asks for the list file, then chooseDcf
    void chooseDcf(const QString &fileName); // the list file chosen: the connection test runs at once
    void edDatabasePropertiesInitPopup();    // the list read afresh as the drop-down opens
    void edDatabasePropertiesEditValueChanged();
    void btnSQLTestClick();
    void btnDefaultPasswordClick();          // asks for the fallback database password and stores it
    // --- patch mode ("APatch"): pnlPatch after a good connection test, never page 2 ----------
    void edLinkChange();
    void btnExePatchClick();                 // downloads, checks and runs the patch of edLink
    bool patchMode() const { return ATagType == QLatin1String("APatch"); }
    // --- page 2, step 1: a workbook or a text file (its delimiter is the option CSVChar) -----
    void chooseSourceFile();                       // "&1. Get File...": asks, then openSourceFile
    void openSourceFile(const QString &fileName);
    // --- data grid tools beside the skeleton's (on the focused column) ---------------------
    void actRemCommaClick();
    void actRemPositiveClick();
    void actRemNegativeClick();
    void FindTextClick(); // toggles FindText
    // --- wizard --------------------------------------------------------------------------------
    void nextPage();
    void previousPage();
    int activePage() const;                  // 0 or 1
    void dxWC1PageChanged();
    // --- the connection ------------------------------------------------------------------------
    bool connected() const { return FDConn_FB.isOpen(); }
    int buildNo() const { return m_buildNo; }

    // The prompt for the list file and the password; tests put answers in their place.
    std::function<QString()> dcfPrompt;
    std::function<std::optional<QString>()> passwordPrompt;

    QString ATagType;
    MemTable cdsDCF;
    DbConnection FDConn_FB;

    QWidget *dxWC1 = nullptr;
    QStackedWidget *dxWCPages = nullptr;
    QWidget *dxWizardControlPage1 = nullptr;
    QWidget *dxWizardControlPage2 = nullptr;
    QLabel *lbPageTitle = nullptr;
    QLabel *lbPageDescription = nullptr;
    QLabel *lbInfo = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QLineEdit *edDCF = nullptr;
    QToolButton *btnDCF = nullptr;
    QLabel *lbServer = nullptr;
    QLabel *lbDBFolder = nullptr;
    QLabel *lbDB = nullptr;
    QLabel *lbRemark = nullptr;
    DatabaseCombo *edDatabase = nullptr;
    QPushButton *btnSQLTest = nullptr;
    QPushButton *btnDefaultPassword = nullptr;
    QCheckBox *cbDelDest = nullptr;
    QWidget *pnlPatch = nullptr;
    QLineEdit *edLink = nullptr;
    QPushButton *btnExePatch = nullptr;
    QString patchFolder; // where patch archives are unpacked: the user's documents folder
    QAction *FindText = nullptr;

protected:
    QString hostDataSetName() const override { return {}; }
    QStringList targetFieldNames() override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    bool Preverify() override;
    void verifyRow(RowCheck &check) override;
    void postRows() override;
    void addGridTools(QMenu *menu) override;

private:
    void buildWizard();
    QWidget *buildPage1();
    QWidget *buildPatchPanel();
    void adaptStepPanel();
    void setPage(int page);
    void fillDatabaseList();
    QString passPhrase() const;
    int readBuildNo();

    int m_buildNo = 0;
    bool m_tested = false; // the chosen database passed the connection test
};
