#pragma once

#include "MemTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The local tables an import action walks, each under the name of the Kestrix data set it feeds:
// the master loaded from the packet, then details bound to a nested data-set field of their
// parent. A detail always shows the rows of its parent's current row, as a nested table does.
class LocalDataSetList
{
public:
    LocalDataSetList();
    ~LocalDataSetList();
    LocalDataSetList(const LocalDataSetList &) = delete;
    LocalDataSetList &operator=(const LocalDataSetList &) = delete;

    void clear();
    // Loads the packet into a new table; throws AppError on a packet that cannot be read.
    void addMaster(const QString &name, const QByteArray &xmlData);
    // A parent without the nested field leaves the detail unopened. linkField names the field that
    // ties a row to its parent row; Kestrix fills it, so it is never taken from the packet.
    void addDetail(const QString &name, const QString &parentName, const QString &nestedField,
                   const QString &linkField = QString());

    bool isEmpty() const { return m_entries.empty(); }
    QStringList names() const;
    bool contains(const QString &name) const; // letter case ignored
    bool isOpen(const QString &name) const;
    QString linkField(const QString &name) const;
    // The table as it stands now; throws AppError when it is not open.
    MemTable &table(const QString &name);

private:
    struct Entry;
    Entry *find(const QString &name) const;
    MemTable *resolve(Entry &entry) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
};
