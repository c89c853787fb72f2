#pragma once

#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <unistd.h>

// Runs a reader over fuzzed input the way the import windows do. AppError is the expected answer
// to a malformed file; anything else (a crash, a sanitizer report, a hang) is a finding.
inline void loadAll(TableReader &reader)
{
    const QStringList names = reader.tableNames();
    for (int i = 0; i < names.size() && i < 8; ++i) {
        try {
            MemTable table;
            reader.defineFields(table, i);
            if (table.fieldCount() == 0)
                continue;
            table.createDataSet();
            reader.readRows(table, i, {1, 0, false});
            for (int r = 0; r < table.recordCount() && r < 64; ++r) {
                for (int f = 0; f < table.fieldCount(); ++f)
                    (void)table.cellText(r, f);
            }
        } catch (const AppError &) {
            return; // a window stops at the first error too
        }
    }
}

// Readers over libraries that only open files get the input through a file of this process.
inline QString inputFile(const uint8_t *data, size_t size, const char *suffix)
{
    const QString path = QStringLiteral("/tmp/kx-fuzz-%1.%2").arg(getpid()).arg(QString::fromLatin1(suffix));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}
