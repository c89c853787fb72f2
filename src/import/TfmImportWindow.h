#pragma once

#include "ImportHost.h"
#include "ImportWindowSettings.h"
#include "MappingTemplate.h"
#include "MemTable.h"

#include <QElapsedTimer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ImportGridView;
class QAbstractItemDelegate;
class KxBizObject;
class KxDataSet;
class KxField;
class LoadedRowsModel;
class MemTableModel;
class QAction;
class QComboBox;
class QLabel;
class LikelyDelimiterError;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class TfrSpinEditFromTo;

// The import-window skeleton: one BizType, four numbered steps (get a file, get its rows and map
// them, verify them against Kestrix, post them), the mapping list and its template, marking and
// filters of the loaded rows, the grid tools and the unattended run. Each kind of window is this
// class with its settings and a few overrides: the host data set, the fields kept out of the
// mapping list and their defaults, the checks of one row and the poster.
//
// Every step can be called directly (tests, the unattended run); a step called through its
// button shows an error in the standard error box.
class TfmImportWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOpenSelectedFileCommand = 544594;
    // The longest a running step goes without letting events through.
    static constexpr int kEventsEveryMs = 30;

    ~TfmImportWindow() override;

    const ImportWindowSettings &settings() const { return m_settings; }
    // The size below which the window's controls scroll instead of shrinking.
    QSize contentMinimumSize() const;
    // What shows every control without scrolling: the size a new window opens at.
    QSize sizeHint() const override;
    // The folder the file dialogs of this kind of window open at: the folder of its last file.
    virtual QString startFolder() const;

    // --- step 1 --------------------------------------------------------------------------------
    void btnGetFileClick();                    // asks for the file, then openFile
    void actGetFile2Click();                   // asks for the file, then openFile2
    void openFile(const QString &fileName);    // "&1. Get File..." once the file is chosen
    void openFile2(const QString &fileName);   // "Get File 2..." once the file is chosen
    void PrepareData();
    void OpenSpreadsheetFile();
    // --- step 2 --------------------------------------------------------------------------------
    void cxBtnGetDataClick();
    void GetData();   // Access table
    void GetData2();  // workbook or delimited text
    void GetData3();  // JSON: the records of its first member
    virtual void ClearData();
    void SetToFirst();
    // --- mapping -------------------------------------------------------------------------------
    void PrepareXML();
    virtual void SetDefaultValue();
    void LoadSettingClick();
    void SaveSettingClick();
    QString templateFileName() const;
    void cxGridTargetDragDrop(int targetRow); // a source column dropped onto the mapping list
    virtual void cxGridSourceDragDrop();      // a mapping row dropped onto the source list
    // The navigator's delete: a mapping row (its field is then not written) or a loaded row.
    void deleteRow(MemTable &table, int row);
    // --- steps 3 and 4 -------------------------------------------------------------------------
    virtual void cxBtnVerifyClick();
    virtual bool Preverify();
    void cxBtnPostClick();
    // Verify or Post stop at the next row boundary (the Cancel button and Escape).
    void cancelStep();
    bool stepRunning() const { return m_step != Step::None; }
    // --- unattended run ------------------------------------------------------------------------
    void FormShow();
    void AutoPost();
    // --- marking, filters, option --------------------------------------------------------------
    void MarkHighlighted1Click();
    void ClearHighlighted1Click();
    void MarkAll1Click();
    void ClearAll1Click();
    void ShowCheckedOnly1Click();
    void ShowUnCheckedOnly1Click();
    void ShowAll1Click();
    void edAutoReplaceClick();
    bool autoReplace() const;
    QString autoReplaceOption() const; // the option key that decides auto replace
    QString postCaption(bool replace) const;
    void openSelectedFile();   // the system-menu command "Open Selected File..."
    // --- grid tools (on the data grid's focused column) ----------------------------------------
    QString focusedColumnName() const;
    void actCellCopyClick();
    void actRevAllClick();
    void actConvertDateClick();
    void actTruncStrClick();
    void actExcel1997DataClick();
    void actExcel2007DataClick();
    void reverseSign(const QString &column);
    void convertDate(const QString &column);
    void truncateString(const QString &column, const QString &sizeText);
    void exportGrid(const QString &fileName);
    // The data grid's quick column customisation: one tick per column the user may hide.
    QMenu *columnCustomisationMenu();

    // Prompts; tests put answers in their place. An empty file name or no text is a cancel.
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> openFilePrompt;
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> saveFilePrompt;
    std::function<std::optional<QString>(const QString &title, const QString &label, const QString &initial)> inputPrompt;

    // --- state ---------------------------------------------------------------------------------
    QString lBizType;
    QString ACaption;
    QString xFileName;
    QString xChar;
    int AType = 1;
    int lMax = 0;
    bool CanMove = false;
    int errorCount = 0;
    QString FGetCodeField; // the source column last dropped onto the mapping row "CODE"
    KxServer *ComServer = nullptr;
    std::shared_ptr<KxBizObject> BizObject;
    KxDataSet *lMainDataset = nullptr;
    MemTable cdsSource;
    MemTable cdsTarget;
    MemTable cdsData;

    // --- controls (object names as the window's own) -------------------------------------------
    QWidget *Panel1 = nullptr;
    QToolButton *btnGetFile = nullptr;
    QAction *actGetFile2 = nullptr;
    QComboBox *cxCBTable = nullptr;
    QPushButton *cxBtnGetData = nullptr;
    TfrSpinEditFromTo *frSEFT = nullptr;
    QToolButton *cxBtnVerify = nullptr;
    QAction *LoadSetting = nullptr;
    QPushButton *cxBtnPost = nullptr;
    QLabel *lbCount = nullptr;
    QLabel *lbError = nullptr;
    QProgressBar *cxPB = nullptr;
    QPushButton *btnCancelStep = nullptr;
    QLabel *lbStatusDetail = nullptr; // the current row's whole Status under the data grid
    QMenu *PopupMenu4 = nullptr;
    QAction *edAutoReplace = nullptr;
    QSplitter *cxSplitter1 = nullptr;
    QSplitter *cxSplitterGrids = nullptr; // the mapping lists above the loaded rows
    ImportGridView *cxGridSource = nullptr;
    ImportGridView *cxGridTarget = nullptr;
    ImportGridView *DBTV = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ShowAll1 = nullptr;

protected:
    TfmImportWindow(ImportHost &host, ImportWindowSettings settings, QWidget *parent);
    // The derived constructor calls it last, once the overrides can answer (FormCreate).
    void FormCreate();

    // --- what each kind of window says for itself ----------------------------------------------
    virtual QString hostDataSetName() const = 0;
    // The business object of the window's BizType.
    virtual QString businessObjectName() const { return lBizType; }
    // The candidate fields of the mapping list, in order: the host data set's fields unless the
    // window maps onto something else.
    virtual QStringList targetFieldNames();
    virtual bool IsExclude(const QString &fieldName) const = 0;
    virtual QVariant GetDefaultValue(const QString &fieldName) const = 0;
    // Unmaps every field of a mapping list and gives it its default value (GetDefaultValue).
    void resetMappings(MemTable &list);
    struct RowCheck
    {
        QStringList messages;
        bool isDup = false;
        bool isInvalidCode = false;
    };
    // The current row of cdsData; a window whose verification is its own leaves it empty.
    virtual void verifyRow(RowCheck &) {}
    // The lookups without a condition that verifyRow makes: Kestrix's table and key field, spelt
    // as its VerifyRecord call spells them (the verify cache compares them exactly), and the target
    // whose mapped cell is the code. Verification asks them for all its rows in sets beforehand.
    struct RowLookup
    {
        QString table;
        QString keyField;
        QString target;
    };
    virtual QList<RowLookup> rowLookups() const { return {}; }
    // The target whose mapped cell names a new record, when Save refuses a name taken already: a
    // row that repeats the name of a row before it in the file fails verification. Empty: names
    // may repeat.
    virtual QString fileKeyTarget() const { return {}; }
    // The data set of the window's business object that posting writes the mapped fields into as
    // texts: verification refuses a value its field cannot take, as Save would (SaveValueCheck).
    // Empty: no value is checked.
    virtual QString valueDataSet() const { return {}; }
    virtual void postRows() = 0;
    virtual bool controlColumnShown(const QString &name) const;
    // The data grid's front columns (the settings' gridFrontColumns unless the order depends on
    // the file); names of source columns may stand among them.
    virtual QStringList gridFrontColumns() const;
    // "&2. Get Data"'s rebuild of the data grid for the rows just read.
    virtual void tuneDataGrid();
    // The mapping lists saved and loaded as templates; the mapping list under the settings'
    // template name unless a window keeps more lists.
    struct TemplateList
    {
        MemTable *list;
        QString fileName;
        // A list with a file form of its own reads and writes it through these (the path found
        // without regard to case); otherwise the list is a mapping template.
        std::function<void(const QString &path)> load = {};
        std::function<void(const QString &path)> save = {};
    };
    virtual QList<TemplateList> templateLists();
    virtual void afterCreate() {}
    // After "&2. Get Data" loaded the rows: maps the source columns onto the mapping list.
    virtual void autoMap();
    // Called before a file dialog opens (a window may fetch files first).
    virtual void beforeFileDialog() {}
    // The unattended run's load of one pending file (xFileName).
    virtual void openPendingFile();
    // The data grid pop-up's tools, added by FormCreate once the window can answer.
    virtual void addGridTools(QMenu *menu);
    // The window's detail grids, between the mapping lists and the loaded rows.
    void addDetailPanel(QWidget *panel);

    // --- posting support -----------------------------------------------------------------------
    struct PostRoutine
    {
        QString dataSet;
        QString keyTarget; // the target whose mapped cell names the row in log lines
        std::function<void()> begin;       // New, or open the record to replace, for the current row
        std::function<void()> writeFields; // the current row's values
        std::function<void()> save = {};     // stores the record; BizObject->Save() when not given
    };
    void runPostLoop(const PostRoutine &routine);
    // Unticks the rows (physical positions) a posting that ended part-way saved, Status "Ok".
    void markLanded(const QList<int> &physicalRows);
    // A window's own posting walk run as the Post step: the other steps wait meanwhile, and
    // stop(done, total) tells whether Cancel or Escape asked to stop (logged like the row walk's).
    void runOwnPostStep(const std::function<void(const std::function<bool(int done, int total)> &stop)> &walk);
    struct MappingRow
    {
        QString target;
        QString mapped;
        QString defaultValue;
        int column = -1; // of cdsData; -1 when unmapped or unknown
    };
    QList<MappingRow> mappingRows(); // in Seq order
    // The general field-writing rule; filter: pass mapped cells through CheckRTF.
    void writeField(const MappingRow &row, bool filter);
    // Writes one value into a host field; the must-map marker as a value fails the record.
    void writeValue(KxField &field, const QString &target, const QString &value);
    // The current row's cell in the column mapped to target, untrimmed; empty when unmapped.
    QString mappedCell(const QString &target);
    QString mappedColumn(const QString &target);
    void setCurrentRowValue(const QString &field, const QVariant &value); // written at once

    void runBusy(const std::function<void()> &step); // ShowWait
    void runAction(const std::function<void()> &step); // errors to the standard error box
    // A grid above a navigator whose delete removes the table's current row.
    QWidget *withNavigator(ImportGridView *grid, MemTable &table, const QString &name);
    void rememberFolder(const QString &fileName); // the start folder of this kind's file dialogs
    // A new file is taken: the sheets or tables of the last one are no longer offered.
    void withdrawFile();
    void clearErrorCount(); // "Error Record(s)" counts the current file's last posting only

    ImportHost &host;

    // A running Verify or Post: the other steps wait, Cancel and Escape stop it at a row boundary
    // and a close asked for meanwhile happens once it has stopped. A window with a loop of its own
    // runs it through runStep and asks stopRequested before each row.
    enum class Step { None, Verify, Post };
    void runStep(Step step, const std::function<void()> &loop);
    bool stopRequested(const QString &stepName, int done, int total);
    // Lets events through when kEventsEveryMs passed since they were last let through.
    void letEventsThrough();

    void showEvent(QShowEvent *event) override;

    // An unattended run off screen holds the grids back: the handlers that lay a grid out after a
    // reset of its rows return at once meanwhile, and catchUpViews lays every grid out once at the
    // run's end for what it then shows. A window with grids of its own adds them there.
    bool viewsHeld() const { return m_viewsHeld; }
    virtual void catchUpViews();

private:
    // A text file that read as one column named with another delimiter: offers that delimiter
    // and, when taken, keeps it and opens the file again. False when the file stays refused.
    bool readWithLikelyDelimiter(const LikelyDelimiterError &likely);
    class StepScope;
    void buildControls();
    void buildDataGridMenu();
    void addGridExport(QMenu *menu);
    void rebuildDataGrid();
    void followGridFields();
    void layOutDataGrid();
    void holdViews();
    void releaseViews();
    void configureTargetGrid();
    void setCaptionForFile();
    void loadControlColumns();
    void fillSourceList();
    void afterLoad();
    void showProgressBar();
    bool verifyRows(); // whether every row was walked and passed
    void prefetchLookups(const QList<int> &rows);
    // The mapping rows whose fields in valueDataSet() Save may refuse a text of, with their types.
    QList<QPair<MappingRow, FieldType>> checkedValues();
    void setFilter(const QString &text);
    QList<int> selectedRecNos() const;
    void setChecked(const QList<int> &physicalRows, const QString &value);
    void addSystemMenuItem();
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void updateStatusDetail();
    QStringList shownColumns() const; // the data grid's visible columns in their order
    void rememberColumnLayout();

    ImportWindowSettings m_settings;
    LoadedRowsModel *m_dataModel = nullptr;
    MemTableModel *m_sourceModel = nullptr;
    MemTableModel *m_targetModel = nullptr;
    QAction *m_gridToolsStart = nullptr; // the data grid pop-up's separator after the filters
    QHash<QString, QString> m_mapCache; // upper-cased target -> mapped column, during one loop
    MappingTemplate::SaveMemo m_templateSaves;
    MappingTemplate::LoadMemo m_templateLoads;
    bool m_caching = false;
    bool m_loadFindsCleared = false; // the sheet's load follows the file's opening, which emptied the window
    QString m_focusColumn; // the data grid's focused cell across a reset of its rows
    int m_focusRow = 0;
    bool m_shown = false;
    bool m_viewsHeld = false; // the grids' layout and the Status line under the data grid wait

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    Step m_step = Step::None;
    bool m_cancel = false;
    QElapsedTimer m_sinceEvents; // since a running step last let events through
    bool m_stopped = false; // a step of the current file stopped before its last row
    bool m_closeWhenStopped = false;
    // The data grid's layout as the user left it, kept across resets of its rows.
    QStringList m_gridFields;     // the fields the layout belongs to
    QStringList m_userOrder;      // visual order of field names, empty until the user moves one
    QSet<QString> m_userHidden;   // fields the user took out through the customisation menu
    bool m_applyingLayout = false;
    QAbstractItemDelegate *m_checkedEditor = nullptr;
    QAbstractItemDelegate *m_statusEditor = nullptr;
    QAbstractItemDelegate *m_actionEditor = nullptr;
};
