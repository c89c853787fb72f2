/*
 * Checks how the settings in an Install.ini become the limits of the reader process, with one row
 * for each state of the file.
 */
#include "ReaderLimits.h"

#include "ExtractProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    QByteArray ini;
    qint64 memoryBytes;
    int totalMs;
};

} // namespace

TEST(ReaderLimits, InstallationValuesLimitTheReaderHelper)
{
    const ExtractProcess::Limits defaults;
    // Megabytes become bytes and seconds milliseconds: 64 gives 67108864 and 90 gives 90000. Zero
    // memory is kept as a value, while text or a negative time falls back to the default.
    const Case cases[] = {
        {"no file", QByteArray(), defaults.memoryBytes, defaults.totalMs},
        {"both set", "[Installation]\nReaderMemoryMB=64\nReaderTimeLimit=90\n", qint64(64) << 20, 90000},
        {"no memory limit", "[Installation]\nReaderMemoryMB=0\n", 0, defaults.totalMs},
        {"not numbers", "[Installation]\nReaderMemoryMB=lots\nReaderTimeLimit=-5\n", defaults.memoryBytes, defaults.totalMs},
        {"damaged file", "this is no setting\n", defaults.memoryBytes, defaults.totalMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Install.ini"));
        if (!c.ini.isNull()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.ini);
        }
        // Memory and total time start at 1, so a row expecting the defaults passes only if apply()
        // puts them back.
        ExtractProcess::setLimits({defaults.silenceMs, 1, 1});
        ReaderLimits::apply(file);
        EXPECT_EQ(ExtractProcess::limits().memoryBytes, c.memoryBytes);
        EXPECT_EQ(ExtractProcess::limits().totalMs, c.totalMs);
        EXPECT_EQ(ExtractProcess::limits().silenceMs, defaults.silenceMs);
    }
}
