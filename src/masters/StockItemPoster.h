#pragma once

#include "StockItemSets.h"
#include "TemplateSetList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class ImportServices;
class KxBizObject;
class KxDataSet;
class KxServer;
class MemTable;
class TCustomImportAction;

// Writes stock items into Kestrix from one loaded row at a time: a new item field by field
// through the business object "ST_ITEM", an existing item as its own data packet rewritten
// locally and handed to the posting engine's stock-item action. The mapping and the saved
// templates are read once, when the poster is made, not once per item.
class StockItemPoster
{
public:
    // A row of the master mapping list; a Null default means no default at all.
    struct MasterRow
    {
        QString target;
        QString mapped;
        QVariant defaultValue;
    };
    struct SetTemplates
    {
        const StockDetailSet *set = nullptr;
        // In Seq order; a set with none writes no row of its kind.
        QList<TemplateSetList::SavedTemplate> templates;
    };
    // The item row's cell of a source column, as read; AppError when the file has no such column.
    using Cell = std::function<QString(const QString &column)>;

    StockItemPoster(KxServer &server, KxBizObject &bizObject, ImportServices &services, QList<MasterRow> master,
                    QList<SetTemplates> sets);
    ~StockItemPoster();
    StockItemPoster(const StockItemPoster &) = delete;
    StockItemPoster &operator=(const StockItemPoster &) = delete;

    // A new item: New starts it, insertItem writes the master fields, then per set every saved
    // template whose key fields for a new item pass. The caller saves it.
    void newItem();
    void insertItem(const Cell &cell);
    // The existing item of that code: opened, its packet rewritten (master fields but CODE, and
    // the rows of every set with saved templates) and posted through the engine, which saves it.
    // Gives the item's key. AppError "item not found" before anything is opened or written when
    // Kestrix holds no item of the code.
    QString replaceItem(const QString &code, const Cell &cell);

    // Whether a template writes a row for an item: each key field passes the key-field test.
    static bool passesKeys(const QList<TemplateRow> &rows, const QStringList &keys, const Cell &cell);

private:
    // The value a mapping row gives, or nothing: Null default and no column (or, for a new item's
    // master field, an empty cell and an empty default) write nothing.
    enum class Rule { NewMaster, Replace, Detail };
    static std::optional<QString> valueOf(const QString &mapped, const QVariant &defaultValue, const Cell &cell,
                                          Rule rule, bool &fromCell);
    void writeDetailRow(KxDataSet &dataSet, const QList<TemplateRow> &rows, const Cell &cell);
    void writeLocalRow(MemTable &local, const QList<TemplateRow> &rows, const Cell &cell);
    QString filtered(const QString &target, const QString &value);
    KxDataSet &dataSet(const QString &name);

    KxServer &m_server;
    KxBizObject &m_biz;
    ImportServices &m_services;
    QList<MasterRow> m_master;
    QList<SetTemplates> m_sets;
    QHash<QString, KxDataSet *> m_dataSets;
    std::unique_ptr<TCustomImportAction> m_action;
};
