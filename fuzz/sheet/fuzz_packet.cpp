#include "FuzzSupport.h"

#include "DataPacket.h"

#include <cstdio>
#include <cstdlib>

// Data packets are read by a quick reader when they are of the plain form this program writes,
// else by the XML reader. The fuzzed bytes follow a declaration in double quotes, which the quick
// reader takes, and the same bytes follow the same declaration in single quotes, which only the
// XML reader takes: both must give the same table, or the same error.

namespace {

struct Outcome
{
    QString error;
    QByteArray table;
};

Outcome readPacket(const QByteArray &xml)
{
    Outcome out;
    MemTable table;
    try {
        DataPacket::read(table, xml);
        out.table = DataPacket::write(table);
    } catch (const AppError &e) {
        out.error = e.message();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QByteArray rest(reinterpret_cast<const char *>(data), qsizetype(size));
    const Outcome quick = readPacket("<?xml version=\"1.0\" standalone=\"yes\"?>" + rest);
    const Outcome full = readPacket("<?xml version=\"1.0\" standalone='yes'?>" + rest);
    if (quick.error != full.error || quick.table != full.table) {
        std::fprintf(stderr, "the two readers differ\nquick: %s\n%s\nfull:  %s\n%s\n", qPrintable(quick.error),
                     quick.table.constData(), qPrintable(full.error), full.table.constData());
        std::abort();
    }
    return 0;
}
