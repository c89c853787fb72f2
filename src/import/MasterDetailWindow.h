#pragma once

#include "TfmImportWindow.h"

class MemTableModel;
class QAction;
class QMenu;
class QSplitter;

// The windows whose records have detail lines (stock batches, item templates, currencies): the
// loaded rows that share a code make one document, one record with a line per row. Two mapping
// lists (master and detail, saved as "<BizType>-cdsMaster.xml" and "<BizType>-cdsDetail.xml"),
// a document list filled by verification, and posting per document within the record range,
// which counts documents. A document is posted whole or not at all.
class MasterDetailWindow : public TfmImportWindow
{
    Q_OBJECT
public:
    ~MasterDetailWindow() override;

    void ClearData() override;
    void SetDefaultValue() override;
    void cxBtnVerifyClick() override;
    void cxGridSourceDragDrop() override;
    void cxGridTarget2DragDrop(int targetRow); // a source column dropped onto the detail list
    // The document list's pop-up.
    void OkOnlyClick();
    void FailOnlyClick();
    void ShowAllClick();

    MemTable cdsTarget2; // detail mapping list
    MemTable cdsDocNo;   // one row per document
    KxDataSet *lDocDetail = nullptr;

    ImportGridView *cxGridTarget2 = nullptr;
    ImportGridView *cxGridDocNo = nullptr;
    QMenu *PopupMenuDocNo = nullptr;
    QAction *OkOnly = nullptr;
    QAction *FailOnly = nullptr;
    QAction *ShowAll = nullptr;
    QSplitter *cxSplitterBottom = nullptr; // document list, loaded rows, detail list

protected:
    MasterDetailWindow(ImportHost &host, ImportWindowSettings settings, QWidget *parent);

    // --- what each window says for itself ----------------------------------------------------
    virtual QString detailDataSetName() const = 0;
    virtual bool IsDetailExclude(const QString &fieldName) const = 0;
    // The Kestrix table the duplicate test asks and the text before the code in its message.
    virtual QString duplicateTable() const = 0;
    virtual QString duplicateMessage() const = 0;
    // The suffixes by which automatic mapping also finds a column for the master and detail list.
    virtual QString masterSuffix() const { return {}; }
    virtual QString detailSuffix() const { return {}; }
    // Writes the document's detail lines into lDocDetail (existing lines already deleted when
    // the record is replaced); rows are physical rows of the loaded table.
    virtual void writeDetailLines(const QList<int> &rows) = 0;
    // Whether a replaced record loses its detail lines before the file's are written.
    virtual bool replacesDetailLines() const { return true; }

    // --- shared ---------------------------------------------------------------------------------
    QStringList targetFieldNames() override;
    QList<TemplateList> templateLists() override;
    void autoMap() override;
    void verifyRow(RowCheck &check) override;
    QList<RowLookup> rowLookups() const override;
    void postRows() override;
    void afterCreate() override;
    void catchUpViews() override;

    struct DetailRow
    {
        QString target;
        QString mapped;
        QString defaultValue;
        int column = -1; // of cdsData; -1 when unmapped
    };
    QList<DetailRow> detailRows(); // in Seq order
    // A cell of the loaded table by physical row, trimmed.
    QString cellAt(int physicalRow, const DetailRow &row);
    void writeDetailValue(KxField &field, const DetailRow &row, int physicalRow);

private:
    void buildBottomPanel();
    void configureDetailGrid();
    void configureDocGrid();
    void setDocFilter(const QString &text);
    void linkRows();
    void unlinkRows();
    void fillDocuments();
    void postDocuments(const std::function<bool(int, int)> &stop);
    void writeMaster(int physicalRow, bool replace);

    MemTableModel *m_detailModel = nullptr;
    MemTableModel *m_docModel = nullptr;
    QString m_codeColumn;
    QString m_itemColumn;             // the column mapped to the detail list's ItemCode
    QSet<QString> m_existing;         // codes the last verification found in Kestrix
    bool m_detailDrag = false;       // a drag from the detail list is under way
};
