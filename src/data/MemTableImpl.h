#pragma once

#include "FilterExpression.h"
#include "MemTable.h"
#include "RowStore.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

// The table's inner state, shared by the files that make up MemTable.
struct MemTable::Impl
{
    struct Index
    {
        QString name;
        QString fieldsText;
        std::vector<int> fields;
        IndexOptions options;
    };

    explicit Impl(MemTable *owner) : q(owner) {}

    MemTable *q;
    QString name;
    std::vector<FieldDef> defs;
    QHash<QString, int> byName; // upper-cased name -> index
    QSet<QString> unicodeFolds; // case-folded names of the fields whose names are not ASCII
    // Counted as fields come, so that appending a row need not look at every field.
    int checkedFields = 0; // required or auto-increment: a new row needs checks or a number
    int nonTextFields = 0; // fields a row of UTF-8 texts cannot go straight into
    RowStore rows;
    bool active = false;
    State state = State::Inactive;

    // The view: explicit row numbers when a filter, an order or a link applies.
    bool viewDirty = true;
    bool identity = true;
    std::vector<int> view;
    int cur = 0; // view position of the current row
    int keepPhys = -1; // the row to stay on when the view is next rebuilt; -1 goes to the first
    std::vector<QVariant> masterKey; // the master's current link values when the view was built
    bool masterHasRow = false;
    bool eof = true;
    bool bof = true;

    // The row being edited or inserted.
    std::vector<QVariant> buffer;
    std::vector<std::unique_ptr<MemTable>> pendingNested; // detail tables of a row not yet posted
    int insertPhys = -1;
    int savedCur = 0;

    std::vector<Index> indexes;
    Index fieldNamesIndex; // from setIndexFieldNames
    bool useFieldNames = false;
    int activeNamed = -1;

    QString filterText;
    std::unique_ptr<FilterExpression> filterExpr;
    std::function<bool(const MemTable &, int)> filterFn;
    bool filtered = false;

    QPointer<MemTable> master;
    QString masterFieldsText, detailFieldsText;
    std::vector<int> masterFields, detailFields;
    bool linkCaseInsensitive = false;
    quint64 seenMasterGeneration = 0;
    std::vector<QPointer<MemTable>> details; // tables linked to this one as their master
    quint64 generation = 1;                  // changes whenever the current row or its values change

    std::unique_ptr<RowStore::Builder> appendBuilder; // reused by appendUtf8Record
    // The key fields of the last locate, by the names it was given; forgotten when the fields change.
    bool locateResolved = false;
    QString locateNames;
    std::vector<int> locateFields;

    qint64 autoInc = 1;
    int disabled = 0;
    mutable bool withheld = false; // a change the views were not told of while controls were disabled

    // --- helpers (MemTable.cpp / MemTableView.cpp) ---
    bool notify() const
    {
        if (disabled == 0)
            return true;
        withheld = true;
        return false;
    }
    void requireActive() const;
    // Checked on every cell read and write: the test is inline, the throw is not.
    void requireField(int field) const
    {
        if (field < 0 || size_t(field) >= defs.size()) [[unlikely]]
            fieldOutOfRange(field);
    }
    void requireCell(int phys, int field) const
    {
        requireField(field);
        if (phys < 0 || phys >= rows.count()) [[unlikely]]
            rowOutOfRange(phys);
    }
    [[noreturn]] static void fieldOutOfRange(int field);
    [[noreturn]] static void rowOutOfRange(int phys);
    std::vector<int> resolveFields(const QString &names) const; // throws
    void rebuildNames(); // and the counts of fields
    void countField(const FieldDef &def);
    bool takenName(const QString &name, const QString &upper, const QString &lookup, bool ascii) const;

    // Settles the view before it is read; nearly always there is nothing to do, which is told inline.
    void ensureView()
    {
        if (master || viewDirty)
            settleView();
    }
    void settleView();
    void rebuildView();
    bool needsView() const;
    bool passes(int phys) const;
    bool lessInIndex(const Index &index, int a, int b) const;
    const Index *activeIndex() const;
    int viewCount()
    {
        ensureView();
        return identity ? rows.count() : int(view.size());
    }
    int physOf(int viewRow)
    {
        ensureView();
        return identity ? viewRow : view[size_t(viewRow)];
    }
    int viewPositionFor(int phys); // where a row belongs in the explicit view
    void shiftView(int fromPhys, int delta);
    void reresolve();
    void reorder();  // the order changed: stay on the current row
    void refilter(); // the rows of the view changed: go to the first
    void detachFromMaster();

    void postPending();
    void moved(); // the current row changed
    void bump();  // the current row's values changed
    void written(int phys); // the current row was written in the store: view and signals follow
    template<typename Value> // QVariant or QStringView
    void writeCells(int row, std::initializer_list<std::pair<int, Value>> values); // setCells, setTexts
    // setCell may write the field alone. Told inline, as setCells asks it of every field it writes.
    bool writesInPlace(int field) const
    {
        if (state != State::Browse || defs[size_t(field)].type == FieldType::DataSet)
            return false;
        // A unique index compares the whole row with every other: that check stays with post().
        return indexes.empty() || !inUniqueIndex(field);
    }
    bool inUniqueIndex(int field) const;
    void fillLinkedFields();
    void assignAutoInc();
    void checkRequired() const;
    void checkUnique(int exceptPhys) const;
    bool plainAppend() const; // a new row needs no checks, numbering, view update or signal
    bool cellUtf8(int row, int field, QByteArrayView &text); // MemTable::cellUtf8 where the view needs settling
    QVariant currentValue(int field);
    void setCurrentValue(int field, const QVariant &value);
};
