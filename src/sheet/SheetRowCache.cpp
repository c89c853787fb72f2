#include "SheetRowCache.h"

#include <cstdint>
#include <cstring>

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

// A row: its number, its cell count, each cell's length (-1 for null), then the cells' bytes.
void SheetRowCache::add(int row, std::span<const QByteArrayView> cells)
{
    size_t size = 2 * sizeof(std::int32_t) + cells.size() * sizeof(std::int32_t);
    for (const QByteArrayView cell : cells)
        size += size_t(cell.size());
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) {
        Block block;
        block.capacity = std::max(kBlockSize, size);
        block.data = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    char *out = block.data.get() + block.used;
    put(out, row);
    put(out, std::int32_t(cells.size()));
    for (const QByteArrayView cell : cells)
        put(out, cell.isNull() ? -1 : std::int32_t(cell.size()));
    for (const QByteArrayView cell : cells) {
        if (!cell.isEmpty())
            std::memcpy(out, cell.data(), size_t(cell.size()));
        out += cell.size();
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
                cells.push_back(length < 0 ? QByteArrayView() : QByteArrayView(text, length));
                text += std::max(0, length);
            }
            in = text;
            if (!onRow(row, cells))
                return;
        }
        block.data.reset();
    }
}
