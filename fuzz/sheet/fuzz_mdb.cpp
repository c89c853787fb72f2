#include "FuzzSupport.h"
#include "MdbDatabase.h"

#include <new>

// The helper's Access reading in process, where the fuzzer sees mdbtools' paths. A fault of
// mdbtools itself is expected here (the helper exists for it); scripts/fuzz.sh replays such an
// input through fuzz_access, where it must end as an error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QString path = inputFile(data, size, "mdb");
    try {
        MdbDatabase database(path);
        const QStringList names = database.tableNames();
        for (int table = 0; table < names.size() && table < 8; ++table) {
            (void)database.fields(table);
            int records = 0;
            database.readRecords(table, 1, 256, [&](int, const QVariantList &values) {
                records += int(values.size() > 0);
                return true;
            });
        }
    } catch (const AppError &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
