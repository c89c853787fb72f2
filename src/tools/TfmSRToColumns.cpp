/*
 * Turns one column of the loaded rows into numbered columns within cdsData and shows the outcome
 * in a single grid. FType, set by GetParameters, selects both the labels and the operation passed
 * to ColumnSplit, so one sequence of steps serves every mode. Loading clears the marks and enables
 * the column count and the execute button; executing changes the table, marks the new columns by
 * name for the model to colour, and enables the export. Opening another file withdraws these
 * steps.
 */
#include "TfmSRToColumns.h"

#include "FileDialogs.h"
#include "GridTools.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// The loaded rows, with the numbered columns of the last step drawn like a tooltip.
class ResultColumnsModel : public MemTableModel
{
public:
    using MemTableModel::MemTableModel;

    // Holds names rather than positions, because a step rebuilds the table and positions can
    // shift. The lookup is case-sensitive, so the names must be spelled as in the table.
    QSet<QString> marked;

    // Finds a marked column by its header text, so the header has to show the plain field name.
    // Both colour roles are answered for a marked column, which keeps the base model's text colour
    // off the tooltip background; other roles go to the base model.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && index.isValid()
            && marked.contains(headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString())) {
            if (role == Qt::ForegroundRole)
                return QColor(Qt::black);
            return QApplication::palette().color(QPalette::ToolTipBase);
        }
        return MemTableModel::data(index, role);
    }
};

namespace {

struct ModeText
{
    // Also the key modeForCaption searches by, so a changed text changes which caption finds this
    // mode.
    QString caption;
    QString step4;
    QString execute;
};

ModeText modeText(ColumnSplit::Mode mode)
{
    const QString step4 = QStringLiteral("<==  &4. Select the Column                 to %1...");
    switch (mode) {
    case ColumnSplit::Mode::RowsToColumns:
        return {QStringLiteral("Convert Rows to Columns..."), step4.arg(QStringLiteral("Convert")), QStringLiteral("&5. Convert...")};
    case ColumnSplit::Mode::SplitString:
        return {QStringLiteral("Split String to Columns..."), step4.arg(QStringLiteral("Split")), QStringLiteral("&5. Split...")};
    case ColumnSplit::Mode::SplitMemo:
        // Leaves the switch for the return below, which also serves as the result for a value
        // outside the listed modes.
        break;
    }
    return {QStringLiteral("Split Memo to Columns..."), step4.arg(QStringLiteral("Split")), QStringLiteral("&5. Split...")};
}

} // namespace

TfmSRToColumns::TfmSRToColumns(ImportHost &aHost, QWidget *parent)
    : TfmDataTool(aHost, parent)
{
    buildControls();
    enterWindowList();
}

// Ignores case. GetParameters reads 1 as RowsToColumns and 2 as SplitString, so the enum's numbers
// must agree with that if the result is passed on to it.
int TfmSRToColumns::modeForCaption(const QString &caption)
{
    for (ColumnSplit::Mode mode : {ColumnSplit::Mode::SplitMemo, ColumnSplit::Mode::RowsToColumns, ColumnSplit::Mode::SplitString}) {
        if (modeText(mode).caption.compare(caption, Qt::CaseInsensitive) == 0)
            return int(mode);
    }
    return 0;
}

// The parameter AType is the mode and hides the member of the same name, which records how the
// file was opened and is not touched here. Any number but 1 or 2 gives SplitMemo.
void TfmSRToColumns::GetParameters(const QString &ACap, int AType)
{
    ACaption = ACap;
    setWindowTitle(ACap);
    FType = AType == 1 ? ColumnSplit::Mode::RowsToColumns : AType == 2 ? ColumnSplit::Mode::SplitString : ColumnSplit::Mode::SplitMemo;
    const ModeText text = modeText(FType);
    lbStep4->setText(text.step4);
    cxBtnExecute->setText(text.execute);
}

void TfmSRToColumns::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    auto *steps = new QGridLayout;
    outer->addLayout(steps);

    buildFileSteps(GetFileButton::WithGetFile2);
    connect(actGetFile2, &QAction::triggered, this, &TfmSRToColumns::actGetFile2Click);
    steps->addWidget(btnGetFile, 0, 0);
    steps->addWidget(cxCBTable, 0, 1);
    steps->addWidget(cxBtnGetData, 0, 2);
    steps->addWidget(frSEFT, 0, 3, 1, 2);

    lbColumns = new QLabel(QStringLiteral("&3. Nos. of         Columns"), this);
    lbColumns->setObjectName(QStringLiteral("lbColumns"));
    steps->addWidget(lbColumns, 1, 0);
    seColumns = new QSpinBox(this);
    seColumns->setObjectName(QStringLiteral("seColumns"));
    // Bounds the count that execute passes on: it is at least 1, so no further check is made
    // there.
    seColumns->setRange(1, 999);
    seColumns->setValue(4);
    seColumns->setToolTip(QStringLiteral("Nos. of Columns To split"));
    seColumns->setEnabled(false);
    seColumns->setMaximumWidth(90);
    lbColumns->setBuddy(seColumns);
    steps->addWidget(seColumns, 1, 1);

    lbStep4 = new QLabel(this);
    lbStep4->setObjectName(QStringLiteral("lbStep4"));
    steps->addWidget(lbStep4, 1, 2, 1, 2);

    cxBtnExecute = new QPushButton(this);
    cxBtnExecute->setObjectName(QStringLiteral("cxBtnExecute"));
    cxBtnExecute->setEnabled(false);
    connect(cxBtnExecute, &QPushButton::clicked, this, &TfmSRToColumns::cxBtnExecuteClick);
    steps->addWidget(cxBtnExecute, 1, 4);

    btnExport = new QPushButton(QStringLiteral("&6. Export Excel (*.xlsx)"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setEnabled(false);
    connect(btnExport, &QPushButton::clicked, this, &TfmSRToColumns::btnExportClick);
    steps->addWidget(btnExport, 1, 5);
    steps->setColumnStretch(6, 1);

    DBTV = new QTableView(this);
    DBTV->setObjectName(QStringLiteral("DBTV"));
    m_model = new ResultColumnsModel(&cdsData, DBTV);
    DBTV->setModel(m_model);
    DBTV->verticalHeader()->setDefaultSectionSize(22);
    outer->addWidget(DBTV, 1);
    // Lets the label's Alt+4 shortcut focus the grid, where the column is chosen; it waits until
    // here because the grid has to exist first.
    lbStep4->setBuddy(DBTV);
    // The selection model comes with setModel, so this must follow it; setting another model later
    // would bring a new selection model without this connection.
    connect(DBTV->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrentRow(); });

    outer->addWidget(lbCount);

    // Comes last because it writes to lbStep4 and cxBtnExecute. The window starts in SplitMemo
    // with the host's caption until it is called again.
    GetParameters(ACaption, 0);
}

void TfmSRToColumns::btnGetFileClick()
{
    const QString fileName = askDirectFile();
    if (!fileName.isEmpty())
        run([this, fileName] { openFile(fileName); });
}

void TfmSRToColumns::openFile(const QString &fileName)
{
    // Workbooks go through the readers here, whereas the duplicate check opens them directly from
    // its first button.
    if (FileDialogs::isAccessFile(fileName))
        openDirect(fileName);
    else
        openThroughReaders(fileName);
}

void TfmSRToColumns::actGetFile2Click()
{
    getFileThroughReaders(Delimiter::Asked);
}

void TfmSRToColumns::withdrawSteps()
{
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *step : {static_cast<QWidget *>(seColumns), static_cast<QWidget *>(cxBtnExecute), static_cast<QWidget *>(btnExport)})
        step->setEnabled(false);
}

// The base call comes first because loadRows reads the table chosen in the list it fills. With two
// or more sheets nothing loads until the user picks one. An error in loadRows passes up to the
// step that opened the file.
void TfmSRToColumns::listSheets(const QStringList &tables)
{
    TfmDataTool::listSheets(tables);
    if (tables.size() == 1)
        loadRows();
}

void TfmSRToColumns::cxBtnGetDataClick()
{
    run([this] { loadRows(); });
}

void TfmSRToColumns::loadRows()
{
    readRows();
    cdsData.first();
    // A new file may have a column named like an earlier result, which would otherwise be
    // coloured.
    m_model->marked.clear();
    fitColumns();
    showCount();
    // Relies on showCount just above having set lMax.
    frSEFT->setToValue(lMax);
    cxBtnExecute->setEnabled(true);
    seColumns->setEnabled(true);
}

void TfmSRToColumns::cxBtnExecuteClick()
{
    const QModelIndex current = DBTV->currentIndex();
    // Only the focused cell's column counts, not its row. With no focused cell the name stays
    // empty and the message below appears.
    const QString column = current.isValid() ? m_model->headerData(current.column(), Qt::Horizontal).toString() : QString();
    if (column.trimmed().isEmpty()) {
        MessageLayer::information(this, QStringLiteral("Please select your Column in the Grid."));
        return;
    }
    run([this, column] { execute(column); });
}

void TfmSRToColumns::execute(const QString &column)
{
    const int n = seColumns->value();
    // Takes the table's own spelling before the table is rebuilt; the result names and the marks
    // are built from it.
    const QString name = cdsData.fieldIndex(column) >= 0 ? cdsData.fieldDef(cdsData.fieldIndex(column)).name : column;
    ColumnSplit::run(cdsData, FType, name, n);
    // Needs the same name and count that the step ran with, or the marks would miss the new
    // columns.
    const QStringList names = ColumnSplit::resultNames(name, n);
    m_model->marked = QSet<QString>(names.begin(), names.end());
    fitColumns();
    // The rebuilt table stands on its first row, in the column the step ran on.
    if (cdsData.recordCount() > 0)
        DBTV->setCurrentIndex(m_model->index(0, qMax(0, cdsData.fieldIndex(name))));
    // Called directly because currentRowChanged stays silent when the current row does not change,
    // while the number of records may have.
    showCurrentRow();
    btnExport->setEnabled(true);
}

void TfmSRToColumns::btnExportClick()
{
    const QString fileName = prompts.saveFile(QStringLiteral("Export Grid"), QStringLiteral("Excel 2007 File (*.xlsx)|*.xlsx"), QStringLiteral("xlsx"));
    if (fileName.isEmpty())
        return;
    MessageLayer::runAction(this, [this, &fileName] { GridTools::exportGrid(cdsData, cdsData.fieldNames(), fileName); });
}

// Rows count from 0, so row 0 of 25 reads "Record 1 of 25". Without a current row the label keeps
// the text it had.
void TfmSRToColumns::showCurrentRow()
{
    const QModelIndex current = DBTV->currentIndex();
    if (current.isValid())
        lbCount->setText(QStringLiteral("Record %1 of %2 ").arg(current.row() + 1).arg(cdsData.recordCount()));
}

void TfmSRToColumns::fitColumns()
{
    // Long memo cells would make a column as wide as the screen.
    DBTV->resizeColumnsToContents();
    // Only ever narrows: a column fitted to 900 pixels is cut to 320, one of 150 stays.
    for (int column = 0; column < m_model->columnCount(); ++column)
        DBTV->setColumnWidth(column, qMin(DBTV->columnWidth(column), 320));
}

