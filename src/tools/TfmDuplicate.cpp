/*
 * Moves two in-memory tables through a load and a check: cdsData holds the rows, cdsSource lists
 * their columns with a GroupBy tick and an order. A load adds Seq to the rows, numbers them and
 * refills the column list; a check reads the key from that list and reduces cdsData in place.
 * Because the check drops rows, Verify is enabled by a load and disabled by a check or by opening
 * another file. Steps change the tables first and then refit the grid and the count through
 * showRows.
 */
#include "TfmDuplicate.h"

#include "ControlColumnDelegates.h"
#include "DuplicateRows.h"
#include "GridTools.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names the column added to the loaded rows. cdsSource has a field of the same name, which orders
// the key and has nothing to do with row numbers.
const QString kSeq = QStringLiteral("Seq");

} // namespace

TfmDuplicate::TfmDuplicate(ImportHost &aHost, QWidget *parent)
    : TfmDataTool(aHost, parent)
{
    cdsSource.setName(QStringLiteral("cdsSource"));
    buildControls();
    enterWindowList();
    DuplicateRows::defineFieldList(cdsSource);
}

// Members are destroyed right after this body, but child widgets only in the QWidget destructor.
// Left to that, the grid and its model, which is the grid's child, would outlive cdsSource, to
// which the model holds a pointer.
TfmDuplicate::~TfmDuplicate()
{
    // The key list goes before its table.
    delete cxGridSource;
}

void TfmDuplicate::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    // Must run before the widgets are placed: btnGetFile, cxCBTable, cxBtnGetData, frSEFT, lbCount
    // and actGetFile2 are null until it has made them.
    buildFileSteps(GetFileButton::WithGetFile2);
    connect(actGetFile2, &QAction::triggered, this, &TfmDuplicate::actGetFile2Click);
    top->addWidget(btnGetFile);
    top->addWidget(cxCBTable);
    top->addWidget(cxBtnGetData);
    top->addWidget(frSEFT);
    top->addStretch();

    auto *splitter = new QSplitter(Qt::Vertical, this);
    outer->addWidget(splitter, 1);

    auto *keyPanel = new QWidget(splitter);
    auto *keyLayout = new QHBoxLayout(keyPanel);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    cxGridSource = new QTableView(keyPanel);
    cxGridSource->setObjectName(QStringLiteral("cxGridSource"));
    m_sourceModel = new MemTableModel(&cdsSource, cxGridSource);
    m_sourceModel->setEditable(true);
    // The user may change the tick, but not a column's name or its place number; places change
    // through move.
    m_sourceModel->setReadOnlyFields({QStringLiteral("SEQ"), QStringLiteral("SOURCEFIELD")});
    cxGridSource->setModel(m_sourceModel);
    // Set by position, so field 1 of the key list has to stay the tick column.
    cxGridSource->setItemDelegateForColumn(1, new CheckBoxDelegate(cxGridSource));
    cxGridSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridSource->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridSource->horizontalHeader()->setStretchLastSection(true);
    cxGridSource->verticalHeader()->setDefaultSectionSize(22);
    keyLayout->addWidget(cxGridSource, 1);

    auto *keyButtons = new QVBoxLayout;
    sbUp = new QToolButton(keyPanel);
    sbUp->setObjectName(QStringLiteral("sbUp"));
    sbUp->setArrowType(Qt::UpArrow);
    connect(sbUp, &QToolButton::clicked, this, &TfmDuplicate::sbUpClick);
    sbDown = new QToolButton(keyPanel);
    sbDown->setObjectName(QStringLiteral("sbDown"));
    sbDown->setArrowType(Qt::DownArrow);
    connect(sbDown, &QToolButton::clicked, this, &TfmDuplicate::sbDownClick);
    cxBtnVerify = new QPushButton(QStringLiteral("&3. Verify..."), keyPanel);
    cxBtnVerify->setObjectName(QStringLiteral("cxBtnVerify"));
    cxBtnVerify->setEnabled(false);
    connect(cxBtnVerify, &QPushButton::clicked, this, &TfmDuplicate::cxBtnVerifyClick);
    keyButtons->addWidget(sbUp);
    keyButtons->addWidget(sbDown);
    keyButtons->addSpacing(12);
    keyButtons->addWidget(cxBtnVerify);
    keyButtons->addWidget(lbCount);
    keyButtons->addStretch();
    keyLayout->addLayout(keyButtons);

    DBTV = new QTableView(splitter);
    DBTV->setObjectName(QStringLiteral("DBTV"));
    m_dataModel = new MemTableModel(&cdsData, DBTV);
    DBTV->setModel(m_dataModel);
    DBTV->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBTV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBTV->verticalHeader()->setDefaultSectionSize(22);
    // Without this policy the grid does not emit customContextMenuRequested, and the export menu
    // could not open.
    DBTV->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(DBTV);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *exportMenu = PopupMenu1->addMenu(QStringLiteral("&A. Grid Export..."));
    exportMenu->setObjectName(QStringLiteral("GridExport1"));
    QAction *xls = exportMenu->addAction(QStringLiteral("Excel 97 - 2003 File (*.xls)"));
    xls->setObjectName(QStringLiteral("actExcel1997"));
    connect(xls, &QAction::triggered, this, [this] { exportGrid(QStringLiteral("xls")); });
    QAction *xlsx = exportMenu->addAction(QStringLiteral("Excel 2007 File (*.xlsx)"));
    xlsx->setObjectName(QStringLiteral("actExcel2007"));
    connect(xlsx, &QAction::triggered, this, [this] { exportGrid(QStringLiteral("xlsx")); });
    // The point arrives in viewport coordinates; mapping it from the grid itself would shift the
    // menu by the size of the headers.
    connect(DBTV, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { PopupMenu1->popup(DBTV->viewport()->mapToGlobal(at)); });
    splitter->setSizes({160, 320});
}

void TfmDuplicate::btnGetFileClick()
{
    // An empty name means the prompt was cancelled; the rows already loaded then stay as they are.
    const QString fileName = askDirectFile();
    if (!fileName.isEmpty())
        run([this, fileName] { openDirect(fileName); });
}

void TfmDuplicate::actGetFile2Click()
{
    getFileThroughReaders(Delimiter::Kept);
}

// Verify stays off until afterLoad has both the new rows and the key list that belongs to them.
void TfmDuplicate::withdrawSteps()
{
    cxBtnVerify->setEnabled(false);
}

// readRows appends Seq empty and afterLoad fills it. An exception from readRows skips afterLoad,
// so a failed read is not numbered or offered for checking.
void TfmDuplicate::cxBtnGetDataClick()
{
    run([this] {
        FieldDef seq;
        seq.name = kSeq;
        seq.type = FieldType::Integer;
        readRows({seq});
        afterLoad();
    });
}

void TfmDuplicate::afterLoad()
{
    // Every row carries the place it was loaded in, which the check's result keeps.
    const int seq = cdsData.fieldIndex(kSeq);
    cdsData.disableControls();
    // Counts from 1 within the loaded rows: with a range of rows 11 to 20, Seq still runs from 1
    // to 10.
    for (int row = 0; row < cdsData.recordCount(); ++row)
        cdsData.setCell(row, seq, row + 1);
    cdsData.enableControls();
    cdsData.first();
    // The row numbers are the window's own column, not a column of the file to key on.
    DuplicateRows::fillFieldList(cdsSource, cdsData, 1);
    // The list's place numbers order the key; the user moves rows with the arrows instead.
    cxGridSource->setColumnHidden(cdsSource.fieldIndex(QStringLiteral("Seq")), true);
    cxGridSource->resizeColumnToContents(1);
    showRows();
    // Has to follow showRows, whose showCount call sets lMax; earlier, the range would end at the
    // previous load's count.
    frSEFT->setToValue(lMax);
    cxBtnVerify->setEnabled(true);
}

void TfmDuplicate::showRows()
{
    // Seq first, so the user sees where each row stood in the file.
    const int seq = cdsData.fieldIndex(kSeq);
    QHeaderView *header = DBTV->horizontalHeader();
    // Seq is stored after the file's columns, so only its header section moves. With three file
    // columns it stays logical column 3 and is shown at position 0. Already in front, it is left
    // alone.
    if (seq >= 0 && header->visualIndex(seq) != 0)
        header->moveSection(header->visualIndex(seq), 0);
    DBTV->resizeColumnsToContents();
    showCount();
}

// Compares names without regard to case and stores the tick as the text T or F. A name that is not
// in the list changes nothing.
void TfmDuplicate::setKey(const QString &column, bool ticked)
{
    const int source = cdsSource.fieldIndex(QStringLiteral("SourceField"));
    for (int row = 0; row < cdsSource.recordCount(); ++row) {
        if (cdsSource.cellText(row, source).compare(column, Qt::CaseInsensitive) == 0)
            cdsSource.setCell(row, cdsSource.fieldIndex(QStringLiteral("GroupBy")), ticked ? QStringLiteral("T") : QStringLiteral("F"));
    }
}

// The grid's selection and the table's current record are separate, so the record is set from the
// grid before the move and the grid from the record after it. Grid rows count from 0 and records
// from 1: grid row 2 is record 3. Focus goes to column 2, off the tick column.
void TfmDuplicate::move(bool up)
{
    const QModelIndex current = cxGridSource->currentIndex();
    if (current.isValid())
        cdsSource.setRecNo(current.row() + 1);
    DuplicateRows::moveCurrent(cdsSource, up);
    if (cdsSource.recNo() > 0)
        cxGridSource->setCurrentIndex(m_sourceModel->index(cdsSource.recNo() - 1, 2));
}

void TfmDuplicate::sbUpClick()
{
    move(true);
}

void TfmDuplicate::sbDownClick()
{
    move(false);
}

// The key is read from the list as it is ticked and ordered at this moment. With the keys A, B, A,
// C the two A rows remain, still carrying Seq 1 and 3.
void TfmDuplicate::cxBtnVerifyClick()
{
    run([this] {
        DuplicateRows::keepDuplicates(cdsData, DuplicateRows::keyColumns(cdsSource));
        cdsSource.first();
        showRows();
        // The rows with unique keys are gone now, so a second key would be checked against the
        // survivors only. Getting the data again restores the rows and this button.
        cxBtnVerify->setEnabled(false);
        if (cdsData.recordCount() == 0)
            MessageLayer::information(this, QStringLiteral("No duplicate records found."));
    });
}

void TfmDuplicate::exportGrid(const QString &extension)
{
    const bool xls = extension == QLatin1String("xls");
    const QString fileName = prompts.saveFile(QStringLiteral("Export Grid"),
                                              xls ? QStringLiteral("Excel 97 - 2003 File (*.xls)|*.xls") : QStringLiteral("Excel 2007 File (*.xlsx)|*.xlsx"),
                                              extension);
    if (fileName.isEmpty())
        return;
    MessageLayer::runAction(this, [this, &fileName] {
        QStringList columns;
        QHeaderView *header = DBTV->horizontalHeader();
        // Follows the order on screen, not the stored one: fields Name, City, Seq with Seq moved
        // to the front are exported as Seq, Name, City.
        for (int visual = 0; visual < header->count(); ++visual)
            columns << cdsData.fieldDef(header->logicalIndex(visual)).name;
        GridTools::exportGrid(cdsData, columns, fileName);
    });
}

// The key list is emptied along with the rows because its entries name columns of the table being
// cleared.
void TfmDuplicate::ClearData()
{
    cdsSource.emptyDataSet();
    TfmDataTool::ClearData();
}
