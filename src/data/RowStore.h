#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QStringEncoder>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

class MemTable;

// The rows of a table, each packed into one heap block: a null bitmap, a fixed slot per field
// (8 bytes for numbers, dates and the nested table, 1 for a Boolean, a 4-byte end offset for text
// and bytes) and the variable part (text as UTF-8, bytes as they are). A 100,000-row table of short
// texts thus costs little more than its text, where a QVariant per cell would cost several times it.
class RowStore
{
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    void swap(RowStore &other) noexcept;
    void setFields(const std::vector<FieldDef> &defs); // drops every row
    void appendField(const FieldDef &def);              // drops every row; keeps the other fields
    void reserveFields(int count);
    void clear();                                      // drops every row, keeps the fields
    int count() const { return int(m_rows.size()); }
    int fieldCount() const { return int(m_kinds.size()); }
    ValueKind kind(int field) const { return m_kinds[size_t(field)]; }

    // Values are already of the field's kind (see normalise()); an invalid QVariant is Null.
    void insert(int row, const std::vector<QVariant> &values);
    void remove(int row);
    void replace(int row, const std::vector<QVariant> &values); // every field but the nested ones
    // One field of a row, the others left as they are: a number, date or Boolean is written in its
    // slot, a text or bytes within the block while it has room, and only one it has no room for
    // rebuilds the block (by copying, without decoding any other field). The value is already of
    // the field's kind; never a nested field.
    void setValue(int row, int field, const QVariant &value);
    // One cell of setValues: a value of the field's kind, or, where value is null, a text for a
    // text field, which a null view leaves empty, as a null QString in a QVariant would.
    struct Write
    {
        int field;
        const QVariant *value;
        QStringView text;
    };
    // Several fields of a row, each as setValue would write it, the block rebuilt at most once.
    // The fields are distinct.
    void setValues(int row, std::span<const Write> writes);

    // Read for every cell a loop looks at: defined below, where they are inlined.
    bool isNull(int row, int field) const;
    QVariant value(int row, int field) const;
    // A text field's value as it is kept, in UTF-8; a null view for Null. Valid until the row changes.
    QByteArrayView utf8(int row, int field) const;
    QString text(int row, int field) const; // the display text; "" for Null
    std::vector<QVariant> values(int row) const;
    int compare(int rowA, int rowB, int field, bool caseInsensitive) const; // Null first
    // Compares a cell with a value of the field's kind (text already as UTF-8 when case matters).
    int compareTo(int row, int field, const QVariant &value, bool caseInsensitive) const;

    // The nested detail table of a row; null until attach() gives it one. The store owns it.
    MemTable *nested(int row, int field) const;
    void attach(int row, int field, MemTable *table);

    // Builds one row straight from typed parts, with no QVariant in between (the readers' path).
    class Builder
    {
    public:
        explicit Builder(const RowStore &store);
        void reset();
        void setText(int field, QStringView text);
        void setUtf8(int field, QByteArrayView text); // a text field's value, already UTF-8
        void setInteger(int field, qint64 value);
        void setFloat(int field, double value);
        void setBoolean(int field, bool value);
        void setDateKey(int field, qint64 key); // see dateKey()/timeKey()/dateTimeKey()
        void setBytes(int field, const QByteArray &bytes);
        void setNested(int field, MemTable *table); // ownership passes with append()
        void setVariant(int field, const QVariant &value);

    private:
        friend class RowStore;
        char *var(int field, qsizetype size);
        const RowStore &m_store;
        std::vector<char> m_fixed;
        std::vector<char> m_scratch;                   // the variable parts, in the order set
        std::vector<std::pair<qsizetype, qsizetype>> m_spans; // per variable field: start, length
        // Each text on its own: nothing of one (half a surrogate pair) is carried into the next.
        QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    };
    void append(Builder &builder);
    // Appends a row of texts already in UTF-8 straight into its block: texts[f] goes to field f,
    // which must be a text field unless the view is null (Null, as are the fields past the end).
    void appendUtf8(std::span<const QByteArrayView> texts);
    void insert(int row, Builder &builder);

    // Keys kept in the 8-byte slots of dates and times.
    static qint64 dateKey(const QDate &date);
    static qint64 timeKey(const QTime &time);
    static qint64 dateTimeKey(const QDateTime &dateTime);

    qint64 heapBytes() const; // the packed blocks, for the benchmark's memory figure

private:
    // The builder insert() and replace() reuse: its buffers keep their room from row to row.
    Builder &spareBuilder();
    void layOut(ValueKind kind); // the slot of a field after the last
    char *build(Builder &builder) const;
    void destroy(char *row) const;
    const char *slot(int row, int field) const { return m_rows[size_t(row)] + m_offset[size_t(field)]; }
    QByteArrayView varBytes(const char *row, int field) const;
    quint32 varSize(const char *row) const; // the length of a block's variable part
    int nullVarFields(const char *bitmap) const; // the Null text and bytes fields of a row's bitmap
    // Appends a value of the text or bytes field to m_encoded, in UTF-8 for a text; its length.
    qsizetype appendEncoded(int field, const QVariant &value);
    qsizetype appendEncodedText(QStringView text);

    std::vector<ValueKind> m_kinds;
    std::vector<int> m_offset;   // of each field's slot in a block
    std::vector<int> m_varIndex; // index among the variable fields, -1 for fixed ones
    std::vector<int> m_prevVarOffset; // slot of the variable field before each field, -1 for none
    std::vector<int> m_varSlot; // slot of each variable field, by its index among them
    std::vector<int> m_nestedFields;
    std::vector<uchar> m_varMask; // the bits of the text and bytes fields in a row's bitmap
    int m_nullBytes = 0;
    int m_fixedSize = 0; // bitmap and slots: where the variable part starts
    int m_varCount = 0;
    std::vector<char *> m_rows;
    std::unique_ptr<Builder> m_spare; // bound to this store: never swapped
    // setValue's encoding of texts, reused from write to write; never swapped either.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<char> m_encoded;
};

inline bool RowStore::isNull(int row, int field) const
{
    return m_rows[size_t(row)][field / 8] & (1 << (field % 8));
}

inline QByteArrayView RowStore::varBytes(const char *row, int field) const
{
    quint32 end = 0;
    std::memcpy(&end, row + m_offset[size_t(field)], sizeof end);
    const int prev = m_prevVarOffset[size_t(field)];
    quint32 start = 0;
    if (prev >= 0)
        std::memcpy(&start, row + prev, sizeof start);
    return QByteArrayView(row + m_fixedSize + start, qsizetype(end - start));
}

inline QByteArrayView RowStore::utf8(int row, int field) const
{
    if (isNull(row, field))
        return {};
    return varBytes(m_rows[size_t(row)], field);
}
