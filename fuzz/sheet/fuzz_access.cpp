/*
 * Passes each fuzzed input through an .mdb file to the Access reader, accepting AppError as
 * normal.
 */
#include "AccessTableReader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QString path = inputFile(data, size, "mdb");
    try {
        AccessTableReader reader(path);
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
