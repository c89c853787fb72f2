#pragma once

#include "FieldDef.h"
#include "MemTable.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ImportHost;
class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class TfrSpinEditFromTo;

// What the data tools of the Tools menu share, as windows over a loaded file that are no import
// windows: the host, the prompts tests put answers in place of, the first two steps (a file, its
// table or sheet, the rows of a range) into the loaded rows cdsData, the record count, and their
// place among the main window's windows. Each tool adds its own steps and builds its own layout.
class TfmDataTool : public QWidget
{
    Q_OBJECT
public:
    struct Prompts
    {
        std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> openFile;
        std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> saveFile;
        std::function<std::optional<QString>(const QString &title, const QString &label, const QString &initial)> input;
    };

    // The caption of a window showing a file: the window caption, " - " and the file name,
    // shortened in the middle to 200 characters.
    static QString fileCaption(const QString &caption, const QString &fileName);

    ~TfmDataTool() override;

    virtual void btnGetFileClick() = 0;
    virtual void cxBtnGetDataClick() = 0;
    // An Access database or a workbook read straight from the file; any other file is refused
    // before the loaded rows are cleared.
    void openDirect(const QString &fileName);
    // A workbook or a delimited text file through the shared readers. The rows go first and,
    // until the file's sheets are listed, nothing of the earlier file stays offered.
    void openThroughReaders(const QString &fileName);

    ImportHost &host;
    Prompts prompts;
    QString ACaption;
    QString xFileName;
    QString xChar;
    int AType = 0; // how the file was opened: 0 straight from the file, 1 through the readers
    int lMax = 0;
    MemTable cdsData;

    QAbstractButton *btnGetFile = nullptr;
    QAction *actGetFile2 = nullptr; // on the drop-down of "&1. Get File", where the window has one
    QComboBox *cxCBTable = nullptr;
    QPushButton *cxBtnGetData = nullptr;
    TfrSpinEditFromTo *frSEFT = nullptr;
    QLabel *lbCount = nullptr;

protected:
    enum class GetFileButton {
        WithGetFile2, // "&1. Get File" with its drop-down item "Get File 2..."
        Plain,        // "&1. Get File..."
    };

    // Takes the caption from the host and the dialogs of the window's own, starting in the
    // program's folder ".".
    TfmDataTool(ImportHost &host, QWidget *parent);

    // The controls of the first two steps and the record count, made in their tab order; the
    // window places them.
    void buildFileSteps(GetFileButton button);
    // Once the window is built: enters the window list, sets the 800 x 480 minimum and has the
    // window freed when it is closed.
    void enterWindowList();
    // Once the window stands in an MDI frame, maximising the frame makes it fill the main window's
    // client area as a normal child instead (a maximised child would take over the main window's
    // caption and menu bar); it follows the client area while it fills it.
    void showEvent(QShowEvent *event) override;
    // The frame's system menu gets "Open Selected File..." once, opening the loaded file.
    void addOpenSelectedFile();

    // The file prompt of "&1. Get File" (an Access database or a workbook); empty when cancelled.
    QString askDirectFile();
    // A workbook or a text file chosen and opened through the readers; a text file is read with
    // the kept delimiter, or with the one the user is asked for first.
    enum class Delimiter { Kept, Asked };
    void getFileThroughReaders(Delimiter delimiter);
    // A step's work under the wait cursor; an error reaches the error box.
    void run(const std::function<void()> &work);

    // Empties the loaded rows and what the window lists of them.
    virtual void ClearData();
    // The steps a loaded file offers beyond the first two, withdrawn while another file opens.
    virtual void withdrawSteps() = 0;
    // The file's tables or sheets offered in the list, with "&2. Get Data".
    virtual void listSheets(const QStringList &tables);
    // The chosen table or sheet's rows as the file was opened, in the range where one is set; the
    // window's own columns follow the file's, empty. A sheet that leaves no column at all is
    // refused before the table is made.
    void readRows(const std::vector<FieldDef> &ownColumns = {});
    // lMax and "Record Count : " from the loaded rows.
    void showCount();
};
