#include "SheetRowCache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Small enough to come from the heap rather than straight from the system: as the cache empties
// into the table, the table's rows reuse the freed blocks instead of touching fresh pages.
constexpr size_t kBlockSize = 64 * 1024;

void put(char *&out, std::int32_t value)
{
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

std::int32_t take(const char *&in)
{
    std::int32_t value;
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

} // namespace

// A row: its number and its cell count, then each cell: its length (-1 for null, -2 - length
// for a reference into the lasting text) followed by its bytes (a reference: its 4-byte offset in
// the lasting text), so that both adding and replaying go through a row once.
void SheetRowCache::add(int row, std::span<const QByteArrayView> cells, QByteArrayView lasting)
{
    const char *const lastingBegin = lasting.data();
    const size_t lastingSize = size_t(lasting.size());
    // References reach this far into the lasting text (their offsets take 4 bytes), and are
    // shorter than referenceBelow (none without a lasting text).
    const size_t reach = std::min<size_t>(lastingSize, std::numeric_limits<std::uint32_t>::max());
    const size_t referenceBelow = lastingSize ? std::min(reach + 1, size_t(std::numeric_limits<std::int32_t>::max() - 2)) : 0;
    // Room for the row should every cell be a copy of 8 bytes at most; longer ones ask for more.
    const size_t header = 2 * sizeof(std::int32_t);
    const size_t perCell = sizeof(std::int32_t) + sizeof(std::int64_t);
    size_t room = header + cells.size() * perCell;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < room
        || (lastingSize && m_blocks.back().lasting && m_blocks.back().lasting != lastingBegin))
        newBlock(room, 0);
    Block *block = &m_blocks.back();
    if (lastingSize)
        block->lasting = lastingBegin;
    char *out = block->data.get() + block->used;
    put(out, row);
    put(out, std::int32_t(cells.size()));
    for (size_t c = 0; c < cells.size(); ++c) {
        const QByteArrayView cell = cells[c];
        const size_t size = size_t(cell.size());
        // Within the lasting text: its offset is at most the text's size, and the cell fits after it.
        const size_t offset = size_t(reinterpret_cast<std::uintptr_t>(cell.data()) - reinterpret_cast<std::uintptr_t>(lastingBegin));
        if (size < referenceBelow && offset <= reach && size <= reach - offset) {
            put(out, -2 - std::int32_t(size));
            const std::uint32_t at = std::uint32_t(offset);
            std::memcpy(out, &at, sizeof at);
            out += sizeof at;
            continue;
        }
        room += size > sizeof(std::int64_t) ? size - sizeof(std::int64_t) : 0;
        if (block->capacity - block->used < room) {
            const size_t written = size_t(out - (block->data.get() + block->used));
            newBlock(room, written);
            block = &m_blocks.back();
            block->lasting = lastingSize ? lastingBegin : nullptr;
            out = block->data.get() + written;
        }
        put(out, cell.isNull() ? -1 : std::int32_t(size));
        if (size)
            std::memcpy(out, cell.data(), size);
        out += size;
    }
    block->used = size_t(out - block->data.get());
}

// Starts a block with room for a row, taking along the part of it already written at the end of
// the last block.
void SheetRowCache::newBlock(size_t room, size_t written)
{
    Block block;
    block.capacity = std::max(kBlockSize, 2 * room);
    block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
    if (written) {
        const Block &last = m_blocks.back();
        std::memcpy(block.data.get(), last.data.get() + last.used, written);
    }
    m_blocks.push_back(std::move(block));
}

void SheetRowCache::replay(const RowHandler &onRow)
{
    std::vector<Block> blocks;
    blocks.swap(m_blocks);
    std::vector<QByteArrayView> cells;
    for (Block &block : blocks) {
        const char *in = block.data.get();
        const char *const end = in + block.used;
        const char *const lasting = block.lasting;
        while (in < end) {
            const int row = take(in);
            const int count = take(in);
            cells.resize(size_t(count));
            QByteArrayView *const out = cells.data();
            for (int c = 0; c < count; ++c) {
                const std::int32_t length = take(in);
                if (length >= 0) {
                    out[c] = QByteArrayView(in, length);
                    in += length;
                } else if (length == -1) {
                    out[c] = QByteArrayView();
                } else {
                    std::uint32_t offset;
                    std::memcpy(&offset, in, sizeof offset);
                    in += sizeof offset;
                    out[c] = QByteArrayView(lasting + offset, -2 - length);
                }
            }
            if (!onRow(row, cells))
                return;
        }
        block.data.reset();
    }
}
