/*
 * Runs the XLSX import on fuzzed bytes in memory, taking an AppError as a normal end.
 */
#include "FuzzSupport.h"
#include "SheetTableReader.h"
#include "XlsxSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    // Wraps the bytes without copying; data outlives the reader.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        SheetTableReader reader(std::make_unique<XlsxSource>(bytes));
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
