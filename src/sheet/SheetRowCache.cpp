#include "SheetRowCache.h"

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

// A row: its number, its cell count, each cell's length (-1 for null, -2 - length for a reference
// into the lasting text), then the cells' bytes (a reference: its offset in the lasting text).
void SheetRowCache::add(int row, std::span<const QByteArrayView> cells, QByteArrayView lasting)
{
    const auto isLasting = [&lasting](QByteArrayView cell) {
        return !lasting.isEmpty() && cell.data() >= lasting.data() && cell.data() + cell.size() <= lasting.data() + lasting.size()
            && cell.size() < std::numeric_limits<std::int32_t>::max() - 2;
    };
    size_t size = 2 * sizeof(std::int32_t) + cells.size() * sizeof(std::int32_t);
    for (const QByteArrayView cell : cells)
        size += isLasting(cell) ? sizeof(std::int64_t) : size_t(cell.size());
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size
        || (!lasting.isEmpty() && m_blocks.back().lasting && m_blocks.back().lasting != lasting.data())) {
        Block block;
        block.capacity = std::max(kBlockSize, size);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    if (!lasting.isEmpty())
        block.lasting = lasting.data();
    char *out = block.data.get() + block.used;
    put(out, row);
    put(out, std::int32_t(cells.size()));
    for (const QByteArrayView cell : cells)
        put(out, cell.isNull() ? -1 : isLasting(cell) ? -2 - std::int32_t(cell.size()) : std::int32_t(cell.size()));
    for (const QByteArrayView cell : cells) {
        if (isLasting(cell)) {
            const std::int64_t offset = cell.data() - lasting.data();
            std::memcpy(out, &offset, sizeof offset);
            out += sizeof offset;
        } else {
            if (!cell.isEmpty())
                std::memcpy(out, cell.data(), size_t(cell.size()));
            out += cell.size();
        }
    }
    block.used += size;
}

void SheetRowCache::replay(const RowHandler &onRow)
{
    std::vector<Block> blocks;
    blocks.swap(m_blocks);
    std::vector<QByteArrayView> cells;
    for (Block &block : blocks) {
        const char *in = block.data.get();
        const char *const end = in + block.used;
        while (in < end) {
            const int row = take(in);
            const int count = take(in);
            const char *text = in + size_t(count) * sizeof(std::int32_t);
            cells.clear();
            for (int c = 0; c < count; ++c) {
                const std::int32_t length = take(in);
                if (length >= 0) {
                    cells.emplace_back(text, length);
                    text += length;
                } else if (length == -1) {
                    cells.emplace_back();
                } else {
                    std::int64_t offset;
                    std::memcpy(&offset, text, sizeof offset);
                    text += sizeof offset;
                    cells.emplace_back(block.lasting + offset, -2 - length);
                }
            }
            in = text;
            if (!onRow(row, cells))
                return;
        }
        block.data.reset();
    }
}
