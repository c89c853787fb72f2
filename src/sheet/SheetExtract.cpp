// kx-sheet-extract: reads .xls workbooks (freexl) and Access databases (mdbtools) for the program,
// in a process of its own so that a file that crashes or hangs those libraries cannot take the
// program down. Answers one request on standard output in ExtractProtocol frames:
//   kx-sheet-extract xls names FILE                 sheet names
//   kx-sheet-extract xls rows FILE SHEET            rows of a sheet, cells as texts
//   kx-sheet-extract mdb names FILE                 user tables
//   kx-sheet-extract mdb fields FILE TABLE          columns of a table
//   kx-sheet-extract mdb rows FILE TABLE FIRST LAST records FIRST to LAST (from 1)
#include "AppError.h"
#include "ExtractProcess.h"
#include "FreexlBook.h"
#include "MdbDatabase.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr int kFlushEvery = 256;

void answer(QDataStream &out, QFile &file, const QStringList &args)
{
    if (args.size() < 4)
        throw AppError(QStringLiteral("kx-sheet-extract: incomplete request"));
    const QString &format = args[1];
    const QString &request = args[2];
    const QString &fileName = args[3];
    int sent = 0;
    auto flushNow = [&] {
        if (++sent % kFlushEvery == 0)
            file.flush();
    };
    if (format == QLatin1String("xls")) {
        FreexlBook book(fileName);
        if (request == QLatin1String("names")) {
            ExtractProtocol::writeNames(out, book.sheetNames());
        } else if (request == QLatin1String("rows") && args.size() > 4) {
            book.readRows(args[4].toInt(), [&](int row, const QStringList &cells) {
                QVariantList values;
                for (const QString &cell : cells)
                    values << cell;
                ExtractProtocol::writeRow(out, row, values);
                flushNow();
                return true;
            });
        } else {
            throw AppError(QStringLiteral("kx-sheet-extract: unknown request"));
        }
    } else if (format == QLatin1String("mdb")) {
        MdbDatabase database(fileName);
        if (request == QLatin1String("names")) {
            ExtractProtocol::writeNames(out, database.tableNames());
        } else if (request == QLatin1String("fields") && args.size() > 4) {
            ExtractProtocol::writeFields(out, database.fields(args[4].toInt()));
        } else if (request == QLatin1String("rows") && args.size() > 6) {
            database.readRecords(args[4].toInt(), args[5].toInt(), args[6].toInt(), [&](int record, const QVariantList &values) {
                ExtractProtocol::writeRow(out, record, values);
                flushNow();
                return true;
            });
        } else {
            throw AppError(QStringLiteral("kx-sheet-extract: unknown request"));
        }
    } else {
        throw AppError(QStringLiteral("kx-sheet-extract: unknown format"));
    }
    ExtractProtocol::writeDone(out);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QFile file;
    if (!file.open(stdout, QIODevice::WriteOnly))
        return 2;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    try {
        answer(out, file, args);
    } catch (const AppError &error) {
        ExtractProtocol::writeError(out, error.message());
        file.flush();
        return 1;
    }
    file.flush();
    return 0;
}
