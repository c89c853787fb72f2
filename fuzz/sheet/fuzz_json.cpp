/*
 * Feeds fuzzed bytes to the JSON reader from memory, querying type and record count before loading
 * the tables, with AppError accepted.
 */
#include "FuzzSupport.h"
#include "JsonTableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        JsonTableReader reader(bytes, QStringLiteral("fuzz.json"));
        (void)reader.jsonType();
        (void)reader.recordCount();
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
