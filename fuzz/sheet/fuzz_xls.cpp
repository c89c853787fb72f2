#include "ExtractProcess.h"
#include "FuzzSupport.h"
#include "SheetTableReader.h"
#include "XlsSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    // Well inside libFuzzer's own limit per input: a hang of the library must come back as an error.
    ExtractProcess::setSilenceLimit(2000);
    const QString path = inputFile(data, size, "xls");
    try {
        SheetTableReader reader(std::make_unique<XlsSource>(path), false);
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
