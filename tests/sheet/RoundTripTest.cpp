/*
 * Writes tables to .xls and .xlsx files and checks what comes back, through the project's own
 * readers, through xlrd or as raw bytes. sample() builds the large table, and expectedRow()
 * recomputes the text of its row r from the same formulas, so the two must change together. The
 * other tests build small tables of their own to reach a format limit or a very small file. The
 * files go into a QTemporaryDir, which removes them when the test ends.
 */
#include "SheetTestSupport.h"

#include "AppError.h"
#include "TableWriter.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Rows that follow a formula; sample() appends three sparse ones after them, at the indexes kRows
// to kRows + 2. It must stay above 97, since the xlrd test looks at the row for r = 97.
constexpr int kRows = 3000;

QString longText(int row)
{
    // Long enough that the shared-string table of an .xls needs continuation records,
    // with strings cut in two across them.
    return QStringLiteral("Ünïcode line %1 ").arg(row).repeated(row % 97 == 0 ? 400 : 1);
}

std::unique_ptr<MemTable> sample()
{
    auto table = std::make_unique<MemTable>(QStringLiteral("cdsData"));
    table->addField(QStringLiteral("CODE"), FieldType::WideString, 20);
    table->addField(QStringLiteral("NAME"), FieldType::WideMemo);
    table->addField(QStringLiteral("QTY"), FieldType::Integer);
    table->addField(QStringLiteral("PRICE"), FieldType::Float);
    table->addField(QStringLiteral("ACTIVE"), FieldType::Boolean);
    table->addField(QStringLiteral("DAY"), FieldType::Date);
    table->addField(QStringLiteral("STAMP"), FieldType::DateTime);
    table->addField(QStringLiteral("AT"), FieldType::Time);
    table->createDataSet();
    for (int r = 0; r < kRows; ++r) {
        table->appendRecord({QStringLiteral("C%1").arg(r), longText(r), r - 10, r * 0.25, r % 2 == 0,
                             QDate(2024, 1, 1).addDays(r), QDateTime(QDate(1999, 12, 31), QTime(18, 30)).addSecs(r),
                             QTime(8, 15).addSecs(r), });
    }
    table->appendRecord({QStringLiteral("EMPTY"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Blanks between and after filled cells keep every cell in its own column.
    table->appendRecord({QStringLiteral("GAP1"), QVariant(), 7, QVariant(), QVariant(), QVariant(), QVariant(), QTime(9, 0)});
    table->appendRecord({QStringLiteral("GAP2"), QVariant(), QVariant(), 0.5, QVariant(), QVariant(), QVariant(), QVariant()});
    return table;
}

// The text a reader gives for each value the writers were handed. freexl reports the Boolean
// cells of an .xls as the numbers 1 and 0.
QStringList expectedRow(int r, bool xls)
{
    return {QStringLiteral("C%1").arg(r),
            longText(r).trimmed(),
            QString::number(r - 10),
            QString::number(r * 0.25),
            xls ? QString::number(r % 2 == 0 ? 1 : 0) : r % 2 == 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
            QDate(2024, 1, 1).addDays(r).toString(QStringLiteral("dd/MM/yyyy")),
            QDateTime(QDate(1999, 12, 31), QTime(18, 30)).addSecs(r).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            QTime(8, 15).addSecs(r).toString(QStringLiteral("HH:mm:ss"))};
}

class RoundTrip : public ::testing::TestWithParam<const char *>
{
};

TEST_P(RoundTrip, WriterThenReaderGivesTheSameTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.") + QString::fromLatin1(GetParam()));
    auto table = sample();
    TableWriter::forFile(path)->write(*table, path, QStringLiteral("Export"));
    EXPECT_EQ(TableReader::open(path)->tableNames(), QStringList{QStringLiteral("Export")});
    auto back = loadTable(path);
    // loadTable() adds its column Checked after the eight from the file, so only the first eight
    // names are compared.
    EXPECT_EQ(back->fieldNames().mid(0, 8), table->fieldNames());
    ASSERT_EQ(back->recordCount(), kRows + 3);
    for (int r = 0; r < kRows; r += 1) {
        // "export.xlsx" does not end in ".xls", so the numeric form of the Booleans is expected of
        // the old format only.
        const QStringList expected = expectedRow(r, path.endsWith(QLatin1String(".xls")));
        for (int f = 0; f < 8; ++f) {
            if (back->cellText(r, f) != expected.at(f)) {
                ADD_FAILURE() << "row " << r << " field " << f << ": " << back->cellText(r, f).left(80).toStdString()
                              << " instead of " << expected.at(f).left(80).toStdString();
                return;
            }
        }
    }
    // Field 0 holds "EMPTY"; the other seven must come back Null, which isValid() tells apart from
    // an empty text.
    for (int f = 1; f < 8; ++f)
        EXPECT_FALSE(back->cell(kRows, f).isValid());
    const QStringList gaps[] = {{"GAP1", "", "7", "", "", "", "", "09:00:00"}, {"GAP2", "", "", "0.5", "", "", "", ""}};
    for (int g = 0; g < 2; ++g) {
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(back->cellText(kRows + 1 + g, f), gaps[g].at(f)) << "row " << g << " field " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, RoundTrip, ::testing::Values("xlsx", "xls"));

// Another reader of the format must agree: python3-xlrd reads our .xls.
TEST(XlsWriter, OpensInXlrd)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xls"));
    auto table = sample();
    // Texts too long for one record are cut across several continuation records.
    table->appendRecord({QStringLiteral("LONG"), QStringLiteral("\u65e5").repeated(20000), 0, 0, false, QVariant(), QVariant(), QVariant()});
    XlsWriter().write(*table, path);
    QProcess process;
    // Sheet row 0 is the header, so sheet row 98 is r = 97 and sheet row 3 is r = 2, whose QTY is
    // -8. The path goes in as an argument and needs no quoting inside the script.
    process.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
day = xlrd.xldate_as_tuple(sheet.cell_value(1, 5), book.datemode)
print(sheet.nrows, sheet.ncols, sheet.cell_value(0, 0), sheet.cell_value(98, 1)[:16], sheet.cell_value(3, 2),
      sheet.cell_type(1, 4), day[:3], sheet.cell_type(1, 5), len(sheet.cell_value(sheet.nrows - 1, 1)))
)"),
                            path});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Only a module that is not installed skips the test; a script that fails for another reason
    // prints no result and fails the comparison below.
    if (process.exitCode() != 0 && process.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "python3-xlrd is not installed";
    // 3005 rows: the header, kRows, the three sparse rows and LONG. The two blanks before -8.0 are
    // the last of the 16 characters cut from the long text and the separator print() puts in. 4
    // and 3 are xlrd's cell types for Boolean and date.
    EXPECT_EQ(out, QStringLiteral("%1 8 CODE Ünïcode line 97  -8.0 4 (2024, 1, 1) 3 20000").arg(kRows + 5));
}

TEST(Writers, LimitsOfTheFormats)
{
    QTemporaryDir dir;
    MemTable tall;
    tall.addField(QStringLiteral("N"), FieldType::Integer);
    tall.createDataSet();
    // With the header these make 65537 rows, one more than an .xls sheet can hold.
    for (int r = 0; r < 65536; ++r)
        tall.appendRecord({r});
    EXPECT_THROW(XlsWriter().write(tall, dir.filePath(QStringLiteral("tall.xls"))), AppError);

    MemTable wide;
    wide.addField(QStringLiteral("T"), FieldType::WideMemo);
    wide.createDataSet();
    // A cell holds at most 32767 characters in both formats, so 40000 must be refused rather than
    // cut.
    wide.appendRecord({QString(40000, QLatin1Char('x'))});
    for (const char *suffix : {"xls", "xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString path = dir.filePath(QStringLiteral("wide.") + QString::fromLatin1(suffix));
        EXPECT_THROW(TableWriter::forFile(path)->write(wide, path), AppError);
    }
    EXPECT_THROW(XlsxWriter().write(wide, QStringLiteral("/nonexistent/dir/x.xlsx")), AppError);
}

TEST(Writers, SmallTableMakesAValidCompoundFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.xls"));
    MemTable table;
    table.addField(QStringLiteral("A"), FieldType::WideString, 5);
    table.createDataSet();
    table.appendRecord({QStringLiteral("x")});
    XlsWriter().write(table, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    // A compound file consists of whole sectors, here of 512 bytes, so even one short cell has to
    // be padded to a full sector.
    EXPECT_EQ(bytes.size() % 512, 0);
    auto back = loadTable(path);
    ASSERT_EQ(back->recordCount(), 1);
    EXPECT_EQ(back->cellText(0, 0), QStringLiteral("x"));
}

} // namespace
