#pragma once

#include "ImportHost.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The header-detail merge dialog: a header file (one row per document) and a detail file (one row
// per line) joined on a key column chosen in each, saved as one workbook for a window to load.
//
// The caller presses "&1. Get File..." at once (btnGetFileClick), shows the dialog modally
// (exec()), and on QDialog::Accepted takes AXlsPath(): the merged workbook, or the empty text when
// the user cancelled the save prompt. Any other result means the user closed the dialog.
class TfmDoubleFile : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDoubleFile(ImportHost &host, QWidget *parent = nullptr);
    ~TfmDoubleFile() override;

    // The merged workbook, empty until a merge has saved one.
    QString AXlsPath() const { return FValue; }

    // "&1. Get File...": asks for the header file, then the detail file, and lists their sheets.
    void btnGetFileClick();
    // A sheet was chosen: its key columns are listed.
    void cxCBMasterTblPropertiesEditValueChanged();
    void cxCBDetailTblPropertiesEditValueChanged();
    // "&4. Get Data": asks where to save, merges, and closes the dialog with the OK result.
    void cxBtnGetDataClick();

    // The key columns the merge offers for a file's sheet (index from 0) read with the delimiter
    // (blank for a workbook): the names the shared reader gives the columns whose first-row cell
    // is not empty. A sheet without any column leaves the list unchanged.
    void GetNewXlsFldDef(const QString &fileName, const QString &delimiter, QComboBox *list, int sheetIndex);

    // Prompts; tests put answers in their place. An empty file name or no text is a cancel.
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension,
                          const QString &startPath)>
        openFilePrompt;
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> saveFilePrompt;
    std::function<std::optional<QString>(const QString &title, const QString &label, const QString &initial)> inputPrompt;

    // --- state ---------------------------------------------------------------------------------
    QString FValue;
    // Each file's own delimiter: the one asked for a text file, empty for a workbook.
    QString xCharMaster;
    QString xCharDetail;

    // --- controls (object names as the dialog's own) -------------------------------------------
    QPushButton *btnGetFile = nullptr;
    QLineEdit *edMasterPath = nullptr;
    QLineEdit *edDetailPath = nullptr;
    QComboBox *cxCBMasterTbl = nullptr;
    QComboBox *cxCBDetailTbl = nullptr;
    QComboBox *cxCBMasterFld = nullptr;
    QComboBox *cxCBDetailFld = nullptr;
    QPushButton *cxBtnGetData = nullptr;
    QLabel *lbStatus = nullptr;

private:
    void buildControls();
    QString askDelimiter(const QString &fileName);
    void listSheets(const QString &fileName, const QString &delimiter, QComboBox *sheets);
    void enableChoices(bool enabled);
    void merge(const QString &resultFile);

    ImportHost &host;
};
