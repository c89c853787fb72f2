/*
 * Keeps a list of named tables in which a master holds rows read from a packet and a detail holds
 * only the names needed to find its rows. Nothing is bound when a detail is added: resolve() walks
 * from the detail up to its master on every isOpen() or table() call, so the answer follows the
 * parents' current rows. Call table() again after moving a parent instead of keeping the old
 * reference.
 */
#include "LocalDataSetList.h"

#include "AppError.h"
#include "DataPacket.h"

struct LocalDataSetList::Entry
{
    QString name;
    std::unique_ptr<MemTable> master; // only the master owns its rows
    QString parentName;
    QString nestedField;
    QString linkField;
    std::unique_ptr<MemTable> empty; // what a detail shows while its parent has no row
};

LocalDataSetList::LocalDataSetList() = default;
// Defined here because destroying the entries needs the complete Entry type, which the header only
// declares.
LocalDataSetList::~LocalDataSetList() = default;

void LocalDataSetList::clear()
{
    m_entries.clear();
}

void LocalDataSetList::addMaster(const QString &name, const QByteArray &xmlData)
{
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->master = std::make_unique<MemTable>(name);
    // A throw here leaves the list unchanged, since the entry is appended only after the read.
    DataPacket::read(*entry->master, xmlData);
    entry->master->first();
    m_entries.push_back(std::move(entry));
}

void LocalDataSetList::addDetail(const QString &name, const QString &parentName, const QString &nestedField,
                                 const QString &linkField)
{
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->parentName = parentName;
    entry->nestedField = nestedField;
    entry->linkField = linkField;
    m_entries.push_back(std::move(entry));
}

QStringList LocalDataSetList::names() const
{
    QStringList result;
    for (const auto &entry : m_entries)
        result << entry->name;
    return result;
}

bool LocalDataSetList::contains(const QString &name) const
{
    return find(name) != nullptr;
}

bool LocalDataSetList::isOpen(const QString &name) const
{
    Entry *entry = find(name);
    return entry && resolve(*entry);
}

QString LocalDataSetList::linkField(const QString &name) const
{
    const Entry *entry = find(name);
    // An unknown name and an entry without a link field both give an empty string.
    return entry ? entry->linkField : QString();
}

MemTable &LocalDataSetList::table(const QString &name)
{
    Entry *entry = find(name);
    MemTable *table = entry ? resolve(*entry) : nullptr;
    if (!table)
        throw AppError(QStringLiteral("The record's data holds no '%1' detail set.").arg(entry ? entry->nestedField : name));
    return *table;
}

LocalDataSetList::Entry *LocalDataSetList::find(const QString &name) const
{
    for (const auto &entry : m_entries) {
        // The first match wins, so a later entry whose name differs only in letter case is never
        // reached.
        if (entry->name.compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    }
    return nullptr;
}

MemTable *LocalDataSetList::resolve(Entry &entry) const
{
    if (entry.master)
        return entry.master.get();
    Entry *parentEntry = find(entry.parentName);
    MemTable *parent = parentEntry ? resolve(*parentEntry) : nullptr;
    if (!parent)
        return nullptr;
    const int field = parent->fieldIndex(entry.nestedField);
    if (field < 0 || parent->fieldDef(field).type != FieldType::DataSet)
        return nullptr;
    if (!parent->isEmpty())
        return &parent->detail(field);
    // Built once from the nested field's definitions, then reused. Having those columns lets a
    // detail of this detail resolve too, to its own empty table.
    if (!entry.empty) {
        entry.empty = std::make_unique<MemTable>(entry.name);
        entry.empty->setFieldDefs(parent->fieldDef(field).nested);
        entry.empty->createDataSet();
    }
    return entry.empty.get();
}
