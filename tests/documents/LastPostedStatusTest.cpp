/*
 * Saves a pair of in-memory tables with LastPostedStatus into a temporary folder, loads them back
 * and compares them cell by cell. A fixture fills both tables before each test, one with source
 * rows and their control columns, the other with the document list. Between a save and a load the
 * tests change the tables or the files on disk, which pins down what gets replaced, what stays
 * untouched and when an AppError is raised. The business type code starts each file name, so one
 * folder holds the status of several kinds side by side.
 */
#include "AppError.h"
#include "DocumentList.h"
#include "LastPostedStatus.h"
#include "MemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The loaded rows of a posted file: source columns, then the nine control columns.
void fillPostedRows(MemTable &data)
{
    data.addField(QStringLiteral("DOCNO"), FieldType::WideString, 30);
    data.addField(QStringLiteral("CODE"), FieldType::WideString, 20);
    data.addField(QStringLiteral("NOTE"), FieldType::WideMemo);
    data.addField(QStringLiteral("Checked"), FieldType::String, 1);
    data.addField(QStringLiteral("Status"), FieldType::Memo);
    data.addField(QStringLiteral("Action"), FieldType::String, 2);
    data.addField(QStringLiteral("_ItemCode"), FieldType::WideString, 30);
    data.addField(QStringLiteral("_UOM"), FieldType::WideString, 10);
    data.addField(QStringLiteral("_CoCode"), FieldType::WideString, 10);
    data.addField(QStringLiteral("_FromDocKey"), FieldType::Integer);
    data.addField(QStringLiteral("_FromDtlKey"), FieldType::Integer);
    data.addField(QStringLiteral("_OSQty"), FieldType::BCD, 4);
    data.createDataSet();
    // The note holds an umlaut, markup characters and a line break, so this row comes back
    // unchanged only if the XML is encoded and escaped correctly in both directions.
    data.appendRecord({QStringLiteral("IV-1"), QStringLiteral("300-C01"), QStringLiteral("Zeile mit Ümlaut & <Zeichen>\nzweite Zeile"), QStringLiteral("T"),
                       QStringLiteral("Ok"), QString(), QStringLiteral("ANT"), QStringLiteral("UNIT"), QStringLiteral("300-C01"), 17, 42, 2.5});
    // An invalid QVariant stands for null; here nulls fall in memo, integer and decimal columns.
    data.appendRecord({QStringLiteral("IV-1"), QStringLiteral("300-C01"), QVariant(), QStringLiteral("T"), QStringLiteral("Ok"), QVariant(),
                       QStringLiteral("BOLT"), QStringLiteral("BOX"), QStringLiteral("300-C01"), QVariant(), QVariant(), QVariant()});
    // The keys 0 and -1 must stay distinct from the nulls of the row above, and 1234.5678 uses all
    // four decimals of _OSQty.
    data.appendRecord({QStringLiteral("IV-2"), QStringLiteral("300-C02"), QString(), QStringLiteral("F"),
                       QStringLiteral("Customer Code Not Found - 300-C02\nItem Code Not Found - X"), QVariant(), QVariant(), QVariant(),
                       QStringLiteral("300-C02"), 0, -1, 1234.5678});
}

void fillPostedDocuments(MemTable &docNo)
{
    // The fields have to exist before rows are added, because appendRecord takes its values by
    // position.
    DocumentList::define(docNo);
    docNo.appendRecord({QStringLiteral("T"), 1, QStringLiteral("IM"), QStringLiteral("Ok"), QStringLiteral("IV-1"), QStringLiteral("300-C01"), 501, QVariant()});
    docNo.appendRecord({QStringLiteral("F"), 2, QStringLiteral("RR"), QStringLiteral("Fail"), QStringLiteral("IV-2"), QStringLiteral("300-C02"), QVariant(), QStringLiteral("CASH")});
}

// Compares the layout first, then each cell. A failed ASSERT leaves this helper but not the
// calling test; it keeps the loops from indexing fields or rows that one of the tables lacks.
void expectSameTable(const MemTable &actual, const MemTable &expected)
{
    ASSERT_EQ(actual.fieldCount(), expected.fieldCount());
    for (int f = 0; f < expected.fieldCount(); ++f) {
        SCOPED_TRACE(expected.fieldDef(f).name.toStdString());
        EXPECT_EQ(actual.fieldDef(f).name, expected.fieldDef(f).name);
        EXPECT_EQ(actual.fieldDef(f).type, expected.fieldDef(f).type);
        EXPECT_EQ(actual.fieldDef(f).size, expected.fieldDef(f).size);
    }
    ASSERT_EQ(actual.physicalCount(), expected.physicalCount());
    for (int r = 0; r < expected.physicalCount(); ++r) {
        for (int f = 0; f < expected.fieldCount(); ++f) {
            SCOPED_TRACE("row " + std::to_string(r) + " field " + expected.fieldDef(f).name.toStdString());
            // QString compares null and empty text as equal, so a null that came back as empty
            // text shows up only through the null flag.
            EXPECT_EQ(actual.physicalIsNull(r, f), expected.physicalIsNull(r, f));
            EXPECT_EQ(actual.physicalText(r, f), expected.physicalText(r, f));
        }
    }
}

// Truncation matters when the new content is shorter than the old, as no tail of the earlier file
// may remain. The QFile closes on leaving the function, so the bytes are written before the next
// load.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing file fails the content checks
// of the caller.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LastPostedStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        fillPostedRows(data);
        fillPostedDocuments(docNo);
    }

    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder,
    // which is deleted along with this member.
    QTemporaryDir dir;
    MemTable data{QStringLiteral("cdsData")};
    MemTable docNo{QStringLiteral("cdsDocNo")};
};

} // namespace

TEST_F(LastPostedStatusTest, SavedStatusLoadsBackWithEveryColumnAndRow)
{
    LastPostedStatus::save(dir.path(), QStringLiteral("SL_IV"), data, docNo);

    const QByteArray rows = readFile(file(QStringLiteral("SL_IV-ST-cdsData.xml")));
    EXPECT_TRUE(rows.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(rows.contains("<FDBS"));
    // The line break inside the note is followed by a letter, so it cannot satisfy this check;
    // only indentation can.
    EXPECT_TRUE(rows.contains("\n  ")) << "written indented";
    EXPECT_TRUE(readFile(file(QStringLiteral("SL_IV-ST-cdsDocNo.xml"))).contains("<FDBS"));

    // Another window of the kind, its tables as a fresh load left them.
    MemTable loadedRows(QStringLiteral("cdsData"));
    // A different layout is set up on purpose: load has to replace the fields as well as the rows.
    // The documents table below starts with no fields at all.
    loadedRows.addField(QStringLiteral("OTHER"), FieldType::String, 5);
    loadedRows.createDataSet();
    MemTable documents(QStringLiteral("cdsDocNo"));
    LastPostedStatus::load(dir.path(), QStringLiteral("SL_IV"), loadedRows, documents);

    expectSameTable(loadedRows, data);
    expectSameTable(documents, docNo);
    EXPECT_EQ(loadedRows.name(), QStringLiteral("cdsData"));
    EXPECT_TRUE(loadedRows.active());
    EXPECT_TRUE(documents.active());
}

TEST_F(LastPostedStatusTest, EachPostReplacesTheStatusOfItsKindOnly)
{
    LastPostedStatus::save(dir.path(), QStringLiteral("SL_IV"), data, docNo);
    LastPostedStatus::save(dir.path(), QStringLiteral("AR_IV"), data, docNo);

    // Both tables now differ from what was saved: the rows drop from three to two, and the second
    // document turns from Fail to Ok.
    data.first();
    data.remove();
    docNo.last();
    docNo.edit();
    docNo.setAsString(QStringLiteral("Status"), QStringLiteral("Ok"));
    docNo.post();
    LastPostedStatus::save(dir.path(), QStringLiteral("SL_IV"), data, docNo);

    MemTable rows(QStringLiteral("cdsData"));
    MemTable documents(QStringLiteral("cdsDocNo"));
    LastPostedStatus::load(dir.path(), QStringLiteral("SL_IV"), rows, documents);
    expectSameTable(rows, data);
    expectSameTable(documents, docNo);

    MemTable otherRows(QStringLiteral("cdsData"));
    MemTable otherDocuments(QStringLiteral("cdsDocNo"));
    LastPostedStatus::load(dir.path(), QStringLiteral("AR_IV"), otherRows, otherDocuments);
    // The AR_IV files still hold the first state: three rows, and Fail in field 3 (Status) of the
    // second document.
    EXPECT_EQ(otherRows.physicalCount(), 3);
    EXPECT_EQ(otherDocuments.physicalText(1, 3), QStringLiteral("Fail"));
}

TEST_F(LastPostedStatusTest, AMissingFileLeavesItsTableAlone)
{
    LastPostedStatus::save(dir.path(), QStringLiteral("GL_JE"), data, docNo);
    // Only one file of the pair is gone, so the rows must still load while the documents stay as
    // they are.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("GL_JE-ST-cdsDocNo.xml"))));

    MemTable rows(QStringLiteral("cdsData"));
    MemTable documents(QStringLiteral("cdsDocNo"));
    // One of the two documents is removed so that an untouched table, with one row, can be told
    // from the saved one, with two.
    fillPostedDocuments(documents);
    documents.first();
    documents.remove();
    LastPostedStatus::load(dir.path(), QStringLiteral("GL_JE"), rows, documents);
    expectSameTable(rows, data);
    EXPECT_EQ(documents.physicalCount(), 1);

    MemTable untouchedRows(QStringLiteral("cdsData"));
    fillPostedRows(untouchedRows);
    MemTable untouchedDocuments(QStringLiteral("cdsDocNo"));
    // Nothing was saved for ST_XF, so both files are missing; load must return without an error
    // and leave even a table without fields as it is.
    LastPostedStatus::load(dir.path(), QStringLiteral("ST_XF"), untouchedRows, untouchedDocuments);
    EXPECT_EQ(untouchedRows.physicalCount(), 3);
    EXPECT_EQ(untouchedDocuments.fieldCount(), 0);
}

TEST_F(LastPostedStatusTest, ADamagedFileIsRefusedAndBothTablesStayAsTheyWere)
{
    LastPostedStatus::save(dir.path(), QStringLiteral("SL_IV"), data, docNo);
    const QByteArray good = readFile(file(QStringLiteral("SL_IV-ST-cdsDocNo.xml")));
    struct Case
    {
        const char *name;
        const char *file;
        QByteArray bytes;
    };
    // The first five cases damage the documents file and the last one the rows file. In each the
    // other file is good, so load may not replace either table until both files have been read
    // successfully.
    const Case cases[] = {
        {"cut short", "SL_IV-ST-cdsDocNo.xml", good.left(good.size() / 2)},
        {"empty", "SL_IV-ST-cdsDocNo.xml", QByteArray()},
        {"not XML", "SL_IV-ST-cdsDocNo.xml", QByteArray("Seq,DocNo\n1,IV-1\n")},
        {"another XML document", "SL_IV-ST-cdsDocNo.xml", QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"/>")},
        {"no table", "SL_IV-ST-cdsDocNo.xml", QByteArray("<FDBS Version=\"16\"><Manager/></FDBS>")},
        {"damaged rows file", "SL_IV-ST-cdsData.xml", QByteArray("<FDBS Version=\"16\"><Manager><TableList><Table Name=\"x\">")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Saving again restores both files, so each case meets exactly one damaged file.
        LastPostedStatus::save(dir.path(), QStringLiteral("SL_IV"), data, docNo);
        writeFile(file(QString::fromLatin1(c.file)), c.bytes);

        MemTable rows(QStringLiteral("cdsData"));
        rows.addField(QStringLiteral("KEEP"), FieldType::String, 4);
        rows.createDataSet();
        rows.appendRecord({QStringLiteral("me")});
        MemTable documents(QStringLiteral("cdsDocNo"));
        fillPostedDocuments(documents);
        documents.first();
        documents.remove();

        EXPECT_THROW(LastPostedStatus::load(dir.path(), QStringLiteral("SL_IV"), rows, documents), AppError);
        // This has to be fatal, because the next two checks index field 0.
        ASSERT_EQ(rows.fieldCount(), 1);
        EXPECT_EQ(rows.fieldDef(0).name, QStringLiteral("KEEP"));
        EXPECT_EQ(rows.physicalText(0, 0), QStringLiteral("me"));
        EXPECT_EQ(documents.physicalCount(), 1);
    }
}

TEST_F(LastPostedStatusTest, ABizTypeThatWouldLeaveTheTemplatesFolderNamesNoFile)
{
    // The folder sits one level below the temporary one, so a file written through "../SL_IV"
    // would land where the test can find it.
    const QString templates = file(QStringLiteral("templates"));
    ASSERT_TRUE(QDir().mkpath(templates));
    // Separators of either slash are refused, and so is an empty code, on saving as well as on
    // loading.
    for (const QString &bizType : {QStringLiteral("../SL_IV"), QStringLiteral("SUB/SL_IV"), QStringLiteral("..\\SL_IV"), QString()}) {
        SCOPED_TRACE(bizType.toStdString());
        EXPECT_THROW(LastPostedStatus::save(templates, bizType, data, docNo), AppError);
        MemTable rows;
        MemTable documents;
        EXPECT_THROW(LastPostedStatus::load(templates, bizType, rows, documents), AppError);
    }
    // The filter takes files only, so the templates folder itself does not count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(templates).entryList(QDir::Files).size(), 0);
}

TEST_F(LastPostedStatusTest, AFolderThatCannotBeWrittenRaisesTheError)
{
    // The folder is not created beforehand, and save must raise the error instead of creating it
    // or silently writing nothing.
    const QString missing = file(QStringLiteral("no/such/folder"));
    EXPECT_THROW(LastPostedStatus::save(missing, QStringLiteral("SL_IV"), data, docNo), AppError);
}
