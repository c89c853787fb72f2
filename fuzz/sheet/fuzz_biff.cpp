#include "BiffRecords.h"
#include "BiffSheet.h"
#include "CompoundDirectory.h"
#include "FuzzSupport.h"

#include <new>

// The program's own reading of an .xls workbook stream, without freexl in front of it (which
// stops most damaged inputs before they get there): the compound file's stream, then every sheet
// read whole and for what freexl misses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    const QString path = inputFile(data, size, "xls");
    const QByteArray stream = CompoundDirectory::streamData(path, {QStringLiteral("Workbook"), QStringLiteral("Book")});
    Biff::Records records(stream);
    const Biff::Globals globals = Biff::readGlobals(records, false);
    for (size_t sheet = 0; sheet < globals.sheets.size() && sheet < 8; ++sheet) {
        for (const BiffSheet::Cells cells : {BiffSheet::Cells::All, BiffSheet::Cells::FreexlMisses}) {
            try {
                qsizetype characters = 0;
                BiffSheet(stream, int(sheet), globals.sheets[sheet].name, cells).readRows([&](int, const QStringList &row) {
                    for (const QString &cell : row)
                        characters += cell.size();
                    return true;
                });
            } catch (const AppError &) {
            } catch (const std::bad_alloc &) {
            }
        }
    }
    return 0;
}
