#pragma once

#include "DocumentKinds.h"
#include "TfmImportWindow.h"

#include <memory>

class DocumentLookups;
struct DocumentSwitches;
class QCheckBox;
class QTableView;

// The document import window: documents of a header and lines (sales, purchase, customer and
// supplier documents, cash book and journal entries, stock documents, job orders, and customers
// and suppliers with their branches) for one kind of DocumentKinds. It keeps two mapping lists
// (cdsTarget for the header, cdsTarget2 for the lines), groups the loaded rows into the document
// list cdsDocNo and links the rows to it, so the data grid shows the lines of the current document.
class TfmTableMultiARAPSLPH : public TfmImportWindow
{
    Q_OBJECT
public:
    // Reads the caption, BizType, IsMaster and automation object the host stored for it; a BizType
    // that is no document kind raises AppError.
    explicit TfmTableMultiARAPSLPH(ImportHost &host, QWidget *parent = nullptr);
    ~TfmTableMultiARAPSLPH() override;
    // Room for the document list and the loaded rows: the size a new window opens at.
    QSize sizeHint() const override;

    static ImportWindowSettings windowSettings();
    const DocumentKind &kind() const { return m_kind; }

    // --- files ---------------------------------------------------------------------------------
    void actGetFile3Click();                       // the merge dialog, then openMergedFile
    void openMergedFile(const QString &fileName);  // "Get File 3..." once the dialog gave its file
    void actGetFile4Click();                       // asks for the file, then openJsonFile
    void openJsonFile(const QString &fileName);    // "Get Json File..." once the file is chosen
    // --- steps 3 and 4 -------------------------------------------------------------------------
    // The must-map checks of the header list and, while its grid shows, of the line list.
    bool Preverify() override;
    // Checks every loaded row against Kestrix and rebuilds the document list from the rows (the
    // stock-value journal by its own rules), then links the rows to it again. A refused row that
    // auto replace did not take keeps an unattended file pending.
    void cxBtnVerifyClick() override;
    QList<TemplateList> templateLists() override; // "<BizType>-cdsMaster.xml", "-cdsDetail.xml"
    // --- the loaded rows and their documents ---------------------------------------------------
    void TuneGridData();
    // Links the loaded rows to the document list, so the data grid shows the current document's.
    void LinkDocNoVData();
    void actRemLinkClick(); // "UnLink Data..." / "Relink Data..."
    // --- the data grid's own tools (on its focused column) --------------------------------------
    void FindTextClick();     // check item: rows whose cell holds a text, or all rows again
    void actRemCommaClick();  // "Remove Comma..."
    void actRemOthersClick(); // "Remove Others Characters..."
    void actRemPositiveClick(); // "Remove All Positive Value Data...": loaded rows holding a number above 0 go
    void actRemNegativeClick(); // "Remove All Negative Value Data...": those holding one below 0
    void findText(const QString &column, const QString &value);
    void removeText(const QString &column, const QString &text); // trims, removes every occurrence
    // --- last posted status --------------------------------------------------------------------
    void saveLastPostedStatus();
    void actLoadFromLastSTClick();
    // --- options -------------------------------------------------------------------------------
    void cxCBIsOpeningClick();
    void actAutoKOClick();
    void actGetFTPClick();
    bool autoKnockOff() const;
    // While the FTP fetch is on, the dialogs open at the pending folder the files were fetched to.
    QString startFolder() const override;
    // --- document list pop-up ------------------------------------------------------------------
    void OkOnlyClick();
    void FailOnlyClick();
    void ShowAllClick();
    void MarkHighlighted2Click();
    void ClearHighlighted2Click();
    void MarkAll2Click();
    void ClearAll2Click();
    void actExcel1997Click();
    void actExcel2007Click();
    void exportDocumentList(const QString &fileName);
    // --- mapping by hand on the line list ------------------------------------------------------
    void cxGridTarget2DragDrop(int targetRow); // a source column dropped onto the line list
    void cxGridSource2DragDrop();              // a line-list row dropped onto the source list

    // --- state ---------------------------------------------------------------------------------
    bool IsMaster = false;
    QString lBizMaster;
    KxDataSet *lDocDetail = nullptr;
    MemTable cdsTarget2;
    MemTable cdsDocNo;

    // --- controls ------------------------------------------------------------------------------
    QCheckBox *cxCBIsOpening = nullptr;
    QAction *actGetFile3 = nullptr;
    QAction *actGetFile4 = nullptr;
    QAction *actLoadFromLastST = nullptr;
    QAction *actAutoKO = nullptr;
    QAction *actGetFTP = nullptr;
    QAction *actRemLink = nullptr;
    QAction *FindText = nullptr;
    ImportGridView *cxGridTarget2 = nullptr;
    QWidget *cxGrid4 = nullptr;
    QTableView *cxGridDocNo = nullptr;
    QMenu *PopupMenu3 = nullptr; // the document list's pop-up

protected:
    QString hostDataSetName() const override;
    QString businessObjectName() const override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    void SetDefaultValue() override;
    void ClearData() override;
    void postRows() override;
    bool controlColumnShown(const QString &name) const override;
    void afterCreate() override;
    void tuneDataGrid() override;
    void autoMap() override;
    void beforeFileDialog() override;
    void openPendingFile() override;
    QStringList gridFrontColumns() const override;
    void showEvent(QShowEvent *event) override;
    void catchUpViews() override;

private:
    // The verification of the kind, in the skeleton's step guard; whether it refused a row that
    // auto replace did not take (or stopped before the last).
    bool verifyDocuments(const DocumentSwitches &switches, const std::function<void(int, int)> &progress);
    void relinkAfterFailure();
    void buildDocumentControls();
    void buildLineMappingList();
    void applyOpeningBox();
    void configureLineMappingGrid();
    void configureDocumentGrid();
    void setStartingSizes(); // the splitters' first division, once the window has its size
    void setDocumentFilter(const QString &text);
    void removeSignedRows(bool positive);
    void setDocumentsChecked(const QList<int> &physicalRows, const QString &value);
    QList<int> selectedDocuments() const; // 1-based record numbers of the document grid

    const DocumentKind &m_kind;
    // Lives as long as the window, so its item cache serves every verification of the window.
    std::unique_ptr<DocumentLookups> m_lookups;
    MemTableModel *m_target2Model = nullptr;
    MemTableModel *m_docNoModel = nullptr;
    QSplitter *m_lower = nullptr; // document list, loaded rows, line mapping list
    bool m_sized = false;
};
