/*
 * Runs the text import on fuzzed bytes held in memory; an AppError is a normal end for bad input,
 * while any other exception escapes to the fuzzer.
 */
#include "FuzzSupport.h"
#include "SheetTableReader.h"
#include "TextSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    // The separator choice reads data[0], so at least one byte is needed.
    if (size == 0)
        return 0;
    // The first byte picks the separator, the rest is the file.
    const QChar separator = QLatin1Char(char(data[0] % 4 == 0 ? ',' : data[0] % 4 == 1 ? ';' : data[0] % 4 == 2 ? '\t' : '|'));
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        SheetTableReader reader(std::make_unique<TextSource>(bytes, QStringLiteral("fuzz"), separator), separator);
        loadAll(reader);
    } catch (const AppError &) {
    }
    return 0;
}
