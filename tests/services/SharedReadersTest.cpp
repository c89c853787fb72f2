#include "ImportServices.h"
#include "MemTable.h"
#include "TableWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeSample(const QString &path)
{
    MemTable rows;
    rows.addField(QStringLiteral("Code"), FieldType::String, 10);
    rows.addField(QStringLiteral("Description"), FieldType::String, 40);
    rows.createDataSet();
    rows.appendRecord({QStringLiteral("A01"), QStringLiteral("North")});
    rows.appendRecord({QStringLiteral("A02"), QStringLiteral("South, East")});
    if (path.endsWith(QLatin1String(".csv"))) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Code,Description\nA01,North\nA02,\"South, East\"\n");
        return;
    }
    TableWriter::forFile(path)->write(rows, path);
}

} // namespace

// The file is read once: the rows come from the reader that defined the fields, so a load still
// works when the file is gone in between (and no second pass over a large workbook is made).
TEST(SharedReadersTest, TheLoadUsesTheReaderThatDefinedTheFields)
{
    for (const char *name : {"areas.xlsx", "areas.csv"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
        writeSample(path);
        ImportServices services{ServiceContext()};
        const QString separator = path.endsWith(QLatin1String(".csv")) ? QStringLiteral(",") : QString();
        EXPECT_EQ(services.GetNewXlsSheet(path, separator).size(), 1);
        EXPECT_EQ(services.xChar(), separator);

        MemTable data;
        services.GetNewXlsFldDef(path, data, 0);
        data.createDataSet();
        ASSERT_TRUE(QFile::remove(path));
        services.GetNewXlsData2(path, data, 0, 1, 500, false);
        ASSERT_EQ(data.recordCount(), 2);
        data.last();
        EXPECT_EQ(data.asString(QStringLiteral("CODE")), QStringLiteral("A02"));
        EXPECT_EQ(data.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("South, East"));

        // The reader is let go after the load: a second load needs the file again.
        MemTable again;
        again.copyStructureFrom(data);
        again.createDataSet();
        EXPECT_ANY_THROW(services.GetNewXlsData2(path, again, 0, 1, 500, false));
    }
}
