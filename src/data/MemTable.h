#pragma once

#include "AppError.h"
#include "FieldDef.h"

#include <QDate>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class MemTable;
class RowStore;

// A handle on one field of a table's current row (what the original code reached with FieldByName).
// Cheap to copy; valid as long as the table's field definitions stay.
class Field
{
public:
    Field() = default;
    Field(MemTable *table, int index) : m_table(table), m_index(index) {}

    bool isValid() const { return m_table && m_index >= 0; }
    int index() const { return m_index; }
    const FieldDef &def() const;
    QString fieldName() const;
    FieldType dataType() const;

    bool isNull() const;
    QVariant value() const;             // Null is an invalid QVariant
    QString asString() const;           // Null reads as ""
    qint64 asInteger() const;           // Null reads as 0
    double asFloat() const;             // Null reads as 0
    bool asBoolean() const;             // Null reads as false; texts "T", "TRUE", "Y", "1" are true
    QDateTime asDateTime() const;

    void setValue(const QVariant &value); // an invalid QVariant sets Null
    void setAsString(const QString &text); // converted to the field's type; "" sets Null unless a text field
    void clear();                          // sets Null

    MemTable &nestedTable() const; // the detail table of a DataSet field in the current row

private:
    MemTable *m_table = nullptr;
    int m_index = -1;
};

// The in-memory table: typed fields, rows, a cursor, editing, Locate, indexes, filters,
// a master-detail link and nested detail tables. Rows hold Null apart from the empty text.
//
// The cursor walks the *view*: the rows that pass the filter and the master link, in the order of
// the current index (or in physical order without one). Positions given to cell()/setCell() are
// 0-based positions in that view; recNo() is 1-based like the original.
class MemTable : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    enum IndexOption { NoIndexOptions = 0, Descending = 1, IndexCaseInsensitive = 2, Unique = 4 };
    Q_DECLARE_FLAGS(IndexOptions, IndexOption)

    explicit MemTable(const QString &name = QString(), QObject *parent = nullptr);
    ~MemTable() override;

    QString name() const;
    void setName(const QString &name);

    // --- Definition -------------------------------------------------------------------------
    void addField(const QString &name, FieldType type, int size = 0, bool required = false);
    void addField(const FieldDef &def);
    void addField(FieldDef &&def);
    void reserveFields(int count); // room for this many fields, for a reader that knows them
    void setFieldDefs(const std::vector<FieldDef> &defs); // replaces fields and drops the rows
    const std::vector<FieldDef> &fieldDefs() const;
    int fieldCount() const;
    const FieldDef &fieldDef(int index) const;
    int fieldIndex(const QString &name) const; // -1 when absent; letter case is ignored
    QStringList fieldNames() const;
    void createDataSet();  // activates the table, empty
    void close();          // inactive; keeps the definitions
    void clear();          // drops fields, rows, indexes, filter and link
    bool active() const;

    Field fieldByName(const QString &name); // throws AppError "Field 'X' not found" when absent
    Field findField(const QString &name);   // an invalid Field when absent
    Field field(int index);

    // --- View and cursor --------------------------------------------------------------------
    int recordCount() const; // rows in the view
    bool isEmpty() const;
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based; 0 when the view is empty
    void setRecNo(int recNo);

    // --- Editing ----------------------------------------------------------------------------
    State state() const;
    void append(); // a new row at the end; state Insert until post()
    void insert(); // a new row before the current one
    void edit();
    void post();   // checks required fields, then keeps the row; throws AppError
    void cancel();
    void remove(); // deletes the current row ("Delete")
    void emptyDataSet();
    // One whole row in field order, posted at once (the readers' fast path).
    void appendRecord(const QVariantList &values);
    // The same for a row of UTF-8 texts, without a QVariant or QString per cell: texts[f] goes to
    // field f as appendRecord would take QString::fromUtf8(texts[f]); a null view (data() ==
    // nullptr) is Null, and so are the fields past the end. The texts must be valid UTF-8. Fastest
    // while controls are disabled on a table without order, filter, link, required, unique or
    // auto-increment fields; otherwise it goes through appendRecord.
    void appendUtf8Record(std::span<const QByteArrayView> texts);

    // --- Values of the current row ----------------------------------------------------------
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    void setValue(int field, const QVariant &value);
    void setValue(const QString &field, const QVariant &value);
    QString asString(int field) const;
    QString asString(const QString &field) const;
    void setAsString(int field, const QString &text);
    void setAsString(const QString &field, const QString &text);
    bool isNull(int field) const;
    MemTable &detail(int nestedField);            // detail table of the current row (made on demand)
    MemTable &detail(const QString &nestedField);

    // --- Random access in the view (models, fast loops) --------------------------------------
    QVariant cell(int row, int field) const;
    QString cellText(int row, int field) const;
    void setCell(int row, int field, const QVariant &value); // posts at once
    // Several fields of one row, left as setCell of each in turn would leave them, with the row
    // announced once: for loops that fill a few cells of every row.
    void setCells(int row, std::initializer_list<std::pair<int, QVariant>> values);
    int physicalRow(int viewRow) const; // stable while rows are neither inserted nor deleted

    // --- Locate -----------------------------------------------------------------------------
    // keyFields: one name or several separated by ";". values: one value, or a QVariantList with
    // one value per key field. Moves the cursor to the first matching row of the view.
    bool locate(const QString &keyFields, const QVariant &values, LocateOptions options = {});

    // --- Indexes and order ------------------------------------------------------------------
    // Ascending order on ";"-separated fields; empty text returns to physical order.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;
    void addIndex(const QString &name, const QString &fields, IndexOptions options = {});
    void setIndexName(const QString &name); // empty: no named index
    QString indexName() const;

    // --- Filters ----------------------------------------------------------------------------
    // Filter texts: comparisons (=, <>, <, <=, >, >=, LIKE with % and _) of a field or
    // Upper(field)/Lower(field) with a quoted text or a number, joined by AND / OR / NOT and
    // parentheses. Field names ignore case; text comparisons are case-sensitive.
    void setFilterText(const QString &text); // throws AppError on a text it cannot read
    QString filterText() const;
    void setFilterFunction(std::function<bool(const MemTable &, int physicalRow)> predicate);
    void setFiltered(bool on);
    bool filtered() const;

    // --- Master-detail link -----------------------------------------------------------------
    // Only rows whose detailFields equal the master's current masterFields are in the view;
    // follows the master's cursor. Texts compare without regard to case when caseInsensitive.
    void setMasterLink(MemTable *master, const QString &masterFields, const QString &detailFields,
                       bool caseInsensitive = false);
    void clearMasterLink();

    // --- Display ----------------------------------------------------------------------------
    // While controls are disabled, no change signals are sent; the last enableControls sends one
    // reset when a change was held back, and tells where the cursor stands.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- Copies -----------------------------------------------------------------------------
    void copyStructureFrom(const MemTable &other);
    void copyFrom(const MemTable &other); // definitions and all rows (nested tables included)

    // --- All rows, whatever the view (writers, filter functions) ----------------------------
    int physicalCount() const;
    bool physicalIsNull(int physicalRow, int field) const;
    QVariant physicalValue(int physicalRow, int field) const;
    QString physicalText(int physicalRow, int field) const;
    // A text field's value as the row keeps it, in UTF-8 (a null view for Null), for writers that
    // pass it on without a QString in between. Valid until the row changes.
    QByteArrayView physicalUtf8(int physicalRow, int field) const;
    MemTable *nestedAt(int physicalRow, int field) const; // null while the row has no detail table
    qint64 nextAutoIncValue() const;                      // what the next new row's auto-increment gets

    // --- For this library's readers ---------------------------------------------------------
    // Readers fill a fresh table's rows directly, call finishLoad() and swap it into the target,
    // so that bad input never leaves a half-loaded table.
    RowStore &rowStore();
    const RowStore &rowStore() const;
    void finishLoad(qint64 nextAutoInc = 0);
    // Exchanges definitions, rows and the auto-increment counter; each keeps its name, indexes,
    // filter and link (re-read against the new fields; those that no longer fit are dropped).
    void swapContents(MemTable &other);

Q_SIGNALS:
    void structureChanged();         // fields, order, filter or link changed: views start again
    void rowChanged(int viewRow);    // a row's values changed
    void rowsAboutToBeInserted(int viewRow, int count); // before the view grows (for item models)
    void rowsInserted(int viewRow, int count);
    void rowsAboutToBeRemoved(int viewRow, int count);  // before the view shrinks
    void rowsRemoved(int viewRow, int count);
    void currentChanged(int viewRow);

private:
    void restartView();
    void fieldsChanged();

    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> d;

public:
    // The cell of a view row in UTF-8 as the row keeps it (a null view for Null), for loops that
    // compare cells without making a QString of each; valid until the row changes. False, with
    // nothing read, where cellText() must be asked instead: a field that is not text, the row
    // being edited, a row outside the view.
    bool cellUtf8(int row, int field, QByteArrayView &text) const;
    // setCells of texts, each as a QVariant of it (a null one is the empty text, as a null
    // QString in a QVariant is), without a QVariant per cell: for loops that fill a few text
    // columns of every row.
    void setTexts(int row, std::initializer_list<std::pair<int, QStringView>> texts);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MemTable::LocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(MemTable::IndexOptions)
