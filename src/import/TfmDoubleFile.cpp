/*
 * Lets the user pick a header file and a detail file, then a sheet and a key column of each, and
 * merges the two into one result file. Picking the files starts a chain: the delimiters are asked
 * for, the sheets listed, and the selection of a sheet lists its key columns through the change
 * handlers. Those handlers read the path edits and the delimiter members, so both must be set
 * before a sheet list is filled. The choices stay disabled until both files are listed, and FValue
 * receives the result's path only after the merge has run through.
 */
#include "TfmDoubleFile.h"

#include "FileDialogs.h"
#include "HeaderDetailMerge.h"
#include "HeaderRules.h"
#include "MessageLayer.h"
#include "SheetTableReader.h"
#include "TextDelimiter.h"

#include "MemTable.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

const QString kOpenFilter = QStringLiteral(
    "Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Texts Files (*.txt, *.csv)|*.txt;*.csv|All File (*.*)|*.*");
const QString kSaveFilter = QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|All File (*.*)|*.*");

// The texts of a sheet's first row, without reading further where the reader allows it.
QStringList headerTexts(const QString &fileName, const QString &delimiter, int sheetIndex)
{
    std::unique_ptr<TableReader> reader = TableReader::open(fileName, delimiter);
    QStringList header;
    // A sheet reader can hand over the raw first row alone: the callback returns false at its
    // first call, which ends the reading. If the first row delivered is not row 0, the header
    // stays empty. Other readers give the names of the fields they define.
    if (auto *sheet = dynamic_cast<SheetTableReader *>(reader.get())) {
        sheet->source().readRowsUtf8(sheetIndex, [&](int row, std::span<const QByteArrayView> cells) {
            if (row == 0) {
                for (const QByteArrayView cell : cells)
                    header << QString::fromUtf8(cell);
            }
            return false;
        });
        return header;
    }
    MemTable fields;
    reader->defineFields(fields, sheetIndex);
    return fields.fieldNames();
}

} // namespace

TfmDoubleFile::TfmDoubleFile(ImportHost &aHost, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , host(aHost)
{
    setObjectName(QStringLiteral("fmDoubleFile"));
    setWindowTitle(QStringLiteral("Double File Import..."));
    // The handlers ask for paths and delimiters through these three functions and do not call the
    // dialogs themselves. Note the order of arguments: the prompt takes the extension before the
    // start path, FileDialogs::openFileName the other way round.
    openFilePrompt = [this](const QString &title, const QString &filter, const QString &extension, const QString &startPath) {
        return FileDialogs::openFileName(this, title, filter, startPath, extension);
    };
    saveFilePrompt = [this](const QString &title, const QString &filter, const QString &extension) {
        return FileDialogs::saveFileName(this, title, filter, extension, QDir::currentPath());
    };
    inputPrompt = [this](const QString &title, const QString &label, const QString &initial) {
        return FileDialogs::askText(this, title, label, initial);
    };
    buildControls();
}

TfmDoubleFile::~TfmDoubleFile() = default;

void TfmDoubleFile::buildControls()
{
    setMinimumWidth(1000);
    setMaximumHeight(160);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);

    btnGetFile = new QPushButton(QStringLiteral("&1. Get File..."), this);
    btnGetFile->setObjectName(QStringLiteral("btnGetFile"));
    connect(btnGetFile, &QPushButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { btnGetFileClick(); }); });

    const auto pathEdit = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        // Editable, but the tab order runs through the choices the merge needs.
        edit->setFocusPolicy(Qt::ClickFocus);
        return edit;
    };
    edMasterPath = pathEdit(QStringLiteral("edMasterPath"));
    edDetailPath = pathEdit(QStringLiteral("edDetailPath"));

    const auto fixedList = [this](const QString &name) {
        auto *list = new QComboBox(this);
        list->setObjectName(name);
        list->setEditable(false);
        // Disabled until enableChoices finds both files listed, since there is nothing to choose
        // from before.
        list->setEnabled(false);
        list->setMinimumContentsLength(18);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return list;
    };
    cxCBMasterTbl = fixedList(QStringLiteral("cxCBMasterTbl"));
    cxCBDetailTbl = fixedList(QStringLiteral("cxCBDetailTbl"));
    cxCBMasterFld = fixedList(QStringLiteral("cxCBMasterFld"));
    cxCBDetailFld = fixedList(QStringLiteral("cxCBDetailFld"));
    // Any change of the selected sheet, by the user or by listSheets, refreshes the key columns of
    // that side.
    connect(cxCBMasterTbl, &QComboBox::currentIndexChanged, this,
            [this] { MessageLayer::runAction(this, [this] { cxCBMasterTblPropertiesEditValueChanged(); }); });
    connect(cxCBDetailTbl, &QComboBox::currentIndexChanged, this,
            [this] { MessageLayer::runAction(this, [this] { cxCBDetailTblPropertiesEditValueChanged(); }); });

    cxBtnGetData = new QPushButton(QStringLiteral("&4. Get Data"), this);
    cxBtnGetData->setObjectName(QStringLiteral("cxBtnGetData"));
    cxBtnGetData->setEnabled(false);
    // Connected without runAction, unlike the other controls: the handler calls it itself because
    // it needs the result to decide whether the dialog closes.
    connect(cxBtnGetData, &QPushButton::clicked, this, [this] { cxBtnGetDataClick(); });

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));

    // The labels stand above both rows, but a buddy is one widget, so the shortcuts 2 and 3 lead
    // to the header file's lists.
    auto *tableLabel = new QLabel(QStringLiteral("&2. Table (Sheet)"), this);
    tableLabel->setBuddy(cxCBMasterTbl);
    auto *keyLabel = new QLabel(QStringLiteral("&3. Key Field"), this);
    keyLabel->setBuddy(cxCBMasterFld);
    auto *masterLabel = new QLabel(QStringLiteral("Header File :"), this);
    auto *detailLabel = new QLabel(QStringLiteral("Detail File :"), this);

    grid->addWidget(btnGetFile, 0, 0);
    grid->addWidget(tableLabel, 0, 2);
    grid->addWidget(keyLabel, 0, 3);
    grid->addWidget(masterLabel, 1, 0);
    grid->addWidget(edMasterPath, 1, 1);
    grid->addWidget(cxCBMasterTbl, 1, 2);
    grid->addWidget(cxCBMasterFld, 1, 3);
    grid->addWidget(detailLabel, 2, 0);
    grid->addWidget(edDetailPath, 2, 1);
    grid->addWidget(cxCBDetailTbl, 2, 2);
    grid->addWidget(cxCBDetailFld, 2, 3);
    grid->addWidget(lbStatus, 3, 0, 1, 3);
    grid->addWidget(cxBtnGetData, 3, 3);
    grid->setColumnStretch(1, 1);

    // Goes row by row, sheet and then key of the header file before those of the detail file, and
    // skips the path edits.
    setTabOrder(btnGetFile, cxCBMasterTbl);
    setTabOrder(cxCBMasterTbl, cxCBMasterFld);
    setTabOrder(cxCBMasterFld, cxCBDetailTbl);
    setTabOrder(cxCBDetailTbl, cxCBDetailFld);
    setTabOrder(cxCBDetailFld, cxBtnGetData);
    resize(1000, 150);
}

void TfmDoubleFile::btnGetFileClick()
{
    const QString masterFile = openFilePrompt(QStringLiteral("Open Microsoft Excel File - Header"), kOpenFilter,
                                              QStringLiteral("xls"), QDir::currentPath());
    if (masterFile.isEmpty())
        return;
    // Stored before the sheets are listed, because the change handler takes the file name from
    // this edit. If the second question is cancelled, the new header path stays and the choices
    // remain disabled, so no merge can start from a half-picked pair.
    edMasterPath->setText(masterFile);
    // The lists shown belong to the earlier pair until the new pair is listed.
    enableChoices(false);
    const QString detailFile = openFilePrompt(QStringLiteral("Open Microsoft Excel File - Detail"), kOpenFilter,
                                              QStringLiteral("xls"), masterFile);
    if (detailFile.isEmpty())
        return;
    edDetailPath->setText(detailFile);

    host.ShowWait([&] {
        // Each file keeps its own rule: a workbook is never read as text because the other file is.
        xCharMaster = askDelimiter(masterFile);
        // Both delimiters are set before the first listSheets call: selecting a sheet there runs
        // the handler, which reads the file with the member's value.
        xCharDetail = askDelimiter(detailFile);
        listSheets(masterFile, xCharMaster, cxCBMasterTbl);
        listSheets(detailFile, xCharDetail, cxCBDetailTbl);
        // Comes last, so an error while asking or listing leaves the choices disabled.
        enableChoices(true);
    });
}

void TfmDoubleFile::enableChoices(bool enabled)
{
    // The file button and the path edits are not in the list, so another pair can be picked at any
    // time.
    for (QWidget *control : {static_cast<QWidget *>(cxBtnGetData), static_cast<QWidget *>(cxCBMasterTbl),
                             static_cast<QWidget *>(cxCBDetailTbl), static_cast<QWidget *>(cxCBMasterFld),
                             static_cast<QWidget *>(cxCBDetailFld)})
        control->setEnabled(enabled);
}

QString TfmDoubleFile::askDelimiter(const QString &fileName)
{
    TextDelimiter::askFor(host.sOptionPath(), fileName, inputPrompt);
    // Read back right after the question, because both files share one kept option. With ";"
    // answered for the header file and "," for the detail file, xCharMaster already holds ";" when
    // the second answer replaces it; the first answer is also what the second question offers.
    return TextDelimiter::of(host.sOptionPath(), fileName);
}

void TfmDoubleFile::listSheets(const QString &fileName, const QString &delimiter, QComboBox *sheets)
{
    const QStringList names = host.GetNewXlsSheet(fileName, delimiter);
    {
        // Without the blocker, clearing and filling would already run the change handler. Adding
        // items to an empty list box selects the first by itself, so the index is put back to -1;
        // otherwise the selection of 0 below would be no change and the key columns would not be
        // listed.
        const QSignalBlocker blocker(sheets);
        sheets->clear();
        sheets->addItems(names);
        sheets->setCurrentIndex(-1);
    }
    // Selecting the first sheet lists its key columns, as a choice of the user would.
    if (!names.isEmpty())
        sheets->setCurrentIndex(0);
}

void TfmDoubleFile::cxCBMasterTblPropertiesEditValueChanged()
{
    // With no sheet selected the text is empty and nothing is read. The position in the list is
    // passed on as the sheet's index, so the names must stay in the order the host gave them.
    if (!cxCBMasterTbl->currentText().trimmed().isEmpty())
        GetNewXlsFldDef(edMasterPath->text(), xCharMaster, cxCBMasterFld, cxCBMasterTbl->currentIndex());
}

void TfmDoubleFile::cxCBDetailTblPropertiesEditValueChanged()
{
    if (!cxCBDetailTbl->currentText().trimmed().isEmpty())
        GetNewXlsFldDef(edDetailPath->text(), xCharDetail, cxCBDetailFld, cxCBDetailTbl->currentIndex());
}

void TfmDoubleFile::GetNewXlsFldDef(const QString &fileName, const QString &delimiter, QComboBox *list, int sheetIndex)
{
    // A delimiter of nothing but spaces counts as none. Only the space character is removed, so a
    // tab survives the test.
    const QString readAs = QString(delimiter).remove(QLatin1Char(' ')).isEmpty() ? QString() : delimiter;
    const QStringList header = headerTexts(fileName, readAs, sheetIndex);
    if (header.isEmpty())
        return;
    list->clear();
    for (int c = 0; c < header.size(); ++c) {
        // Columns without a header text are not offered, but c still counts them: for "Code", "",
        // "Price" the last is named with index 2, its true position in the sheet.
        if (!header[c].isEmpty())
            list->addItem(HeaderRules::columnName(header[c], c));
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

void TfmDoubleFile::cxBtnGetDataClick()
{
    const QString resultFile = saveFilePrompt(QStringLiteral("Save Merge Microsoft Excel File"), kSaveFilter, QStringLiteral("xls"));
    // Cancelling the save question closes the whole dialog as rejected, with no merge made.
    if (resultFile.isEmpty()) {
        reject();
        return;
    }
    // A merge that fails keeps the dialog open: its choices can be mended and the merge run again.
    if (MessageLayer::runAction(this, [&] { host.ShowWait([&] { merge(resultFile); }); }))
        accept();
}

void TfmDoubleFile::merge(const QString &resultFile)
{
    // Both sides are taken from the controls when the merge starts, each with its own delimiter,
    // sheet index and key column name.
    const HeaderDetailMerge::Side header{edMasterPath->text(), xCharMaster, cxCBMasterTbl->currentIndex(), cxCBMasterFld->currentText()};
    const HeaderDetailMerge::Side detail{edDetailPath->text(), xCharDetail, cxCBDetailTbl->currentIndex(), cxCBDetailFld->currentText()};
    HeaderDetailMerge merger(HeaderDetailMerge::Readers::of(host));
    merger.run(header, detail, resultFile, [this](HeaderDetailMerge::Stage stage, qint64 rows) {
        const QString text = HeaderDetailMerge::stageText(stage);
        // The row count is added once there is one, in the user's number format: 12500 shows as
        // "12,500" in an English locale. The repaint is immediate because the merge keeps the
        // event loop from painting the label by itself.
        lbStatus->setText(rows > 0 ? QStringLiteral("%1 %2").arg(text, QLocale().toString(rows)) : text);
        lbStatus->repaint();
        return true;
    });
    // Skipped when the merge throws, so FValue never names a result that was not finished.
    FValue = resultFile;
}
