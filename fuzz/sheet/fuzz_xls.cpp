#include "ExtractProcess.h"
#include "FuzzSupport.h"
#include "SheetTableReader.h"
#include "XlsSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    // Well inside libFuzzer's own limits per input: a hang of the library must come back as an
    // error. The helper is built with AddressSanitizer, which cannot run in a limited address space.
    ExtractProcess::setLimits({2000, 10000, 0});
    const QString path = inputFile(data, size, "xls");
    try {
        SheetTableReader reader(std::make_unique<XlsSource>(path));
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
