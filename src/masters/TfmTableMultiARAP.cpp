/*
 * Turns each loaded customer or supplier row into a new record and adds branch rows made from the
 * saved branch templates. lBizType picks the defaults and the template file names. afterCreate
 * fills the blank branch template from the business object's own field list and puts the templates
 * in a panel beside the mapping grid. The same m_branches list then serves the panel, the settings
 * files and posting. postRows writes defaults into the loaded cells first, then hands a routine to
 * the base window's posting loop.
 */
#include "TfmTableMultiARAP.h"

#include "CustomerBranchPoster.h"
#include "CustomerSupplierRules.h"
#include "DetailTemplatePanel.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MemTableModel.h"
#include "TemplateSetList.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

// Names the template list, the data set PrepareBranch reads its fields from and the one postRows
// writes to. The three must agree, or templates would offer fields the written set does not have.
const QString kBranchSet = QStringLiteral("cdsBranch");
const QString kCode = QStringLiteral("CODE");

} // namespace

ImportWindowSettings TfmTableMultiARAP::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(800, 600);
    settings.templateName = QStringLiteral("%1-cdsTarget.xml");
    settings.hasVerifyStep = false;
    settings.hasAutoReplace = false;
    settings.recordCounterOnScroll = true;
    settings.hasMarking = false;
    settings.gridTools = 0;
    settings.postOkLog = QStringLiteral("Post %1 - Code : %2 - Ok");
    settings.postErrorLog = QStringLiteral("Error Post : Message %1 - %2 - %3");
    return settings;
}

TfmTableMultiARAP::TfmTableMultiARAP(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmTableMultiARAP"));
    // afterCreate, ClearData and templateLists use m_branches without a null check, so it is made
    // before FormCreate runs.
    m_branches = new TemplateSetList(kBranchSet, this);
    m_branches->setMappingForm(TemplateSetList::MappingForm::WithoutSeq);
    FormCreate();
}

TfmTableMultiARAP::~TfmTableMultiARAP() = default;

QString TfmTableMultiARAP::hostDataSetName() const
{
    return QStringLiteral("MainDataSet");
}

bool TfmTableMultiARAP::IsExclude(const QString &fieldName) const
{
    return CustomerSupplierRules::masterExcluded(fieldName);
}

QVariant TfmTableMultiARAP::GetDefaultValue(const QString &fieldName) const
{
    return CustomerSupplierRules::defaultValue(lBizType, fieldName);
}

void TfmTableMultiARAP::afterCreate()
{
    PrepareBranch();
    m_panel = new DetailTemplatePanel({{m_branches, QStringLiteral("Branch"), QStringLiteral("cxGridBranch")}}, cdsSource,
                                      cxGridSource);
    addDetailPanel(m_panel);

    // The settings live on the command panel's pop-up: there is no verify button to carry them.
    SaveSetting = new QAction(QStringLiteral("&A. Save Setting..."), this);
    SaveSetting->setObjectName(QStringLiteral("SaveSetting"));
    connect(SaveSetting, &QAction::triggered, this, [this] { runAction([this] { SaveSettingClick(); }); });
    // The load action moves off the verify button's menu, if there is one, and its letter becomes
    // B because saving takes A on the shared pop-up.
    if (cxBtnVerify->menu())
        cxBtnVerify->menu()->removeAction(LoadSetting);
    LoadSetting->setText(QStringLiteral("&B. Load Setting..."));
    PopupMenu4->addAction(SaveSetting);
    PopupMenu4->addAction(LoadSetting);

    // The loaded rows are only looked at and deleted before posting; they have no pop-up.
    if (auto *model = qobject_cast<MemTableModel *>(DBTV->model()))
        model->setEditable(false);
    // With this policy Qt leaves the event to the parent widget instead of showing a menu for the
    // grid.
    DBTV->setContextMenuPolicy(Qt::NoContextMenu);
}

// The blank template: the fields of Kestrix's branch data set with their defaults.
void TfmTableMultiARAP::PrepareBranch()
{
    KxFields &fields = BizObject->DataSets().Find(kBranchSet).Fields();
    QStringList names;
    for (int i = 0; i < fields.Count(); ++i)
        names << fields.Items(i).FieldName();
    m_branches->resetBlank(CustomerSupplierRules::blankBranchTemplate(lBizType, names));
}

void TfmTableMultiARAP::ClearData()
{
    TfmImportWindow::ClearData();
    m_branches->clearSaved();
}

void TfmTableMultiARAP::autoMap()
{
    TfmImportWindow::autoMap();
    m_panel->setTemplatesEnabled(true);
}

QList<TfmImportWindow::TemplateList> TfmTableMultiARAP::templateLists()
{
    // For AR_CUSTOMER the file is "AR_CUSTOMER-cdsBranch.xml", so customers and suppliers keep
    // separate branch templates. Loading and saving go through m_branches, not straight to its
    // table.
    TemplateList branchList {&m_branches->table(), lBizType + QStringLiteral("-cdsBranch.xml")};
    branchList.load = [this](const QString &path) { m_branches->loadFile(path); };
    branchList.save = [this](const QString &path) { m_branches->saveFile(path); };
    return {{&cdsTarget, templateFileName()}, branchList};
}

void TfmTableMultiARAP::ApplyDefaultValues()
{
    if (!cdsData.active())
        return;
    // Controls stay disabled while cells change. Both ways out enable them again, and an error is
    // passed on after that.
    cdsData.disableControls();
    try {
        for (const MappingRow &row : mappingRows()) {
            const QString preset = row.defaultValue;
            // A field without a column or without a default changes nothing. With default "MYR" on
            // a column holding "", "  " and "USD", the first two cells become "MYR" and the third
            // stays. If two fields share a column, the first default in list order fills it and
            // the second finds no blank cell.
            if (row.mapped.trimmed().isEmpty() || preset.trimmed().isEmpty())
                continue;
            const int column = cdsData.fieldByName(row.mapped.trimmed()).index();
            for (int r = 0; r < cdsData.recordCount(); ++r) {
                if (cdsData.cellText(r, column).trimmed().isEmpty())
                    cdsData.setCell(r, column, preset);
            }
        }
    } catch (...) {
        cdsData.enableControls();
        throw;
    }
    cdsData.enableControls();
}

void TfmTableMultiARAP::postRows()
{
    // Defaults go in before anything is posted, so master fields and branch rows are both built
    // from the filled cells.
    ApplyDefaultValues();
    const QList<MappingRow> master = mappingRows();
    for (const MappingRow &row : master) {
        if (!row.mapped.trimmed().isEmpty() && row.column < 0)
            cdsData.fieldByName(row.mapped.trimmed()); // the missing column's own error, before any record
    }
    // Only the saved templates are posted; the blank one is the pattern of new ones.
    const auto branches = std::make_shared<CustomerBranchPoster>(cdsData, m_branches->savedTemplates());

    PostRoutine routine;
    routine.dataSet = hostDataSetName();
    routine.keyTarget = kCode;
    routine.begin = [this] { BizObject->New(); };
    // The routine holds its own copy of the mapping rows and a share of the branch poster, so
    // neither depends on the locals of postRows.
    routine.writeFields = [this, master, branches] {
        for (const MappingRow &row : master)
            writeField(row, true);
        // The master record is posted before its branch rows are written to the branch set of the
        // same business object.
        lMainDataset->Post();
        branches->write(BizObject->DataSets().Find(kBranchSet));
    };
    runPostLoop(routine);
}
