#include "ImportServices.h"

#include "AppError.h"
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

// The workbook opened for its sheet list gives the fields and rows of the sheet picked next; a
// file written again in between (another size or stamp) is read afresh, never from the old one.
TEST(SharedReadersTest, AWorkbookChangedAfterItsSheetListIsReadAfresh)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("areas.xlsx"));
    writeSample(path);
    ImportServices services{ServiceContext()};
    ASSERT_EQ(services.GetNewXlsSheet(path, QString()).size(), 1);

    MemTable other;
    for (const char *name : {"Area", "Remark", "Extra"})
        other.addField(QString::fromLatin1(name), FieldType::String, 20);
    other.createDataSet();
    other.appendRecord({QStringLiteral("N1"), QStringLiteral("x"), QStringLiteral("y")});
    ASSERT_TRUE(QFile::remove(path));
    TableWriter::forFile(path)->write(other, path);

    MemTable data;
    services.GetNewXlsFldDef(path, data, 0);
    data.createDataSet();
    services.GetNewXlsData2(path, data, 0, 1, 500, false);
    ASSERT_EQ(data.fieldCount(), 3);
    EXPECT_EQ(data.fieldDef(0).name.toUpper(), QStringLiteral("AREA"));
    ASSERT_EQ(data.recordCount(), 1);
    EXPECT_EQ(data.asString(QStringLiteral("EXTRA")), QStringLiteral("y"));
}

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(content);
    return path;
}

} // namespace

// Every separator a user can choose reads the file as delimited text through the services, and
// only a blank one reads it as a workbook: a tab is a separator, not a blank.
TEST(SharedReadersTest, EverySeparatorReadsTextAndABlankOneReadsAWorkbook)
{
    struct Case
    {
        const char *name;
        QString separator;
        QString xChar;
        QByteArray content; // empty: a workbook
    };
    const Case cases[] = {
        {"Comma", ",", ",", "Code,Description\r\nA01,North\r\nA02,\"South, East\"\r\n"},
        {"Semicolon", ";", ";", "Code;Description\nA01;North\nA02;South, East\n"},
        {"Tab", "\t", "\t", "Code\tDescription\nA01\tNorth\nA02\tSouth, East\n"},
        {"Bar", "|", "|", "Code|Description\nA01|North\nA02|South, East\n"},
        {"Blank", "", "", ""},
        {"OnlySpaces", "  ", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QString path;
        if (c.content.isEmpty()) {
            path = QDir(dir.path()).filePath(QStringLiteral("areas.xlsx"));
            writeSample(path);
        } else {
            path = writeFile(dir, QStringLiteral("areas.txt"), c.content);
        }
        ImportServices services{ServiceContext()};
        EXPECT_EQ(services.GetNewXlsSheet(path, c.separator).size(), 1);
        EXPECT_EQ(services.xChar(), c.xChar);

        MemTable data;
        services.GetNewXlsFldDef(path, data, 0);
        data.createDataSet();
        services.GetNewXlsData2(path, data, 0, 1, 500, false);
        ASSERT_EQ(data.fieldCount(), 2);
        ASSERT_EQ(data.recordCount(), 2);
        data.last();
        EXPECT_EQ(data.asString(QStringLiteral("CODE")), QStringLiteral("A02"));
        EXPECT_EQ(data.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("South, East"));
    }
}

// A text file opened without a separator cannot be read as a workbook; the user is told what
// the file needs instead of being told that it is no workbook.
TEST(SharedReadersTest, ATextFileWithoutSeparatorAsksForOne)
{
    QTemporaryDir dir;
    for (const char *name : {"good.csv", "good.txt"}) {
        SCOPED_TRACE(name);
        const QString path = writeFile(dir, QString::fromLatin1(name), "Code,Description\nA01,North\n");
        ImportServices services{ServiceContext()};
        try {
            services.GetNewXlsSheet(path, QString());
            ADD_FAILURE() << "a text file without separator was read";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("delimiter"), Qt::CaseInsensitive)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String("not a workbook"))) << e.message().toStdString();
        }
    }
}

// The document window asks for the record count right after the fields are defined, before any
// row is read, and reads rows only when it is above 0: so the count belongs to the definition of
// the fields and to the last file defined.
TEST(SharedReadersTest, TheJsonRecordCountComesWithTheFieldsOfEachFile)
{
    QTemporaryDir dir;
    const QString three = writeFile(dir, QStringLiteral("agents.json"),
                                    R"({"Agents":[{"Code":"A1","DocDate":"2024-01-31"},{"Code":"A2","DocDate":""},)"
                                    R"({"Code":"A3","DocDate":"20240229"}],"Other":[]})");
    const QString one = writeFile(dir, QStringLiteral("one.json"), R"({"Areas":[{"Code":"N","Description":"North"}]})");
    const QString none = writeFile(dir, QStringLiteral("none.json"), R"({"Agents":[]})");
    const QString broken = writeFile(dir, QStringLiteral("broken.json"), R"({"Agents":[{"Code":)");
    ImportServices services{ServiceContext()};
    EXPECT_EQ(services.AJsonRec(), 0);

    EXPECT_EQ(services.GetJsonType(three), QStringLiteral("Agents"));
    MemTable data;
    services.GetJsonFldDef(three, data);
    EXPECT_EQ(services.AJsonRec(), 3) << "known before any row is read";
    ASSERT_EQ(data.fieldCount(), 2);
    EXPECT_EQ(data.fieldDef(1).name, QStringLiteral("DocDate"));
    data.createDataSet();
    services.GetJsonData(three, data, 2, 3, true);
    ASSERT_EQ(data.recordCount(), 2);
    data.first();
    EXPECT_EQ(data.asString(QStringLiteral("Code")), QStringLiteral("A2"));
    data.last();
    EXPECT_EQ(data.asString(QStringLiteral("DocDate")), QStringLiteral("29/02/2024"));

    struct Case
    {
        const char *name;
        QString path;
        int records;
        bool fails;
    };
    const Case cases[] = {{"OneRecord", one, 1, false}, {"NoRecords", none, 0, false}, {"Broken", broken, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable before;
        services.GetJsonFldDef(three, before);
        ASSERT_EQ(services.AJsonRec(), 3);
        MemTable next;
        if (c.fails)
            EXPECT_THROW(services.GetJsonFldDef(c.path, next), AppError);
        else
            services.GetJsonFldDef(c.path, next);
        EXPECT_EQ(services.AJsonRec(), c.records) << "never the count of the file before";
        if (c.records > 0) {
            next.createDataSet();
            services.GetJsonData(c.path, next, -1, 500, false);
            EXPECT_EQ(next.recordCount(), c.records);
        }
    }
}
