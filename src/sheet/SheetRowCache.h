#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The rows of a sheet kept from reading its field widths to loading its rows, so that a workbook
// is read and parsed once: cell texts as UTF-8 in large blocks, each freed as soon as it has been
// handed out again, so that the rows are held about once at any time.
class SheetRowCache
{
public:
    using RowHandler = std::function<bool(int row, std::span<const QByteArrayView> cells)>;

    // A null view (data() == nullptr) comes back null; any other view, an empty one too, as a text.
    // Views that lie within lasting (text that stays put until the rows are handed out) are kept
    // as references rather than copies.
    void add(int row, std::span<const QByteArrayView> cells, QByteArrayView lasting = {});
    // Hands the rows out in the order added, emptying the cache; stops when onRow returns false.
    void replay(const RowHandler &onRow);

private:
    struct Block
    {
        std::unique_ptr<char[]> data;
        size_t used = 0;
        size_t capacity = 0;
        const char *lasting = nullptr; // the lasting text its references point into
    };
    void newBlock(size_t room, size_t written);
    std::vector<Block> m_blocks;
};
