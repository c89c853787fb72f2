#include "FreexlBook.h"
#include "FuzzSupport.h"

#include <new>

// The helper's .xls reading in process, where the fuzzer sees freexl's paths. A fault of freexl
// itself is expected here (the helper exists for it); scripts/fuzz.sh replays such an input
// through fuzz_xls, where it must end as an error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QString path = inputFile(data, size, "xls");
    try {
        FreexlBook book(path);
        const QStringList names = book.sheetNames();
        for (int sheet = 0; sheet < names.size() && sheet < 8; ++sheet) {
            qsizetype characters = 0;
            book.readRows(sheet, [&](int, const QStringList &cells) {
                for (const QString &cell : cells)
                    characters += cell.size();
                return true;
            });
        }
    } catch (const AppError &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
