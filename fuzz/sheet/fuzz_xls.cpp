#include "FuzzSupport.h"
#include "SheetTableReader.h"
#include "XlsSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QString path = inputFile(data, size, "xls");
    try {
        SheetTableReader reader(std::make_unique<XlsSource>(path), false);
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
