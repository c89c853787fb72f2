/*
 * Turns one source row into a stock item along one of two paths that share valueOf and passesKeys.
 * For a new item, newItem must run before insertItem, which fills the live data sets of the
 * business object: master row first, then detail rows. For an existing item, replaceItem copies
 * its packet into a local table, edits that and passes the result to the import action. Data set
 * pointers and the action are kept between items, so the business object and the server must
 * outlive the poster.
 */
#include "StockItemPoster.h"

#include "AppError.h"
#include "DataPacket.h"
#include "ImportServices.h"
#include "KxServer.h"
#include "MemTable.h"
#include "TCustomImportAction.h"
#include "TImportActionManager.h"

namespace {

const QString kItem = QStringLiteral("ST_ITEM");
const QString kMainDataSet = QStringLiteral("MainDataSet");
const QString kUOM = QStringLiteral("cdsUOM");
const QString kMustMapMarker = QStringLiteral("Mapping Field can't be empty");

// The must-map marker is no value for Kestrix: where it would be written, the item lacks a value
// it must have.
const QString &checked(const QString &target, const QString &value)
{
    // Callers pass only defaults here; a cell that happens to hold the same words is written as
    // text.
    if (value == kMustMapMarker)
        throw AppError(target + QStringLiteral(" - ") + kMustMapMarker);
    return value;
}

void deleteAllRows(MemTable &table)
{
    // Going back to the first row each time keeps the loop from depending on where remove leaves
    // the cursor.
    while (!table.isEmpty()) {
        table.first();
        table.remove();
    }
}

} // namespace

StockItemPoster::StockItemPoster(KxServer &server, KxBizObject &bizObject, ImportServices &services,
                                 QList<MasterRow> master, QList<SetTemplates> sets)
    : m_server(server)
    , m_biz(bizObject)
    , m_services(services)
    , m_master(std::move(master))
    , m_sets(std::move(sets))
{
    // A missing data set is the automation server's error, before any item is written.
    dataSet(kMainDataSet);
    // The set pointer is followed without a test, so each entry needs one that stays valid as long
    // as the poster.
    for (const SetTemplates &entry : std::as_const(m_sets))
        dataSet(entry.set->kestrixDataSet);
}

StockItemPoster::~StockItemPoster() = default;

KxDataSet &StockItemPoster::dataSet(const QString &name)
{
    // The reference points into the hash, so storing through it fills the cache. If Find throws,
    // the entry stays null and the next call searches again.
    KxDataSet *&found = m_dataSets[name];
    if (!found)
        found = &m_biz.DataSets().Find(name);
    return *found;
}

bool StockItemPoster::passesKeys(const QList<TemplateRow> &rows, const QStringList &keys, const Cell &cell)
{
    // An empty key list passes; otherwise the first failing key rejects the template.
    for (const QString &key : keys) {
        if (!KeyFieldPasses(rows, key, cell))
            return false;
    }
    return true;
}

// Nothing returned means the field is left alone; an empty text is a value and gets written. With
// default "0", a cell "  " yields "0" and fromCell false, while a cell " 5 " yields "5" and
// fromCell true. Callers use fromCell to tell source text from defaults, which go through checked.
std::optional<QString> StockItemPoster::valueOf(const QString &mapped, const QVariant &defaultValue, const Cell &cell,
                                                Rule rule, bool &fromCell)
{
    fromCell = false;
    const bool isMapped = !mapped.trimmed().isEmpty();
    if (!isMapped && defaultValue.isNull())
        return std::nullopt;
    const QString preset = defaultValue.toString().trimmed();
    if (isMapped) {
        const QString value = cell(mapped.trimmed()).trimmed();
        if (!value.isEmpty()) {
            fromCell = true;
            return value;
        }
        // A new item keeps Kestrix's own value where neither the cell nor the default gives one;
        // a replaced item and every detail row take the empty default as it is.
        if (rule == Rule::NewMaster && preset.isEmpty())
            return std::nullopt;
    }
    return preset;
}

QString StockItemPoster::filtered(const QString &target, const QString &value)
{
    KxField &field = dataSet(kMainDataSet).FindField(target);
    return m_services.CheckRTF(static_cast<int>(field.DataType()), value, target);
}

void StockItemPoster::newItem()
{
    m_biz.New();
}

void StockItemPoster::insertItem(const Cell &cell)
{
    KxDataSet &main = dataSet(kMainDataSet);
    for (const MasterRow &row : std::as_const(m_master)) {
        bool fromCell = false;
        const std::optional<QString> value = valueOf(row.mapped, row.defaultValue, cell, Rule::NewMaster, fromCell);
        if (!value)
            continue;
        KxField &field = main.FindField(row.target);
        // Only source text goes through CheckRTF; defaults are tested for the must-map marker
        // instead.
        if (fromCell)
            field.SetAsString(m_services.CheckRTF(static_cast<int>(field.DataType()), *value, row.target));
        else
            field.SetAsString(checked(row.target, *value));
    }
    main.Post();
    for (const SetTemplates &entry : std::as_const(m_sets)) {
        KxDataSet &rows = dataSet(entry.set->kestrixDataSet);
        const bool units = entry.set->kestrixDataSet.compare(kUOM, Qt::CaseInsensitive) == 0;
        for (const TemplateSetList::SavedTemplate &saved : entry.templates) {
            // New items are tested with newKeys, replaced ones with replaceKeys: a customer price
            // needs PRICETAG and COMPANY to pass only when the item is new.
            if (!passesKeys(saved.rows, entry.set->newKeys, cell))
                continue;
            // The unit template numbered 1 describes the base unit a new item comes with; every
            // other template adds a row of its own set.
            if (units && saved.seq == 1) {
                rows.First();
                rows.Edit();
            } else {
                rows.Append();
            }
            writeDetailRow(rows, saved.rows, cell);
            rows.Post();
        }
    }
}

void StockItemPoster::writeDetailRow(KxDataSet &dataSet, const QList<TemplateRow> &rows, const Cell &cell)
{
    for (const TemplateRow &row : rows) {
        bool fromCell = false;
        const std::optional<QString> value = valueOf(row.mapped, row.defaultValue, cell, Rule::Detail, fromCell);
        if (value)
            dataSet.FindField(row.target).SetAsString(fromCell ? *value : checked(row.target, *value));
    }
}

void StockItemPoster::writeLocalRow(MemTable &local, const QList<TemplateRow> &rows, const Cell &cell)
{
    for (const TemplateRow &row : rows) {
        bool fromCell = false;
        const std::optional<QString> value = valueOf(row.mapped, row.defaultValue, cell, Rule::Detail, fromCell);
        if (value)
            local.fieldByName(row.target).setAsString(fromCell ? *value : checked(row.target, *value));
    }
}

QString StockItemPoster::replaceItem(const QString &code, const Cell &cell)
{
    const QVariant key = m_biz.FindKeyByRef(QStringLiteral("CODE"), code);
    if (!key.isValid() || key.isNull() || key.toString().trimmed().isEmpty())
        throw AppError(QStringLiteral("item not found"));
    const QString keyText = key.toString();
    m_biz.Params().Find(QStringLiteral("DocKey")).SetValue(keyText);
    m_biz.Open();
    MemTable item;
    // The packet is taken before Close; from here on the edits touch only the local copy.
    DataPacket::read(item, m_biz.XMLData());
    m_biz.Close();
    item.first();

    item.edit();
    for (const MasterRow &row : std::as_const(m_master)) {
        // The item was looked up by CODE, so its own code stays as stored.
        if (row.target.compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0)
            continue;
        bool fromCell = false;
        const std::optional<QString> value = valueOf(row.mapped, row.defaultValue, cell, Rule::Replace, fromCell);
        if (value)
            item.fieldByName(row.target).setAsString(fromCell ? filtered(row.target, *value) : checked(row.target, *value));
    }
    item.post();

    for (const SetTemplates &entry : std::as_const(m_sets)) {
        if (entry.templates.isEmpty())
            continue; // the item keeps its rows of this kind
        const StockDetailSet &set = *entry.set;
        // This table is nested in item, so rows changed here travel in the packet written at the
        // end.
        MemTable &local = item.detail(set.nestedField);
        // Sets other than the units are emptied even if no template passes, which leaves the item
        // without rows of that kind.
        const bool units = set.kestrixDataSet.compare(kUOM, Qt::CaseInsensitive) == 0;
        // The units are rebuilt only when the first unit template gives a unit for this item.
        if (!units || passesKeys(entry.templates.first().rows, set.replaceKeys, cell))
            deleteAllRows(local);
        // Counts only the rows written: if the second of three templates fails, the others get 1
        // and 2.
        int counter = 0;
        for (const TemplateSetList::SavedTemplate &saved : entry.templates) {
            if (!passesKeys(saved.rows, set.replaceKeys, cell))
                continue;
            local.append();
            ++counter;
            // Fixed fields go in first, so a template row for the same field would overwrite them.
            for (const StockFixedField &fixed : set.fixedFields) {
                switch (fixed.kind) {
                case StockFixedField::Kind::Value:
                    local.fieldByName(fixed.field).setValue(fixed.value);
                    break;
                case StockFixedField::Kind::ItemCode:
                    local.fieldByName(fixed.field).setAsString(code);
                    break;
                case StockFixedField::Kind::Counter:
                    local.fieldByName(fixed.field).setValue(counter);
                    break;
                }
            }
            writeLocalRow(local, saved.rows, cell);
            local.post();
        }
    }

    // Created for the first replaced item and reused for later ones; a run of new items never
    // needs it.
    if (!m_action) {
        TCustomImportAction *action = ImportActionManager().CreateImportAction(nullptr, &m_server, kItem);
        if (!action)
            throw AppError(QStringLiteral("Unsupported Business Objects."));
        m_action.reset(action);
    }
    m_action->Edit(DataPacket::write(item));
    return keyText;
}
