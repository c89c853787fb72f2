#include "RowStore.h"

#include "CellValue.h"
#include "MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 MsPerDay = 86400000;

int slotSize(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Boolean:
        return 1;
    case ValueKind::Text:
    case ValueKind::Bytes:
        return 4;
    default:
        return 8;
    }
}

template<typename T>
T load(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template<typename T>
void store(char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)))
            return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

template<typename T>
int compareNumbers(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Copies a text, the short ones (most cells) without a call: two overlapping moves of a
// power-of-two size cover any length up to twice it.
void copyText(char *out, const char *in, size_t size)
{
    if (size >= 8 && size <= 16) {
        std::memcpy(out, in, 8);
        std::memcpy(out + size - 8, in + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, in, 4);
        std::memcpy(out + size - 4, in + size - 4, 4);
    } else if (size >= 2 && size < 4) {
        std::memcpy(out, in, 2);
        std::memcpy(out + size - 2, in + size - 2, 2);
    } else if (size == 1) {
        *out = *in;
    } else if (size > 16) {
        std::memcpy(out, in, size);
    }
}

// Blocks are allocated in steps of 16 bytes, so that each has room up to the next step above what
// it holds: a write that grows a row by a few bytes often stays within its block. Every block is
// allocated so, which is what lets a write count on that room. The steps end 8 bytes short of a
// multiple of 16, where the usual 64-bit allocators' own blocks end (they keep 8 bytes in front of
// each and hand out multiples of 16), so that the room costs no memory there.
size_t blockRoom(size_t used)
{
    return ((used + 8 + 15) & ~size_t(15)) - 8;
}

// A block also has room for a short text in each of its Null text (and bytes) fields, up to a
// limit: the columns a run fills in row by row (a status, a code) start out Null, and filling
// them then moves no block; a row with every field filled has no more room than before. The room
// follows from what the block holds, so that every write can tell it: a write after which the
// block would be owed more room than it was given moves the row to a new block.
constexpr size_t SparePerNull = 4;
constexpr size_t MostSpare = 32;

size_t blockSize(size_t used, int nullFields)
{
    return blockRoom(used + std::min(SparePerNull * size_t(nullFields), MostSpare));
}

// The QString a value holds, or null for a value of another type.
inline const QString *heldString(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return nullptr;
    return static_cast<const QString *>(value.constData());
}

// Whether a value is Null (!isValid() || isNull()); string is what heldString() gives of it. A
// QString, nearly every value written, is told without QVariant::isNull()'s call: of a QString
// that tells only whether the variant was made without a value, which is the flag read here.
bool isNullValue(const QVariant &value, const QString *string)
{
    if (string)
        return value.data_ptr().is_null;
    return !value.isValid() || value.isNull();
}

bool isAscii(QStringView text)
{
    const QChar *c = text.data();
    for (const QChar *end = c + text.size(); c != end; ++c) {
        if (c->unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

RowStore::~RowStore()
{
    clear();
}

void RowStore::swap(RowStore &other) noexcept
{
    std::swap(m_kinds, other.m_kinds);
    std::swap(m_offset, other.m_offset);
    std::swap(m_varIndex, other.m_varIndex);
    std::swap(m_prevVarOffset, other.m_prevVarOffset);
    std::swap(m_varSlot, other.m_varSlot);
    std::swap(m_nestedFields, other.m_nestedFields);
    std::swap(m_varMask, other.m_varMask);
    std::swap(m_nullBytes, other.m_nullBytes);
    std::swap(m_fixedSize, other.m_fixedSize);
    std::swap(m_varCount, other.m_varCount);
    std::swap(m_rows, other.m_rows);
}

void RowStore::setFields(const std::vector<FieldDef> &defs)
{
    clear();
    m_kinds.clear();
    m_offset.clear();
    m_varIndex.clear();
    m_nestedFields.clear();
    m_prevVarOffset.clear();
    m_varSlot.clear();
    m_varCount = 0;
    m_nullBytes = int(defs.size() + 7) / 8;
    m_varMask.assign(size_t(m_nullBytes), 0);
    m_fixedSize = m_nullBytes;
    for (const FieldDef &def : defs)
        layOut(valueKindOf(def.type));
}

void RowStore::appendField(const FieldDef &def)
{
    clear();
    const int needed = (fieldCount() + 1 + 7) / 8;
    if (needed > m_nullBytes) {
        // The bitmap grows by doubling, so that adding fields one by one moves the slots only
        // a few times over.
        const int grown = std::max(needed, 2 * m_nullBytes);
        const int shift = grown - m_nullBytes;
        for (int &offset : m_offset)
            offset += shift;
        for (int &offset : m_prevVarOffset) {
            if (offset >= 0)
                offset += shift;
        }
        for (int &offset : m_varSlot)
            offset += shift;
        m_nullBytes = grown;
        m_varMask.resize(size_t(grown), 0);
        m_fixedSize += shift;
    }
    layOut(valueKindOf(def.type));
}

void RowStore::reserveFields(int count)
{
    for (auto *v : {&m_offset, &m_varIndex, &m_prevVarOffset})
        v->reserve(size_t(count));
    m_kinds.reserve(size_t(count));
}

void RowStore::layOut(ValueKind kind)
{
    const int i = fieldCount();
    int prevVar = -1;
    if (i > 0)
        prevVar = m_varIndex.back() >= 0 ? m_offset.back() : m_prevVarOffset.back();
    m_kinds.push_back(kind);
    m_offset.push_back(m_fixedSize);
    m_fixedSize += slotSize(kind);
    const bool variable = kind == ValueKind::Text || kind == ValueKind::Bytes;
    m_varIndex.push_back(variable ? m_varCount++ : -1);
    if (variable) {
        m_varMask[size_t(i / 8)] |= uchar(1 << (i % 8));
        m_varSlot.push_back(m_offset.back());
    }
    m_prevVarOffset.push_back(prevVar);
    if (kind == ValueKind::Nested)
        m_nestedFields.push_back(i);
}

void RowStore::clear()
{
    for (char *row : m_rows)
        destroy(row);
    m_rows.clear();
}

void RowStore::destroy(char *row) const
{
    for (int f : m_nestedFields) {
        if (!(row[f / 8] & (1 << (f % 8))))
            delete load<MemTable *>(row + m_offset[size_t(f)]);
    }
    delete[] row;
}

RowStore::Builder &RowStore::spareBuilder()
{
    if (!m_spare)
        m_spare = std::make_unique<Builder>(*this);
    else
        m_spare->reset();
    return *m_spare;
}

void RowStore::insert(int row, const std::vector<QVariant> &values)
{
    Builder &b = spareBuilder();
    for (int f = 0; f < fieldCount() && f < int(values.size()); ++f)
        b.setVariant(f, values[size_t(f)]);
    insert(row, b);
}

void RowStore::append(Builder &builder)
{
    m_rows.push_back(build(builder));
}

void RowStore::appendUtf8(std::span<const QByteArrayView> texts)
{
    // Held in locals: the stores into the block below could otherwise alias the members, which
    // would then be read again after every field.
    const size_t fields = m_kinds.size();
    const size_t n = std::min(texts.size(), fields);
    const QByteArrayView *const text = texts.data();
    const size_t nullBytes = size_t(m_nullBytes);
    const size_t fixedSize = size_t(m_fixedSize);
    qsizetype varSize = 0;
    int nullVars = m_varCount; // less each text given, which goes to a text field
    for (size_t f = 0; f < n; ++f) {
        varSize += text[f].size();
        nullVars -= text[f].isNull() ? 0 : 1;
    }
    char *const row = new char[blockSize(fixedSize + size_t(varSize), nullVars)];
    char *const out = row + fixedSize;
    quint32 end = 0;
    if (size_t(m_varCount) == fields) {
        // Only text (and bytes) fields, whose slots follow each other: every slot is written in
        // turn, and only the Null fields touch the bitmap.
        std::memset(row, 0, nullBytes);
        char *slot = row + nullBytes;
        for (size_t f = 0; f < n; ++f, slot += sizeof end) {
            const QByteArrayView value = text[f];
            if (value.isNull())
                row[f / 8] |= char(1 << (f % 8));
            copyText(out + end, value.data(), size_t(value.size()));
            end += quint32(value.size());
            store<quint32>(slot, end);
        }
        for (size_t f = n; f < fields; ++f, slot += sizeof end) {
            row[f / 8] |= char(1 << (f % 8));
            store<quint32>(slot, end);
        }
        m_rows.push_back(row);
        return;
    }
    const int *const offset = m_offset.data();
    const int *const varIndex = m_varIndex.data();
    std::memset(row, 0xff, nullBytes);
    std::memset(row + nullBytes, 0, fixedSize - nullBytes);
    for (size_t f = 0; f < fields; ++f) {
        if (f < n && !text[f].isNull()) {
            row[f / 8] &= char(~(1 << (f % 8)));
            const size_t size = size_t(text[f].size());
            copyText(out + end, text[f].data(), size);
            end += quint32(size);
        }
        if (varIndex[f] >= 0)
            store<quint32>(row + offset[f], end);
    }
    m_rows.push_back(row);
}

void RowStore::insert(int row, Builder &builder)
{
    m_rows.insert(m_rows.begin() + row, build(builder));
}

void RowStore::remove(int row)
{
    destroy(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
}

void RowStore::replace(int row, const std::vector<QVariant> &values)
{
    // The block is rebuilt: the variable part of every later field moves.
    Builder &b = spareBuilder();
    for (int f = 0; f < fieldCount(); ++f) {
        if (m_kinds[size_t(f)] == ValueKind::Nested) {
            if (MemTable *t = nested(row, f))
                b.setNested(f, t);
        } else if (f < int(values.size())) {
            b.setVariant(f, values[size_t(f)]);
        }
    }
    char *old = m_rows[size_t(row)];
    m_rows[size_t(row)] = build(b);
    delete[] old; // its nested tables now belong to the new block
}

void RowStore::setValue(int row, int field, const QVariant &value)
{
    const size_t f = size_t(field);
    const char nullBit = char(1 << (field % 8));
    char *r = m_rows[size_t(row)];
    const bool null = isNullValue(value, heldString(value));
    if (m_varIndex[f] < 0) {
        char *p = r + m_offset[f];
        if (null) {
            // A Null slot holds zeros, as a built row's does.
            std::memset(p, 0, size_t(slotSize(m_kinds[f])));
            r[field / 8] |= nullBit;
            return;
        }
        switch (m_kinds[f]) {
        case ValueKind::Integer:
            store<qint64>(p, value.toLongLong());
            break;
        case ValueKind::Float:
            store<double>(p, value.toDouble());
            break;
        case ValueKind::Boolean:
            *p = char(value.toBool() ? 1 : 0);
            break;
        case ValueKind::Date:
            store<qint64>(p, dateKey(value.toDate()));
            break;
        case ValueKind::Time:
            store<qint64>(p, timeKey(value.toTime()));
            break;
        case ValueKind::DateTime:
            store<qint64>(p, dateTimeKey(value.toDateTime()));
            break;
        case ValueKind::Text:
        case ValueKind::Bytes:
        case ValueKind::Nested:
            return;
        }
        r[field / 8] &= char(~nullBit);
        return;
    }
    // A text is encoded into the store's own buffer, not into a fresh QByteArray per write.
    m_encoded.clear();
    const qsizetype size = null ? 0 : appendEncoded(field, value); // may move the buffer: read it after
    const QByteArrayView bytes(m_encoded.data(), size);
    const bool wasNull = isNull(row, field);
    const QByteArrayView old = varBytes(r, field);
    // Rows are written again with what they hold (a verification run after run): nothing moves.
    if (wasNull == null && old == bytes)
        return;
    const quint32 start = quint32(old.data() - (r + m_fixedSize));
    const qsizetype delta = bytes.size() - old.size();
    const quint32 total = varSize(r);
    const quint32 oldEnd = start + quint32(old.size());
    const size_t used = size_t(m_fixedSize) + total;
    const int nullVars = nullVarFields(r);
    const size_t newSize = blockSize(size_t(qsizetype(used) + delta), nullVars + int(null) - int(wasNull));
    if (newSize > blockSize(used, nullVars)) {
        // The new block: the fixed part, the variable part up to the field, the new value, the rest.
        char *block = new char[newSize];
        std::memcpy(block, r, size_t(m_fixedSize) + start);
        if (!bytes.isEmpty())
            std::memcpy(block + m_fixedSize + start, bytes.constData(), size_t(bytes.size()));
        std::memcpy(block + m_fixedSize + start + bytes.size(), r + m_fixedSize + oldEnd, total - oldEnd);
        delete[] r; // its nested tables now belong to the new block
        m_rows[size_t(row)] = block;
        r = block;
    } else {
        // Within the block: the rest moves up or down to where the new value ends.
        if (delta != 0)
            std::memmove(r + m_fixedSize + start + bytes.size(), r + m_fixedSize + oldEnd, total - oldEnd);
        if (!bytes.isEmpty())
            std::memcpy(r + m_fixedSize + start, bytes.constData(), size_t(bytes.size()));
    }
    if (delta != 0) {
        // The end offsets from this field on move by the difference.
        for (size_t v = size_t(m_varIndex[f]); v < m_varSlot.size(); ++v) {
            char *slot = r + m_varSlot[v];
            store<quint32>(slot, quint32(qsizetype(load<quint32>(slot)) + delta));
        }
    }
    if (null)
        r[field / 8] |= nullBit;
    else
        r[field / 8] &= char(~nullBit);
}

qsizetype RowStore::appendEncoded(int field, const QVariant &value)
{
    if (m_kinds[size_t(field)] != ValueKind::Text) {
        const QByteArray bytes = value.toByteArray();
        m_encoded.insert(m_encoded.end(), bytes.begin(), bytes.end());
        return bytes.size();
    }
    if (const QString *text = heldString(value))
        return appendEncodedText(*text);
    return appendEncodedText(value.toString());
}

qsizetype RowStore::appendEncodedText(QStringView text)
{
    const size_t start = m_encoded.size();
    // Most texts are ASCII, copied as they are without the encoder.
    const qsizetype length = text.size();
    m_encoded.resize(start + size_t(length));
    const QChar *in = text.data();
    char *out = m_encoded.data() + start;
    qsizetype ascii = 0;
    while (ascii < length && in[ascii].unicode() < 0x80) {
        out[ascii] = char(in[ascii].unicode());
        ++ascii;
    }
    if (ascii == length)
        return length;
    m_encoded.resize(start + size_t(m_encoder.requiredSpace(length)));
    const char *end = m_encoder.appendToBuffer(m_encoded.data() + start, text);
    if (m_encoder.hasError()) {
        // A lone surrogate: the encoder would write U+FFFD where a write always kept "?".
        m_encoder.resetState();
        const QByteArray bytes = text.toUtf8();
        m_encoded.resize(start);
        m_encoded.insert(m_encoded.end(), bytes.begin(), bytes.end());
        return bytes.size();
    }
    const qsizetype used = end - (m_encoded.data() + start);
    m_encoded.resize(start + size_t(used));
    return used;
}

void RowStore::setValues(int row, std::span<const Write> writes)
{
    // The numbers, dates and Booleans go to their slots; the texts and bytes are gathered so that
    // the block is rebuilt once for all of them. An ASCII text (nearly every one) is copied from
    // its QString straight into the block; any other value is encoded into m_encoded first.
    // Small, as the list is kept in order by moving its entries. The lengths fit in 32 bits, as
    // the end offsets in a block do.
    struct Change
    {
        const QChar *ascii; // the ASCII text, or null when the bytes are in m_encoded
        quint32 field;
        quint32 var; // the field's index among the variable ones
        quint32 start; // in m_encoded
        quint32 size;
        quint32 oldStart; // of the old bytes in the variable part
        quint32 oldSize;
        bool null;
    };
    // Sized once for every value; the fixed fields among them leave their places unused.
    QVarLengthArray<Change, 8> changes(qsizetype(writes.size()));
    Change *const first = changes.data();
    Change *last = first;
    m_encoded.clear();
    for (const Write &write : writes) {
        const int field = write.field;
        const int var = m_varIndex[size_t(field)];
        if (var < 0) {
            setValue(row, field, *write.value);
            continue;
        }
        const QVariant *value = write.value;
        const QString *string = value ? heldString(*value) : nullptr;
        Change c {nullptr, quint32(field), quint32(var), quint32(m_encoded.size()), 0, 0, 0, value && isNullValue(*value, string)};
        if (!c.null) {
            const bool text = m_kinds[size_t(field)] == ValueKind::Text;
            const QStringView given = string ? QStringView(*string) : write.text;
            if (text && (string || !value) && isAscii(given)) {
                c.ascii = given.data();
                c.size = quint32(given.size());
            } else {
                c.size = quint32(value ? appendEncoded(field, *value) : appendEncodedText(given));
            }
        }
        // Kept in field order as they come, as the block is written front to back: callers name
        // a handful of fields, mostly in order already.
        Change *at = last++;
        for (; at != first && (at - 1)->field > c.field; --at)
            *at = *(at - 1);
        *at = c;
    }
    if (last == first)
        return;
    // Held in locals: the stores into the block below could otherwise alias the members and the
    // list of changes, which would then be read again after every store.
    const char *const encoded = m_encoded.data();
    const std::span<const int> varSlots(m_varSlot);
    const size_t fixedSize = size_t(m_fixedSize);
    const auto writeNew = [encoded](char *dst, const Change &c) {
        // The text and its length in locals too: the stores through dst could alias the change.
        const quint32 size = c.size;
        if (const QChar *in = c.ascii) {
            for (quint32 i = 0; i < size; ++i)
                dst[i] = char(in[i].unicode());
        } else {
            copyText(dst, encoded + c.start, size);
        }
    };

    char *r = m_rows[size_t(row)];
    const char *const src = r + fixedSize;
    const quint32 total = varSize(r);
    const size_t used = fixedSize + total;
    int nullVars = nullVarFields(r);
    const size_t room = blockSize(used, nullVars);
    qsizetype delta = 0;
    bool sameSizes = true;
    for (Change *c = first; c != last; ++c) {
        const QByteArrayView old = varBytes(r, int(c->field));
        c->oldStart = quint32(old.data() - src);
        c->oldSize = quint32(old.size());
        delta += qsizetype(c->size) - qsizetype(c->oldSize);
        sameSizes = sameSizes && c->size == c->oldSize;
        // The bitmap is read by none of what follows, which counts the Null fields as they change;
        // a new block takes the bitmap with the fixed part.
        char &bits = r[c->field / 8];
        const char nullBit = char(1 << (c->field % 8));
        nullVars += int(c->null) - int((bits & nullBit) != 0);
        if (c->null)
            bits |= nullBit;
        else
            bits &= char(~nullBit);
    }
    const size_t newSize = blockSize(size_t(qsizetype(used) + delta), nullVars);
    if (sameSizes && newSize <= room) {
        for (const Change *c = first; c != last; ++c)
            writeNew(r + fixedSize + c->oldStart, *c);
        return;
    }
    // The variable part from the first written field on, with each written field's bytes put in
    // place of its old ones.
    const quint32 from = first->oldStart;
    const auto writeTail = [&](char *dst) {
        quint32 copied = from;
        // The fields between the written ones are often Null or empty: nothing to copy, no call.
        for (const Change *c = first; c != last; ++c) {
            if (c->oldStart != copied) {
                copyText(dst, src + copied, c->oldStart - copied);
                dst += c->oldStart - copied;
            }
            writeNew(dst, *c);
            dst += c->size;
            copied = c->oldStart + c->oldSize;
        }
        if (copied != total)
            copyText(dst, src + copied, total - copied);
    };
    const qsizetype tailSize = qsizetype(total) + delta - qsizetype(from);
    if (newSize <= room) {
        // The block has room: the tail is put together aside, as it overlaps the old one.
        QVarLengthArray<char, 256> tail(tailSize);
        writeTail(tail.data());
        std::memcpy(r + fixedSize + from, tail.data(), size_t(tailSize));
    } else {
        char *block = new char[newSize];
        std::memcpy(block, r, fixedSize + from);
        writeTail(block + fixedSize + from);
        delete[] r; // its nested tables now belong to the new block
        m_rows[size_t(row)] = block;
        r = block;
    }
    // Each end offset moves by what the written fields up to it grew or shrank.
    qsizetype shift = 0;
    for (const Change *c = first; c != last; ++c) {
        shift += qsizetype(c->size) - qsizetype(c->oldSize);
        const size_t end = c + 1 != last ? (c + 1)->var : varSlots.size();
        for (size_t v = c->var; v < end; ++v) {
            char *slot = r + varSlots[v];
            store<quint32>(slot, quint32(qsizetype(load<quint32>(slot)) + shift));
        }
    }
}

int RowStore::nullVarFields(const char *bitmap) const
{
    // Bit by bit over the set bits only: a row has few Null fields, and the processor this is built
    // for may have no instruction that counts them.
    int count = 0;
    for (size_t i = 0; i < m_varMask.size(); ++i) {
        for (unsigned bits = uchar(bitmap[i]) & m_varMask[i]; bits != 0; bits &= bits - 1)
            ++count;
    }
    return count;
}

quint32 RowStore::varSize(const char *row) const
{
    return m_varSlot.empty() ? 0 : load<quint32>(row + m_varSlot.back());
}

QVariant RowStore::value(int row, int field) const
{
    if (isNull(row, field))
        return {};
    const char *r = m_rows[size_t(row)];
    const char *p = slot(row, field);
    switch (m_kinds[size_t(field)]) {
    case ValueKind::Text: {
        const QByteArrayView b = varBytes(r, field);
        return QString::fromUtf8(b.data(), b.size());
    }
    case ValueKind::Bytes:
        return varBytes(r, field).toByteArray();
    case ValueKind::Integer:
        return load<qint64>(p);
    case ValueKind::Float:
        return load<double>(p);
    case ValueKind::Boolean:
        return bool(*p);
    case ValueKind::Date:
        return QDate::fromJulianDay(load<qint64>(p));
    case ValueKind::Time:
        return QTime::fromMSecsSinceStartOfDay(int(load<qint64>(p)));
    case ValueKind::DateTime: {
        const qint64 k = load<qint64>(p);
        return QDateTime(QDate::fromJulianDay(k / MsPerDay), QTime::fromMSecsSinceStartOfDay(int(k % MsPerDay)));
    }
    case ValueKind::Nested:
        return {};
    }
    return {};
}

QString RowStore::text(int row, int field) const
{
    if (isNull(row, field))
        return {};
    if (m_kinds[size_t(field)] == ValueKind::Text) {
        const QByteArrayView b = varBytes(m_rows[size_t(row)], field);
        return QString::fromUtf8(b.data(), b.size());
    }
    return CellValue::toText(m_kinds[size_t(field)], value(row, field));
}

std::vector<QVariant> RowStore::values(int row) const
{
    std::vector<QVariant> out;
    out.reserve(size_t(fieldCount()));
    for (int f = 0; f < fieldCount(); ++f)
        out.push_back(value(row, f));
    return out;
}

int RowStore::compare(int rowA, int rowB, int field, bool caseInsensitive) const
{
    const bool na = isNull(rowA, field);
    const bool nb = isNull(rowB, field);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const char *pa = slot(rowA, field);
    const char *pb = slot(rowB, field);
    switch (m_kinds[size_t(field)]) {
    case ValueKind::Text:
        if (caseInsensitive)
            return CellValue::compareText(text(rowA, field), text(rowB, field), true);
        return compareBytes(varBytes(m_rows[size_t(rowA)], field), varBytes(m_rows[size_t(rowB)], field));
    case ValueKind::Bytes:
        return compareBytes(varBytes(m_rows[size_t(rowA)], field), varBytes(m_rows[size_t(rowB)], field));
    case ValueKind::Float:
        return compareNumbers(load<double>(pa), load<double>(pb));
    case ValueKind::Boolean:
        return compareNumbers(bool(*pa), bool(*pb));
    case ValueKind::Integer:
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime:
        return compareNumbers(load<qint64>(pa), load<qint64>(pb));
    case ValueKind::Nested:
        return 0;
    }
    return 0;
}

int RowStore::compareTo(int row, int field, const QVariant &value, bool caseInsensitive) const
{
    const bool na = isNull(row, field);
    const bool nb = !value.isValid() || value.isNull();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const ValueKind k = m_kinds[size_t(field)];
    if (k == ValueKind::Text && !caseInsensitive) {
        const QByteArray key = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        return compareBytes(varBytes(m_rows[size_t(row)], field), key);
    }
    if (k == ValueKind::Text)
        return CellValue::compareText(text(row, field), value.toString(), true);
    return CellValue::compare(k, this->value(row, field), value, caseInsensitive);
}

MemTable *RowStore::nested(int row, int field) const
{
    if (isNull(row, field))
        return nullptr;
    return load<MemTable *>(slot(row, field));
}

void RowStore::attach(int row, int field, MemTable *table)
{
    char *r = m_rows[size_t(row)];
    char *p = r + m_offset[size_t(field)];
    if (!isNull(row, field))
        delete load<MemTable *>(p);
    store<MemTable *>(p, table);
    if (table)
        r[field / 8] &= char(~(1 << (field % 8)));
    else
        r[field / 8] |= char(1 << (field % 8));
}

qint64 RowStore::dateKey(const QDate &date)
{
    return date.toJulianDay();
}

qint64 RowStore::timeKey(const QTime &time)
{
    return time.msecsSinceStartOfDay();
}

qint64 RowStore::dateTimeKey(const QDateTime &dateTime)
{
    return dateTime.date().toJulianDay() * MsPerDay + dateTime.time().msecsSinceStartOfDay();
}

qint64 RowStore::heapBytes() const
{
    qint64 total = qint64(m_rows.capacity() * sizeof(char *));
    for (const char *r : m_rows) {
        qint64 size = m_fixedSize;
        for (int f = fieldCount() - 1; f >= 0; --f) {
            if (m_varIndex[size_t(f)] >= 0) {
                size += load<quint32>(r + m_offset[size_t(f)]);
                break;
            }
        }
        total += size;
    }
    return total;
}

char *RowStore::build(Builder &b) const
{
    qsizetype varSize = 0;
    for (const auto &span : b.m_spans)
        varSize += span.second;
    char *row = new char[blockSize(size_t(m_fixedSize + varSize), nullVarFields(b.m_fixed.data()))];
    std::memcpy(row, b.m_fixed.data(), size_t(m_fixedSize));
    quint32 end = 0;
    char *out = row + m_fixedSize;
    for (int f = 0; f < fieldCount(); ++f) {
        const int vi = m_varIndex[size_t(f)];
        if (vi < 0)
            continue;
        const auto &span = b.m_spans[size_t(vi)];
        if (span.second)
            std::memcpy(out + end, b.m_scratch.data() + span.first, size_t(span.second));
        end += quint32(span.second);
        store<quint32>(row + m_offset[size_t(f)], end);
    }
    // The nested tables now belong to the row; the builder must not hand them out twice.
    for (int f : m_nestedFields)
        b.m_fixed[size_t(f / 8)] |= char(1 << (f % 8));
    return row;
}

RowStore::Builder::Builder(const RowStore &store)
    : m_store(store)
{
    reset();
}

void RowStore::Builder::reset()
{
    m_fixed.assign(size_t(m_store.m_fixedSize), 0);
    std::fill(m_fixed.begin(), m_fixed.begin() + m_store.m_nullBytes, char(0xff));
    m_scratch.clear();
    m_spans.assign(size_t(m_store.m_varCount), {0, 0});
}

char *RowStore::Builder::var(int field, qsizetype size)
{
    const int vi = m_store.m_varIndex[size_t(field)];
    const qsizetype start = qsizetype(m_scratch.size());
    m_scratch.resize(size_t(start + size));
    m_spans[size_t(vi)] = {start, size};
    m_fixed[size_t(field / 8)] &= char(~(1 << (field % 8)));
    return m_scratch.data() + start;
}

void RowStore::Builder::setText(int field, QStringView text)
{
    // Most texts are ASCII, copied as they are without the encoder.
    if (isAscii(text)) {
        char *out = var(field, text.size());
        const QChar *in = text.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(in[i].unicode());
        return;
    }
    const qsizetype room = m_encoder.requiredSpace(text.size());
    char *begin = var(field, room);
    char *end = m_encoder.appendToBuffer(begin, text);
    if (m_encoder.hasError()) {
        // A lone surrogate: kept as a cell write keeps it, as UTF-8 conversion gives it.
        m_encoder.resetState();
        m_scratch.resize(m_scratch.size() - size_t(room));
        setUtf8(field, text.toUtf8());
        return;
    }
    const qsizetype used = end - begin;
    m_scratch.resize(m_scratch.size() - size_t(room - used));
    m_spans[size_t(m_store.m_varIndex[size_t(field)])].second = used;
}

void RowStore::Builder::setUtf8(int field, QByteArrayView text)
{
    char *out = var(field, text.size());
    if (!text.isEmpty())
        std::memcpy(out, text.data(), size_t(text.size()));
}

void RowStore::Builder::setBytes(int field, const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(var(field, bytes.size()), bytes.constData(), size_t(bytes.size()));
    else
        var(field, 0);
}

void RowStore::Builder::setInteger(int field, qint64 value)
{
    store(m_fixed.data() + m_store.m_offset[size_t(field)], value);
    m_fixed[size_t(field / 8)] &= char(~(1 << (field % 8)));
}

void RowStore::Builder::setFloat(int field, double value)
{
    store(m_fixed.data() + m_store.m_offset[size_t(field)], value);
    m_fixed[size_t(field / 8)] &= char(~(1 << (field % 8)));
}

void RowStore::Builder::setBoolean(int field, bool value)
{
    m_fixed[size_t(m_store.m_offset[size_t(field)])] = char(value ? 1 : 0);
    m_fixed[size_t(field / 8)] &= char(~(1 << (field % 8)));
}

void RowStore::Builder::setDateKey(int field, qint64 key)
{
    setInteger(field, key);
}

void RowStore::Builder::setNested(int field, MemTable *table)
{
    if (!table)
        return;
    store(m_fixed.data() + m_store.m_offset[size_t(field)], table);
    m_fixed[size_t(field / 8)] &= char(~(1 << (field % 8)));
}

void RowStore::Builder::setVariant(int field, const QVariant &value)
{
    const QString *string = heldString(value);
    if (isNullValue(value, string)) {
        const int vi = m_store.m_varIndex[size_t(field)];
        if (vi >= 0)
            m_spans[size_t(vi)] = {0, 0};
        m_fixed[size_t(field / 8)] |= char(1 << (field % 8));
        return;
    }
    switch (m_store.m_kinds[size_t(field)]) {
    case ValueKind::Text:
        if (string)
            setText(field, *string);
        else
            setText(field, value.toString());
        break;
    case ValueKind::Bytes:
        setBytes(field, value.toByteArray());
        break;
    case ValueKind::Integer:
        setInteger(field, value.toLongLong());
        break;
    case ValueKind::Float:
        setFloat(field, value.toDouble());
        break;
    case ValueKind::Boolean:
        setBoolean(field, value.toBool());
        break;
    case ValueKind::Date:
        setDateKey(field, dateKey(value.toDate()));
        break;
    case ValueKind::Time:
        setDateKey(field, timeKey(value.toTime()));
        break;
    case ValueKind::DateTime:
        setDateKey(field, dateTimeKey(value.toDateTime()));
        break;
    case ValueKind::Nested:
        break;
    }
}
