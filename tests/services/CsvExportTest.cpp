/*
 * Runs ExpCSV() against the shared test company and checks the file it writes, the statement it
 * logs and the input it refuses. The fixture supplies a ServiceContext whose callbacks lead to its
 * own options, log, result table and recording database connection, with a fixed clock. Tests
 * change the options or the SQL, call the export, then inspect those objects and the export
 * folder. ExpandDateTo(), which fills in the date placeholder, is also tested by itself.
 */
#include "CsvExport.h"

#include "ServicesCompany.h"
#include "ServicesOptions.h"

#include "AppError.h"
#include "MemTable.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

class CsvExportTest : public testing::Test
{
protected:
    // Runs once for the suite. The three rows cover a plain text, one with the separator and
    // quotes, and one with a line break and a NULL flag. The awkward texts are bound as
    // parameters, so they need no SQL escaping.
    static void SetUpTestSuite()
    {
        ServicesCompany &company = ServicesCompany::shared();
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('EXP1', 'Plain', 'T')"));
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('EXP2', ?, 'T')"),
                    {QStringLiteral("Pipe | and \"quote\"")});
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('EXP3', ?, NULL)"),
                    {QStringLiteral("Two\r\nlines")});
    }

    void SetUp() override
    {
        options.set(QStringLiteral("ExportFolder"), exportFolder);
        // Stored as seconds since the epoch, from 23:30 local time. So late in the day, a
        // conversion in the wrong time zone can land on another date.
        options.set(QStringLiteral("LastDateExp"), QString::number(QDateTime(QDate(2024, 3, 5), QTime(23, 30)).toSecsSinceEpoch()));
        // The callbacks capture this fixture, so the context must not be used after the test ends.
        context.optionPath = [this] { return options.path(); };
        context.addLog = [this](const QString &text, int) { log << text; };
        context.bizApp = [this]() -> KxServer & { return kestrix; };
        context.resultTable = [this] { return &cdsData; };
        // The fixed time makes file names predictable: the stamp is 20240306140509.
        context.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(14, 5, 9)); };
    }

    // Declaration order matters: exportFolder is initialised from options, so options must come
    // first.
    ServicesOptions options;
    QString exportFolder = options.folder(QStringLiteral("Export"));
    // Records the statements sent, which lets tests show that refused input never reached the
    // database.
    CountingKestrix kestrix{ServicesCompany::shared().location};
    MemTable cdsData;
    ServiceContext context;
    QStringList log;
};

TEST_F(CsvExportTest, WritesHeaderAndRowsQuotingOnlyWhatWouldSplitARow)
{
    const QString path = ExpCSV(context, QStringLiteral("SELECT CODE, DESCRIPTION, CAST('2024-03-05' AS DATE) AS DOCDATE, TRIM(ISACTIVE) AS ISACTIVE FROM AGENT WHERE CODE LIKE 'EXP%' ORDER BY CODE"),
                                QStringLiteral("Sales"));
    EXPECT_EQ(path, QDir(exportFolder).filePath("Sales.20240306140509.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The byte order mark is a literal of its own because the C of CODE is a hex digit and would
    // otherwise be read as part of the last escape. In EXP2 the field is wrapped in quotes and its
    // inner quotes are doubled, in EXP3 the line break stays inside the quotes, and the NULL
    // becomes an empty last field.
    EXPECT_EQ(file.readAll().toStdString(), std::string("\xEF\xBB\xBF"
                                         "CODE|DESCRIPTION|DOCDATE|ISACTIVE\r\n"
                                         "EXP1|Plain|2024-03-05|T\r\n"
                                         "EXP2|\"Pipe | and \"\"quote\"\"\"|2024-03-05|T\r\n"
                                         "EXP3|\"Two\r\nlines\"|2024-03-05|\r\n"));
    EXPECT_EQ(cdsData.recordCount(), 3);
}

TEST_F(CsvExportTest, DateToIsTheDayAfterTheLastExportWithEnglishMonthNames)
{
    const QLocale saved;
    // German abbreviates March differently, so a month name taken from the default locale would
    // fail the comparison. The previous default is restored before the checks.
    QLocale::setDefault(QLocale(QLocale::German));
    const QString expanded = ExpandDateTo(QStringLiteral("SELECT 1 FROM X WHERE D < :DateTo AND E < :DateTo AND F < :dateto"),
                                          QString::number(QDateTime(QDate(2024, 3, 5), QTime(9, 0)).toSecsSinceEpoch()));
    QLocale::setDefault(saved);
    // 5 March plus one day gives 06 Mar 2024. Both :DateTo marks are replaced, while :dateto stays
    // because the match is case-sensitive.
    EXPECT_EQ(expanded, "SELECT 1 FROM X WHERE D < '06 Mar 2024' AND E < '06 Mar 2024' AND F < :dateto");
    // The date is checked even though this statement has no placeholder to fill.
    EXPECT_THROW(ExpandDateTo(QStringLiteral("SELECT 1"), QString()), AppError);
    EXPECT_THROW(ExpandDateTo(QStringLiteral("SELECT 1"), QStringLiteral("yesterday")), AppError);
}

TEST_F(CsvExportTest, TheLoggedStatementCarriesTheDate)
{
    ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='EXP1' AND CAST(:DateTo AS DATE) > CAST('01 Jan 2020' AS DATE)"),
           QStringLiteral("Agents"));
    ASSERT_FALSE(log.isEmpty());
    // The log gets the statement after the date was filled in, as its first entry.
    EXPECT_EQ(log.first(), "SELECT CODE FROM AGENT WHERE CODE='EXP1' AND CAST('06 Mar 2024' AS DATE) > CAST('01 Jan 2020' AS DATE)");
    EXPECT_TRUE(QFile::exists(QDir(exportFolder).filePath("Agents.20240306140509.csv")));
}

TEST_F(CsvExportTest, NoRowsWritesNoFile)
{
    // An empty result is not an error: the returned path is empty, a message is logged and the
    // folder stays untouched.
    EXPECT_EQ(ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='NONE'"), QStringLiteral("Empty")), QString());
    EXPECT_TRUE(log.contains("No data to Export..."));
    EXPECT_TRUE(QDir(exportFolder).isEmpty());
}

TEST_F(CsvExportTest, BlankSqlDoesNothing)
{
    EXPECT_EQ(ExpCSV(context, QStringLiteral("  "), QStringLiteral("Sales")), QString());
    EXPECT_TRUE(log.isEmpty());
    // Blank SQL returns before anything is logged or sent.
    EXPECT_TRUE(kestrix.statements.isEmpty());
}

TEST_F(CsvExportTest, RefusesAnythingButOneSelectAndAnyFileNameWithAPath)
{
    struct Case
    {
        const char *name;
        QString sql;
        QString stem;
    };
    const Case cases[] = {{"Update", "UPDATE AGENT SET DESCRIPTION='x'", "Sales"},
                          {"TwoStatements", "SELECT CODE FROM AGENT; DELETE FROM AGENT", "Sales"},
                          {"ParentFolder", "SELECT CODE FROM AGENT", "../Sales"},
                          {"SubFolder", "SELECT CODE FROM AGENT", "sub/Sales"},
                          {"BackSlash", "SELECT CODE FROM AGENT", "sub\\Sales"},
                          {"Empty", "SELECT CODE FROM AGENT", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ExpCSV(context, c.sql, c.stem), AppError);
    }
    // The refusals come before any database or file access, so both stay empty after all six
    // cases.
    EXPECT_TRUE(kestrix.statements.isEmpty());
    EXPECT_TRUE(QDir(exportFolder).isEmpty());
    // A semicolon inside a quoted text does not split the statement, and a single one at the end
    // is accepted.
    EXPECT_NO_THROW(ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='a;b';"), QStringLiteral("Semicolon")));
}

TEST_F(CsvExportTest, AMissingExportFolderOrLastDateIsAnError)
{
    options.set(QStringLiteral("LastDateExp"), QString());
    EXPECT_THROW(ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT"), QStringLiteral("Sales")), AppError);
    // Zero is a valid time, so from here on the folder alone can cause the error: first an empty
    // setting, then a folder that does not exist and is not created.
    options.set(QStringLiteral("LastDateExp"), QStringLiteral("0"));
    options.set(QStringLiteral("ExportFolder"), QString());
    EXPECT_THROW(ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT"), QStringLiteral("Sales")), AppError);
    options.set(QStringLiteral("ExportFolder"), exportFolder + QStringLiteral("/Missing"));
    EXPECT_THROW(ExpCSV(context, QStringLiteral("SELECT CODE FROM AGENT"), QStringLiteral("Sales")), AppError);
}

} // namespace
