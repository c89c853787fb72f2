// Times 1,000 ReadOption calls on an option file whose log holds 1,000 lines, against one parse of
// the same file measured in the same run: read the old way (the file loaded and parsed for every
// call), through the store while the file was just written (compared byte for byte) and through
// the store once the file has settled (its stamp compared only).
#include "DataPacket.h"
#include "MemTable.h"
#include "OptionStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

constexpr int Reads = 1000;
constexpr int LogLines = 1000;

// The store's read before it kept anything: the whole file loaded and parsed, the key looked up.
QString parsedRead(const QString &path, const QString &key)
{
    MemTable table;
    DataPacket::loadFromFile(table, path);
    const QString wanted = key.toUpper();
    for (table.first(); !table.eof(); table.next()) {
        if (table.asString(QStringLiteral("DESCRIPTION")).toUpper() == wanted)
            return QString::fromUtf8(table.value(QStringLiteral("CONTENT")).toByteArray());
    }
    return QString();
}

QString makeOptionFile(const QString &path)
{
    MemTable table;
    DefineOptionTable(table);
    for (int i = 1; i <= 40; ++i)
        table.appendRecord({i, QStringLiteral("Memo"), QStringLiteral("Setting%1").arg(i), QByteArray::number(i * 7)});
    QStringList log;
    for (int i = 0; i < LogLines; ++i)
        log << QStringLiteral("2026-12-17 10:%1:%2  AGENT_%3.xml  posted 1 row(s) to Maintain Agent in 0.412 s  no errors")
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i, 5, 10, QLatin1Char('0'));
    table.appendRecord({41, QStringLiteral("Memo"), QStringLiteral("PostLog"), log.join(QLatin1Char('\n')).toUtf8()});
    SaveOptionFile(table, path);
    return log.last();
}

template<typename Read>
qint64 timeReads(Read read, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (read(i).isEmpty())
            std::printf("empty value!\n");
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ProjOptions"));
    makeOptionFile(path);
    const QString keys[] = {QStringLiteral("Setting7"), QStringLiteral("PostLog"), QStringLiteral("setting40")};
    auto key = [&](int i) { return keys[i % 3]; };

    // The floor: one parse of the file, the best of a few.
    qint64 parse = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 20; ++i)
        parse = std::min(parse, timeReads([&](int) { return parsedRead(path, QStringLiteral("PostLog")); }, 1));

    const qint64 before = timeReads([&](int i) { return parsedRead(path, key(i)); }, Reads);
    const qint64 fresh = timeReads([&](int i) { return ReadOption(path, key(i)); }, Reads);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const qint64 settled = timeReads([&](int i) { return ReadOption(path, key(i)); }, Reads);

    std::printf("option file of %d log lines, %d reads\n", LogLines, Reads);
    std::printf("%-44s %10.3f ms\n", "one parse of the file (floor)", double(parse) / 1e6);
    auto row = [&](const char *what, qint64 ns) {
        std::printf("%-44s %10.1f ms  %8.2f x one parse\n", what, double(ns) / 1e6, double(ns) / double(parse));
    };
    row("before: parsed at every read", before);
    row("after: file just written (byte compare)", fresh);
    row("after: file settled (stamp compare)", settled);
    std::printf("speed-up before/after (settled): %.0f x\n", double(before) / double(settled));
    return 0;
}
