/*
 * Makes one stock item from each posted row, either as a new record through the business object
 * or, when the row's Action is "RR", as a replacement through StockItemPoster. verifyRow sets that
 * Action and postRows reads it again at each step of a record. The detail templates live in
 * m_sets, which runs parallel to StockDetailSets(): index i is the same kind of detail in both.
 * The constructor makes the lists, afterCreate gives them blank templates and tabs, and posting
 * passes on the saved templates.
 */
#include "TfmTableMultiST.h"

#include "DetailTemplatePanel.h"
#include "ImportServices.h"
#include "KxServer.h"
#include "StockItemPoster.h"
#include "StockItemSets.h"
#include "TemplateSetList.h"
#include "TextUtils.h"
#include "TfrSpinEditFromTo.h"

#include <QHash>
#include <QMenu>

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kStockGroup = QStringLiteral("STOCKGROUP");
const QString kAction = QStringLiteral("Action");

// The cells of the current loaded row by source column, the column found once per posting.
class RowCells
{
public:
    explicit RowCells(MemTable &rows) : m_rows(rows) {}
    QString operator()(const QString &column)
    {
        // The first request for a column looks up its index and keeps it, and later rows reuse it.
        // The columns of the table must therefore not change while this object lives. Names are
        // matched exactly, so "Code" and "CODE" would take two entries.
        auto found = m_columns.constFind(column);
        if (found == m_columns.constEnd())
            found = m_columns.insert(column, m_rows.fieldByName(column).index());
        return m_rows.asString(found.value());
    }

private:
    // Held by reference, so the table must outlive this object. Values come from whichever row is
    // current at the time of the call.
    MemTable &m_rows;
    QHash<QString, int> m_columns;
};

} // namespace

ImportWindowSettings TfmTableMultiST::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(800, 700);
    settings.controlColumns = {
        controlColumn(QStringLiteral("Checked"), FieldType::String, 1),
        controlColumn(QStringLiteral("Status"), FieldType::Memo),
        controlColumn(QStringLiteral("Action"), FieldType::String, 2),
    };
    settings.templateName = QStringLiteral("cdsTarget.xml");
    settings.mustMap = {kCode};
    settings.verifyScope = ImportWindowSettings::VerifyScope::CheckedRows;
    settings.okResetsAction = true;
    settings.postStart = ImportWindowSettings::PostStart::FirstRow;
    settings.failedSave = ImportWindowSettings::FailedSave::UncheckAndCount;
    settings.hasAutoReplace = false;
    settings.replaceDuplicates = true;
    settings.accessAction = QStringLiteral("RR");
    settings.accessRange = false;
    settings.toFollowsLoad = false;
    settings.verifyInShowWait = false;
    settings.postAfterVerifyOnly = true;
    settings.postClearsRowFilter = true;
    settings.recordCounterOnScroll = true;
    settings.hasActionFilters = true;
    settings.gridTools = ImportWindowSettings::CopyCell | ImportWindowSettings::ExportXlsx;
    settings.copyCellFirst = true;
    settings.dropSetsCodeColumn = true;
    settings.unmapNeedsFocusedName = true;
    settings.closeOnceAfterPost = true;
    settings.postOkLog.clear();
    return settings;
}

TfmTableMultiST::TfmTableMultiST(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmTableMultiST"));
    // PrepareSets, afterCreate and postRows pair these lists with StockDetailSets() by index.
    // Adding them in another order would join templates to the wrong set. They are made before
    // FormCreate so that the later steps find them.
    for (const StockDetailSet &set : StockDetailSets())
        m_sets << new TemplateSetList(set.name, this);
    FormCreate();
}

TfmTableMultiST::~TfmTableMultiST() = default;

TemplateSetList &TfmTableMultiST::set(const QString &name) const
{
    // The comparison is exact: "cdsBarcode" is found, "cdsbarcode" is not. An unknown name throws,
    // because a reference has no way to say "none".
    for (TemplateSetList *list : m_sets) {
        if (list->name() == name)
            return *list;
    }
    throw AppError(QStringLiteral("No detail set named %1").arg(CutValue(name)));
}

QString TfmTableMultiST::hostDataSetName() const
{
    return QStringLiteral("MainDataSet");
}

bool TfmTableMultiST::IsExclude(const QString &fieldName) const
{
    return StockItemMasterExcluded(fieldName);
}

QVariant TfmTableMultiST::GetDefaultValue(const QString &fieldName) const
{
    // No ctype is passed here, since that value belongs to the detail sets and their templates.
    return StockItemDefault(fieldName);
}

void TfmTableMultiST::afterCreate()
{
    // The blank templates are filled before the panel is built on the lists.
    PrepareSets();
    QList<DetailTemplatePanel::Tab> tabs;
    for (int i = 0; i < m_sets.size(); ++i)
        tabs << DetailTemplatePanel::Tab {m_sets.at(i), StockDetailSets().at(i).caption, StockDetailSets().at(i).level};
    m_panel = new DetailTemplatePanel(tabs, cdsSource, cxGridSource);
    addDetailPanel(m_panel);
    // "&A. Load Setting..." is on the command panel's pop-up too.
    PopupMenu4->addAction(LoadSetting);
    // An unattended run has nobody to choose a range: a file longer than To would be moved to the
    // done folder with its later rows never loaded.
    frSEFT->setLimited(!host.AAuto());
}

// Every set starts with its blank template: the fields its Kestrix data set offers, with their
// defaults and no column. A data set the business object lacks fails the window's creation.
void TfmTableMultiST::PrepareSets()
{
    const QList<StockDetailSet> &sets = StockDetailSets();
    for (int i = 0; i < sets.size(); ++i) {
        KxFields &fields = BizObject->DataSets().Find(sets.at(i).kestrixDataSet).Fields();
        QStringList names;
        for (int f = 0; f < fields.Count(); ++f)
            names << fields.Items(f).FieldName();
        // The field names keep the data set's order, which is also the order of the blank
        // template's rows.
        m_sets.at(i)->resetBlank(StockBlankTemplate(sets.at(i), names));
    }
}

void TfmTableMultiST::ClearData()
{
    TfmImportWindow::ClearData();
    for (TemplateSetList *list : std::as_const(m_sets))
        list->clearSaved();
}

void TfmTableMultiST::autoMap()
{
    TfmImportWindow::autoMap();
    m_panel->setTemplatesEnabled(true);
}

QList<TfmImportWindow::TemplateList> TfmTableMultiST::templateLists()
{
    // The master mapping list comes first, then one entry for each set, named after it: "cdsUOM"
    // is kept in "cdsUOM.xml".
    QList<TemplateList> lists {{&cdsTarget, templateFileName()}};
    for (TemplateSetList *list : std::as_const(m_sets)) {
        TemplateList entry {&list->table(), list->name() + QStringLiteral(".xml")};
        // The list pointer is captured by value. A reference to the loop variable would be dead by
        // the time the entry is used.
        entry.load = [list](const QString &path) { list->loadFile(path); };
        entry.save = [list](const QString &path) { list->saveFile(path); };
        lists << entry;
    }
    return lists;
}

// --- verification ----------------------------------------------------------------------------

void TfmTableMultiST::verifyRow(RowCheck &check)
{
    const QString code = mappedCell(kCode);
    // A code already in ST_Item is reported, but it also turns the row into a replacement below.
    // For "A100" the row gets the duplicate message, isDup and Action "RR". A row that passes both
    // checks keeps the Action it had.
    if (host.services().VerifyRecord(QStringLiteral("ST_Item"), QStringLiteral("Code"), QString(), code)) {
        check.messages << QStringLiteral("Duplicate Item Code - ") + CutValue(code);
        check.isDup = true;
    }
    // Without a mapped group column there is no cell to check, so no group error can arise. Once
    // the column is mapped, a blank cell is looked up like any other.
    if (!mappedColumn(kStockGroup).trimmed().isEmpty()) {
        const QString group = mappedCell(kStockGroup);
        if (!host.services().VerifyRecord(QStringLiteral("ST_Group"), QStringLiteral("Code"), QString(), group)) {
            check.messages << QStringLiteral("Invalid Stock Group - ") + CutValue(group);
            check.isInvalidCode = true;
        }
    }
    // An existing item is replaced; a row with an unknown group waits, unticked, as a replacement.
    if (check.isDup || check.isInvalidCode)
        setCurrentRowValue(kAction, QStringLiteral("RR"));
}

QList<TfmImportWindow::RowLookup> TfmTableMultiST::rowLookups() const
{
    // These are the same table and field pairs that verifyRow looks up, so a change to one belongs
    // in the other too.
    return {{QStringLiteral("ST_Item"), QStringLiteral("Code"), kCode},
            {QStringLiteral("ST_Group"), QStringLiteral("Code"), kStockGroup}};
}

// --- posting ---------------------------------------------------------------------------------

void TfmTableMultiST::postRows()
{
    QList<StockItemPoster::MasterRow> master;
    // The column positions are found once, ahead of the loop. Target and mapped names are taken as
    // text, while the default is taken as the stored value.
    const int target = cdsTarget.fieldIndex(QStringLiteral("TargetField"));
    const int mapped = cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    const int preset = cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    for (int row = 0; row < cdsTarget.recordCount(); ++row)
        master << StockItemPoster::MasterRow {cdsTarget.cellText(row, target), cdsTarget.cellText(row, mapped), cdsTarget.cell(row, preset)};
    QList<StockItemPoster::SetTemplates> sets;
    for (int i = 0; i < m_sets.size(); ++i) {
        StockItemPoster::SetTemplates entry;
        // This points into the list StockDetailSets() returns, so that list has to stay in place
        // until posting ends. A set without saved templates still gets an entry.
        entry.set = &StockDetailSets().at(i);
        entry.templates = m_sets.at(i)->savedTemplates();
        sets << entry;
    }
    const QString codeColumn = mappedColumn(kCode).trimmed();
    // Used only for the window title while replacing; empty when the mapping list has no rows.
    const QString lastTarget = master.isEmpty() ? QString() : master.last().target;

    // begin fills this holder on the first record and writeFields uses it. Both lambdas capture
    // the shared pointer by value, so they see the same poster, and it serves the whole run.
    auto poster = std::make_shared<std::unique_ptr<StockItemPoster>>();
    // Shared as well, so the column positions found for one row serve the next.
    auto cells = std::make_shared<RowCells>(cdsData);
    const auto cell = [cells](const QString &column) { return (*cells)(column); };
    // Reads the current row's Action at every call. begin, writeFields and save each ask, and they
    // must get the same answer for one record, so nothing may change Action or move the current
    // row in between.
    const auto replacing = [this] { return cdsData.asString(kAction) == QLatin1String("RR"); };

    PostRoutine routine;
    routine.dataSet = hostDataSetName();
    routine.keyTarget = kCode;
    routine.begin = [this, poster, master, sets, replacing] {
        if (!*poster)
            *poster = std::make_unique<StockItemPoster>(*ComServer, *BizObject, host.services(), master, sets);
        // Only a new item is started here. A replaced one is handled entirely by replaceItem in
        // the next step.
        if (!replacing())
            (*poster)->newItem();
    };
    // begin must have run first, because the poster is used here without a check.
    routine.writeFields = [this, poster, cell, replacing, codeColumn, lastTarget] {
        if (!replacing()) {
            (*poster)->insertItem(cell);
            return;
        }
        // The code is trimmed before it is used as the key to replace. With caption "Items", last
        // target field "SHELF" and returned key "A100", the title becomes "Items - SHELF - A100".
        // New items leave the title alone here.
        const QString key = (*poster)->replaceItem(cell(codeColumn).trimmed(), cell);
        setWindowTitle(ACaption + QStringLiteral(" - ") + lastTarget + QStringLiteral(" - ") + key);
    };
    // begin started no new record for a replaced row, so saving the business object is left to new
    // items.
    routine.save = [this, replacing] {
        // The posting engine saved a replaced item already.
        if (!replacing())
            BizObject->Save();
    };
    runPostLoop(routine);
}
