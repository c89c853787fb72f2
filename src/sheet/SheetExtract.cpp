// kx-sheet-extract: reads .xls workbooks (freexl) and Access databases (mdbtools) for the program,
// in a process of its own so that a file that crashes or hangs those libraries cannot take the
// program down. Answers one request on standard output in ExtractProtocol frames:
//   kx-sheet-extract xls names FILE                 sheet names
//   kx-sheet-extract xls rows FILE SHEET            rows of a sheet, cells as texts
//   kx-sheet-extract mdb names FILE                 user tables
//   kx-sheet-extract mdb fields FILE TABLE          columns of a table
//   kx-sheet-extract mdb rows FILE TABLE FIRST LAST records FIRST to LAST (from 1)
// With "--memory BYTES" before the request it limits its address space to BYTES and ends with
// ExtractProcess::kOutOfMemoryExit when it runs out: the libraries answer a failed allocation by
// aborting or by crashing, so the fatal signals that come with an address space near the limit
// are taken for that.
#include "AppError.h"
#include "ExtractProcess.h"
#include "FreexlBook.h"
#include "MdbDatabase.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr int kFlushEvery = 256;

// Set before the request, read by the signal handler.
rlim_t memoryLimit = RLIM_INFINITY;
unsigned long long pageSize = 4096;

// The address space in use, from /proc/self/statm, with calls a signal handler may make.
bool nearMemoryLimit()
{
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return false;
    char text[64];
    const ssize_t length = read(fd, text, sizeof text);
    close(fd);
    unsigned long long pages = 0;
    for (ssize_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<unsigned long long>(text[i] - '0');
    // A failed allocation can ask for much more than is left: within an eighth of the limit counts.
    return pages * pageSize + memoryLimit / 8 >= memoryLimit;
}

extern "C" void onFatalSignal(int number)
{
    if (nearMemoryLimit())
        _exit(ExtractProcess::kOutOfMemoryExit);
    signal(number, SIG_DFL);
    raise(number);
}

void limitMemory(rlim_t bytes)
{
    const struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return;
    memoryLimit = bytes;
    pageSize = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    // A stack of its own, so that the handler also runs when the stack could not grow.
    static char handlerStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    for (const int number : {SIGABRT, SIGSEGV, SIGBUS})
        sigaction(number, &action, nullptr);
}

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
    if (args.size() > 2 && args[1] == QLatin1String("--memory")) {
        const qint64 bytes = args[2].toLongLong();
        if (bytes > 0)
            limitMemory(rlim_t(bytes));
        args.remove(1, 2);
    }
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
    } catch (const std::bad_alloc &) {
        // Without the frames still buffered: one of them may be cut short.
        std::_Exit(ExtractProcess::kOutOfMemoryExit);
    }
    file.flush();
    return 0;
}
