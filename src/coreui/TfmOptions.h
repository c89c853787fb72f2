#pragma once

#include "MemTable.h"

#include <QDialog>

class OptionsModel;
class QPushButton;
class QTableView;
class QToolBar;

// The options editor: the whole option file as a grid, every row viewable, changeable,
// addable and deletable. Every change is written to the file at once.
class TfmOptions : public QDialog
{
    Q_OBJECT
public:
    enum class ContentEditor { Integer, Date, String, Memo, Blob, Plain };

    explicit TfmOptions(QWidget *parent = nullptr);
    ~TfmOptions() override;

    // The editor a CONTENT cell uses for editing, chosen by the row's TYPE.
    static ContentEditor editorFor(const QString &type);

    // Fills the grid from lDBXMLFile; a missing file is made with an empty table. A file that is
    // there but cannot be read raises and is never written over from this window.
    void LoadOptions();
    bool loaded() const { return m_loaded; }
    void SaveOptions();          // the whole table to lDBXMLFile
    void AppendRow();            // SEQ = the smallest free number, TYPE "String"
    void DeleteRow(int row);
    // The blob editor's button: the row's CONTENT becomes the file's bytes (not for "Icon").
    void LoadContentFromFile(int row, const QString &fileName);

    QString lDBXMLFile;
    MemTable cdsOptions;
    OptionsModel *model = nullptr;
    QTableView *cxTVOptions = nullptr;
    QToolBar *navigator = nullptr;
    QPushButton *BtnCommit = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildColumnMenu();
    int currentRow() const;
    void moveTo(int row);
    void postCurrent();
    void cancelCurrent();

    bool m_loaded = false;
    bool m_saving = false;
};

// Opens the options editor modally on the option file at path.
void ShowOptionsEditor(const QString &path, QWidget *parent = nullptr);
