/*
 * Pins down the rules an import follows around its tables and files: mapping source columns by
 * drag and drop, keeping that mapping in a template file, choosing pending files, rewriting and
 * exporting cells, walking filtered rows and wording the closing message. The mapping tests share
 * a small list builder and a one-cell reader; the template tests save or load through a memo and
 * compare the outcome with what a plain save or load gives. Tables and temporary folders are local
 * to each test, so the tests can run in any order. Cell rows count from 0 while record numbers
 * count from 1, and the tests move between the two.
 */
#include "CompanyLookup.h"
#include "DataPacket.h"
#include "GridTools.h"
#include "LoadedRowsModel.h"
#include "MappingDrop.h"
#include "MappingTemplate.h"
#include "MemTable.h"
#include "PendingFileMatch.h"
#include "PostOutcome.h"
#include "SourceColumnNames.h"
#include "TableReader.h"
#include "ViewRows.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Builds the mapping list the way the drop and template tests need it: one row per target, in the
// given order. MappedField and DefaultValue are not set here, so a row stays unmapped until a drop
// or an edit fills it. An empty list of targets gives a table with fields but no rows.
void defineMappingList(MemTable &list, const QStringList &targets)
{
    list.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    list.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    list.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    list.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    list.createDataSet();
    for (const QString &target : targets) {
        list.append();
        list.setAsString(QStringLiteral("TargetField"), target);
        list.post();
    }
}

// Takes a row counted from 0. A null cell and an empty one both compare equal to QString() here,
// so this can't tell the two apart.
QString mappedAt(MemTable &list, int row)
{
    return list.cellText(row, list.fieldIndex(QStringLiteral("MappedField")));
}

} // namespace

// The first argument is the grid under the drop, the second the grid the drag began in.
TEST(MappingDropTest, OnlyTheOtherListIsAccepted)
{
    using G = MappingDrop::Grid;
    EXPECT_TRUE(MappingDrop::accepts(G::Target, G::Source));
    EXPECT_TRUE(MappingDrop::accepts(G::Source, G::Target));
    // A drag that ends on the list it began in is refused too, so Target on Target counts as no
    // drop.
    for (G origin : {G::None, G::Target, G::Data})
        EXPECT_FALSE(MappingDrop::accepts(G::Target, origin));
    for (G origin : {G::None, G::Source, G::Data})
        EXPECT_FALSE(MappingDrop::accepts(G::Source, origin));
    EXPECT_FALSE(MappingDrop::accepts(G::Data, G::Source));
}

// The row handed to the drop counts from 0, and a drop on a row also makes it the current one: row
// 1 becomes record number 2.
TEST(MappingDropTest, DropOnARowMapsThatRowAndOffTheCellsMapsTheCurrentRow)
{
    MemTable list;
    defineMappingList(list, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ISACTIVE")});
    MappingDrop::dropOnTarget(list, QStringLiteral("AGENTNAME"), 1);
    EXPECT_EQ(mappedAt(list, 1), QStringLiteral("AGENTNAME"));
    EXPECT_EQ(list.recNo(), 2);
    // -1 stands for a drop outside the cells. It lands on record 2 only because the drop before
    // left that row current, so the order of these two drops matters.
    MappingDrop::dropOnTarget(list, QStringLiteral("FLAG"), -1); // current row stays the target
    EXPECT_EQ(mappedAt(list, 1), QStringLiteral("FLAG"));
    MappingDrop::dropOnTarget(list, QString(), 0); // nothing taken: the row is unmapped
    EXPECT_EQ(mappedAt(list, 0), QString());
}

// Dropping on the source list takes no row: it clears the mapping of the current row, here the one
// the first drop made current.
TEST(MappingDropTest, DropBackOnTheSourceListUnmapsTheCurrentRow)
{
    MemTable list;
    defineMappingList(list, {QStringLiteral("CODE")});
    MappingDrop::dropOnTarget(list, QStringLiteral("C1"), 0);
    MappingDrop::dropOnSource(list);
    EXPECT_EQ(mappedAt(list, 0), QString());

    // With no rows there is no current row to map or unmap. Both drops must pass over that
    // quietly, even when the row asked for is 0.
    MemTable empty;
    defineMappingList(empty, {});
    EXPECT_NO_THROW(MappingDrop::dropOnTarget(empty, QStringLiteral("C1"), 0));
    EXPECT_NO_THROW(MappingDrop::dropOnSource(empty));
}

// The memo passes over a list it saved unchanged, but never leaves a file behind its list: a
// change of the list, of Null against empty, or of the file by anyone else is written.
TEST(MappingTemplateTest, TheSaveMemoWritesEveryChangeOfTheListOrOfTheFile)
{
    // One change made between two saves by the same memo. The change gets both the list and the
    // path, so a case can alter either side.
    struct Case
    {
        const char *name;
        std::function<void(MemTable &list, const QString &path)> change;
        QString mappedFirst; // what the file maps the first row to after the second save
    };
    const Case cases[] = {
        {"Unchanged", [](MemTable &, const QString &) {}, QStringLiteral("NUMBER")},
        {"ListChanged", [](MemTable &list, const QString &) { MappingDrop::dropOnTarget(list, QStringLiteral("REF"), 0); },
         QStringLiteral("REF")},
        {"TextMovedBetweenCells",
         [](MemTable &list, const QString &) {
             // Moves the border between two cells and keeps their joined text: DocNo + NUMBER and
             // DocNoNUM + BER both read DocNoNUMBER. A memo that compared cells run together
             // without marking where each ends would miss this change.
             list.setRecNo(1);
             list.edit();
             list.setAsString(QStringLiteral("TargetField"), QStringLiteral("DocNoNUM"));
             list.setAsString(QStringLiteral("MappedField"), QStringLiteral("BER"));
             list.post();
         },
         QStringLiteral("BER")},
        {"NullBecameEmpty",
         [](MemTable &list, const QString &) {
             // Touches only the second row, whose MappedField was never set, so the first row
             // still maps to NUMBER while the bytes of the file must differ from the first save.
             list.setRecNo(2);
             list.edit();
             list.setAsString(QStringLiteral("MappedField"), QStringLiteral(""));
             list.post();
         },
         QStringLiteral("NUMBER")},
        {"FileRewritten",
         [](MemTable &, const QString &path) {
             QFile file(path);
             // A failed ASSERT leaves only this lambda, not the test; the checks after the second
             // save still run.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // Leaves a well-formed but empty packet, so the second save has to put the template
             // back although the list is the same as before.
             file.write("<DATAPACKET Version=\"2.0\"/>");
         },
         QStringLiteral("NUMBER")},
        {"FileRemoved", [](MemTable &, const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, QStringLiteral("NUMBER")},
        {"FileRewrittenWithItsSizeAndTime",
         [](MemTable &, const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The stamp is taken before the write, as writing moves it. NUMBER and NUMBEQ have
             // six letters each, so the size stays too, and neither size nor modification time
             // gives the change away.
             const QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
             QByteArray bytes = file.readAll();
             ASSERT_TRUE(bytes.contains("NUMBER"));
             bytes.replace("NUMBER", "NUMBEQ");
             ASSERT_TRUE(file.seek(0));
             ASSERT_EQ(file.write(bytes), bytes.size());
             // Closing flushes the buffered bytes first. Were the time set while they were still
             // waiting, the later flush would move it again.
             file.close();
             // setFileTime needs an open file, and ReadWrite opens it without cutting its content.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
         },
         QStringLiteral("NUMBER")},
    };
    // Each case gets its own folder, list and memo: save, remember the bytes, make the change,
    // save again with the same memo, then compare the file with a plain save of the same list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MemTable list;
        defineMappingList(list, {QStringLiteral("DocNo"), QStringLiteral("Code")});
        MappingDrop::dropOnTarget(list, QStringLiteral("NUMBER"), 0);
        MappingTemplate::SaveMemo memo;
        memo.save(list, dir.path(), QStringLiteral("AGENT.xml"));
        const QString path = MappingTemplate::resolve(dir.path(), QStringLiteral("AGENT.xml"));
        QFile first(path);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        const QByteArray before = first.readAll();
        // Closed before the change, because some platforms refuse to remove a file that is still
        // open.
        first.close();
        c.change(list, path);
        memo.save(list, dir.path(), QStringLiteral("AGENT.xml"));

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        // The reference goes to a second folder, so writing it can't repair the file under test.
        QTemporaryDir plainDir;
        MappingTemplate::save(list, plainDir.path(), QStringLiteral("AGENT.xml"));
        QFile plain(MappingTemplate::resolve(plainDir.path(), QStringLiteral("AGENT.xml")));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(after, plain.readAll()); // what a plain save writes
        // Where only the file was touched, or nothing at all, the second save must end in the very
        // bytes of the first. The three cases that alter the list must end in other bytes, which
        // shows that their change reached the file.
        EXPECT_EQ(after == before, QLatin1String(c.name) == QLatin1String("Unchanged")
                                       || QLatin1String(c.name) == QLatin1String("FileRewritten")
                                       || QLatin1String(c.name) == QLatin1String("FileRemoved")
                                       || QLatin1String(c.name) == QLatin1String("FileRewrittenWithItsSizeAndTime"));
        // Starts without any fields: the load brings in the layout as well as the rows.
        MemTable loaded;
        MappingTemplate::load(loaded, dir.path(), QStringLiteral("AGENT.xml"));
        EXPECT_EQ(mappedAt(loaded, 0), c.mappedFirst);
    }
}

// The load memo hands out what a plain load reads, step after step on one file, whatever became
// of the list meanwhile; a file rewritten with its old size and stamp is read again.
TEST(MappingTemplateTest, TheLoadMemoGivesWhatTheFileHoldsNow)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("AGENT.xml");
    // `saved` is the list the file is written from, while `list` further down is the one the memo
    // fills. Keeping them apart lets a step change the file without touching the loaded list, and
    // the other way round.
    MemTable saved;
    defineMappingList(saved, {QStringLiteral("DocNo"), QStringLiteral("Code")});
    MappingDrop::dropOnTarget(saved, QStringLiteral("NUMBER"), 0);
    MappingTemplate::save(saved, dir.path(), name);
    const QString path = MappingTemplate::resolve(dir.path(), name);
    // One memo serves all the steps, so what it remembers from one load is put to the test by the
    // next.
    MappingTemplate::LoadMemo memo;
    MemTable list;
    struct Step
    {
        const char *name;
        std::function<void()> change;
        QString mappedFirst; // empty: the load fails
    };
    // The steps build on each other and must keep their order: the second edits the list the first
    // one loaded, and the last relies on the mapping the third one left in `saved`.
    const Step steps[] = {
        {"FirstLoad", [] {}, QStringLiteral("NUMBER")},
        {"ListEditedMeanwhile", [&] { MappingDrop::dropOnTarget(list, QStringLiteral("REF"), 0); }, QStringLiteral("NUMBER")},
        {"RewrittenKeepingSizeAndStamp",
         [&] {
             // Read before the save moves it. NUMBEX is as long as NUMBER, so with the old stamp
             // put back the file looks the same by size and time, yet the load has to return
             // NUMBEX.
             const QDateTime stamp = QFileInfo(path).lastModified();
             MappingDrop::dropOnTarget(saved, QStringLiteral("NUMBEX"), 0);
             MappingTemplate::save(saved, dir.path(), name);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
         },
         QStringLiteral("NUMBEX")},
        {"Removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, QString()},
        {"WrittenAgain",
         [&] {
             // Maps the second row only. The first still holds NUMBEX from the step that kept size
             // and stamp, which is why that name is expected again.
             MappingDrop::dropOnTarget(saved, QStringLiteral("CUSTOMER"), 1);
             MappingTemplate::save(saved, dir.path(), name);
         },
         QStringLiteral("NUMBEX")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        if (step.mappedFirst.isEmpty()) {
            // A memo that holds an earlier result must still fail when the file is gone instead of
            // handing out the old rows. The step after this one shows that it recovers once the
            // file is back.
            EXPECT_THROW(memo.load(list, dir.path(), name), AppError);
            continue;
        }
        memo.load(list, dir.path(), name);
        MemTable plain;
        MappingTemplate::load(plain, dir.path(), name);
        // Compares both lists in their written form, which covers the whole table and not just the
        // first mapping.
        EXPECT_EQ(DataPacket::write(list), DataPacket::write(plain));
        EXPECT_EQ(mappedAt(list, 0), step.mappedFirst);
    }
    // Looks at the list as the last step left it, so the second row of the rewritten file was read
    // as well.
    EXPECT_EQ(mappedAt(list, 1), QStringLiteral("CUSTOMER"));
}

// A file that had settled when the memo read it is passed over unread while its stamp stays; any
// change of the file, even one that keeps its size and modification time, is read.
TEST(MappingTemplateTest, TheLoadMemoReadsASettledFileAgainOnceItChanges)
{
    const QString name = QStringLiteral("AGENT.xml");
    // The template as saved with the first row mapped to mapped.
    const auto templateBytes = [](const QString &mapped) {
        MemTable list;
        defineMappingList(list, {QStringLiteral("DocNo"), QStringLiteral("Code")});
        MappingDrop::dropOnTarget(list, mapped, 0);
        QTemporaryDir dir;
        MappingTemplate::save(list, dir.path(), QStringLiteral("T.xml"));
        QFile file(MappingTemplate::resolve(dir.path(), QStringLiteral("T.xml")));
        // An ASSERT can't be used in a lambda that returns a value, so a file that fails to open
        // yields empty bytes instead.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Differs from the NUMBER template in one letter, so its length is the same.
    const QByteArray sameSize = templateBytes(QStringLiteral("NUMBEX"));
    const QByteArray longer = templateBytes(QStringLiteral("NUMBER-LONGER"));
    const auto writeBytes = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        // ReadWrite creates a missing file and writes over an existing one in place without
        // emptying it. That lets the same helper set up the templates and later overwrite them.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // Cuts off what remains of a longer old content, as the file was not truncated when it was
        // opened.
        file.resize(bytes.size());
    };
    const struct
    {
        const char *name;
        std::function<void(const QString &path)> change;
        QString mappedFirst; // empty: the load fails
    } cases[] = {
        {"unchanged", [](const QString &) {}, QStringLiteral("NUMBER")},
        {"written over in place, keeping its size and modification time",
         [&](const QString &path) {
             // writeBytes has closed its file by the time it returns, so the stamp put back
             // afterwards is not moved by a late flush.
             const QDateTime stamp = QFileInfo(path).lastModified();
             writeBytes(path, sameSize);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
         },
         QStringLiteral("NUMBEX")},
        {"written over in place, another size", [&](const QString &path) { writeBytes(path, longer); },
         QStringLiteral("NUMBER-LONGER")},
        {"replaced by another file of the same size",
         [&](const QString &path) {
             writeBytes(path + QStringLiteral(".new"), sameSize);
             // QFile::rename doesn't overwrite an existing file, so the old one has to go first.
             // The path then names a different file with content of the same length.
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
         },
         QStringLiteral("NUMBEX")},
        {"removed", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, QString()},
    };
    // Holds the folders until the test ends, since a QTemporaryDir deletes its folder when it is
    // destroyed.
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    // Writes the files of all cases up front, so that a single wait is enough for them all.
    for (size_t i = 0; i < std::size(cases); ++i) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        writeBytes(MappingTemplate::resolve(dirs.back()->path(), name), templateBytes(QStringLiteral("NUMBER")));
    }
    // Lets the files age until they count as settled. Without the wait, the loads below would meet
    // freshly written files and the case this test is about would go untried.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString folder = dirs[i]->path();
        MappingTemplate::LoadMemo memo;
        MemTable list;
        // Two loads before the change: the first reads the file, the second finds it with the same
        // stamp and must still give NUMBER.
        memo.load(list, folder, name);
        memo.load(list, folder, name);
        EXPECT_EQ(mappedAt(list, 0), QStringLiteral("NUMBER"));
        cases[i].change(MappingTemplate::resolve(folder, name));
        if (cases[i].mappedFirst.isEmpty()) {
            EXPECT_THROW(memo.load(list, folder, name), AppError);
            // The list is not looked at after a failed load; what it holds then is left open.
            continue;
        }
        memo.load(list, folder, name);
        EXPECT_EQ(mappedAt(list, 0), cases[i].mappedFirst);
    }
}

// On a file system that tells case apart, a name in other letters would be a second file.
// Resolving, saving and loading must all find the one that exists, whatever case is asked for.
TEST(MappingTemplateTest, NamesMatchWithoutRegardToCaseAndOneFileStays)
{
    QTemporaryDir dir;
    MemTable list;
    defineMappingList(list, {QStringLiteral("DocNo"), QStringLiteral("Code")});
    MappingDrop::dropOnTarget(list, QStringLiteral("NUMBER"), 0);
    MappingTemplate::save(list, dir.path(), QStringLiteral("Sales.Points.OPF.xml"));
    // an unattended run asks for the upper-cased name
    EXPECT_EQ(QFileInfo(MappingTemplate::resolve(dir.path(), QStringLiteral("SALES.POINTS.OPF.xml"))).fileName(),
              QStringLiteral("Sales.Points.OPF.xml"));
    MappingDrop::dropOnTarget(list, QStringLiteral("CUSTOMER"), 1);
    MappingTemplate::save(list, dir.path(), QStringLiteral("SALES.POINTS.OPF.xml"));
    // The second save went to the existing file and kept its mixed-case name: exactly one file,
    // with the new mapping inside.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("Sales.Points.OPF.xml")});

    MemTable loaded;
    MappingTemplate::load(loaded, dir.path(), QStringLiteral("sales.points.opf.xml"));
    ASSERT_EQ(loaded.recordCount(), 2);
    EXPECT_EQ(mappedAt(loaded, 0), QStringLiteral("NUMBER"));
    EXPECT_EQ(mappedAt(loaded, 1), QStringLiteral("CUSTOMER"));
    const QByteArray xml = [&] {
        QFile file(MappingTemplate::resolve(dir.path(), QStringLiteral("Sales.Points.OPF.xml")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_TRUE(xml.contains("<DATAPACKET"));
    EXPECT_TRUE(xml.contains("\n")); // indented
    // No file of that name exists in any case, so the load has to throw instead of leaving the
    // rows of the earlier load as its answer.
    EXPECT_THROW(MappingTemplate::load(loaded, dir.path(), QStringLiteral("AGENT.xml")), AppError);
}

TEST(PendingFileMatchTest, TakesItsOwnFilesAndLeavesLongerBizTypesToTheirWindows)
{
    // The types of all windows, several of them the beginning of a longer one. A type takes a path
    // that contains it in any case, unless a longer type from this list fits too:
    // AR_DP_REFUND_jan.xlsx contains both AR_DP and AR_DP_REFUND, so AR_DP leaves it.
    const QStringList list {QStringLiteral("AGENT"), QStringLiteral("AR_DP"), QStringLiteral("AR_DPDTL_REFUND"),
                            QStringLiteral("AR_DP_REFUND"), QStringLiteral("ST_ITEM"), QStringLiteral("ST_ITEM_TPL"),
                            QStringLiteral("SALES.POINTS.OPF")};
    struct Case
    {
        const char *name, *bizType, *path;
        bool taken;
    };
    // AR_DP_jan.xlsx holds no longer type and goes to AR_DP, while AR_DPDTL_REFUND.xlsx is left
    // although AR_DP_REFUND doesn't occur in it, because AR_DPDTL_REFUND does. In agent/jan.csv
    // only the folder name matches, and that is enough.
    const Case cases[] = {
        {"own name", "AGENT", "AGENT.xlsx", true},
        {"part of a longer word", "AGENT", "agents-2025.xlsx", true},
        {"in a folder name", "AGENT", "agent/jan.csv", true},
        {"other kind", "AREA", "AGENT.xlsx", false},
        {"deposit leaves refund files", "AR_DP", "AR_DP_REFUND_jan.xlsx", false},
        {"deposit takes deposit files", "AR_DP", "AR_DP_jan.xlsx", true},
        {"deposit leaves deposit-line files", "AR_DP", "AR_DPDTL_REFUND.xlsx", false},
        {"refund takes its files", "AR_DP_REFUND", "ar_dp_refund_jan.xlsx", true},
        {"stock item leaves template files", "ST_ITEM", "ST_ITEM_TPL.xls", false},
        {"stock item takes its files", "ST_ITEM", "ST_ITEM_2025.xls", true},
        {"upper-cased points", "SALES.POINTS.OPF", "Sales.Points.OPF.xlsx", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PendingFileMatch::takes(QLatin1String(c.bizType), QLatin1String(c.path), list), c.taken);
    }
    // One matcher answers for every file of a run as takes() does for each.
    const PendingFileMatch::Matcher deposit(QStringLiteral("ar_dp"), list);
    // Reuses the AR_DP cases only. The matcher was built with the type in lower case, so the case
    // of the type itself must not matter either.
    for (const Case &c : cases) {
        if (QLatin1String(c.bizType) != QLatin1String("AR_DP"))
            continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deposit.takes(QLatin1String(c.path)), c.taken);
    }
    // Empty text is contained in every path, so without a rule of its own an empty type would take
    // every file.
    EXPECT_FALSE(PendingFileMatch::Matcher(QString(), list).takes(QStringLiteral("AGENT.xlsx")));
}

TEST(PendingFileMatchTest, OnlyThePathBelowThePendingFolderCounts)
{
    EXPECT_EQ(PendingFileMatch::relativePath(QStringLiteral("/data/AGENT/pending"), QStringLiteral("/data/AGENT/pending/area.xlsx")),
              QStringLiteral("area.xlsx"));
    EXPECT_FALSE(PendingFileMatch::takes(QStringLiteral("AGENT"),
                                         PendingFileMatch::relativePath(QStringLiteral("/data/AGENT/pending"),
                                                                        QStringLiteral("/data/AGENT/pending/area.xlsx")),
                                         {}));
}

TEST(GridToolsTest, CellRewrites)
{
    struct Case
    {
        const char *name, *in, *out;
    };
    // Separators are dropped, then the year is taken from the first four characters, the month
    // from the next two and the day from what follows. The text isn't checked as a date: 2025013
    // leaves one character for the day and gives 3/01/2025, and empty input leaves just the two
    // slashes.
    const Case dates[] = {{"compact", "20250131", "31/01/2025"},
                          {"dashes", "2025-01-31", "31/01/2025"},
                          {"dots", "2025.01.31", "31/01/2025"},
                          {"empty", "", "//"},
                          {"seven characters", "2025013", "3/01/2025"}};
    for (const Case &c : dates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridTools::convertYYYYMMDD(QLatin1String(c.in)), QLatin1String(c.out));
    }
}

// The text is changed in place and the result says what happened, so both are checked. Text that
// is no number, or is blank, must come back exactly as it was.
TEST(GridToolsTest, ReverseSignTurnsOnlyNumbersAndKeepsTheirForm)
{
    using S = GridTools::SignChange;
    struct Case
    {
        const char *name, *in, *out;
        S change;
    };
    // The sign is turned on the text itself, not through a number, so 007 keeps its zeros and
    // 1,000.50 its comma. Blanks around a number are dropped, but a blank cell keeps them. Zero
    // counts as reversed without gaining a minus, and 1,00 is refused because a comma must be
    // followed by three digits.
    const Case cases[] = {
        {"plain", "5", "-5", S::Reversed},
        {"negative", "-5", "5", S::Reversed},
        {"plus sign", "+5", "-5", S::Reversed},
        {"thousands", "1,000.50", "-1,000.50", S::Reversed},
        {"leading zeros", "007", "-007", S::Reversed},
        {"blanks around", " 12.5 ", "-12.5", S::Reversed},
        {"fraction only", ".5", "-.5", S::Reversed},
        {"zero keeps its form", "0.00", "0.00", S::Reversed},
        {"text", "N/A", "N/A", S::NotANumber},
        {"number then text", "12abc", "12abc", S::NotANumber},
        {"wrong grouping", "1,00", "1,00", S::NotANumber},
        {"two signs", "--5", "--5", S::NotANumber},
        {"empty", "", "", S::Empty},
        {"blank", "  ", "  ", S::Empty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QLatin1String(c.in);
        EXPECT_EQ(GridTools::reverseSign(text), c.change);
        EXPECT_EQ(text, QLatin1String(c.out));
    }
}

// The count returned is that of cells holding text that is no number. Empty and null cells are
// left alone and not counted.
TEST(GridToolsTest, ReverseSignColumnLeavesEmptyAndTextCellsAndCountsTheText)
{
    MemTable table;
    table.addField(QStringLiteral("AMT"), FieldType::String, 20);
    table.addField(QStringLiteral("QTY"), FieldType::Float);
    table.createDataSet();
    table.appendRecord({QStringLiteral("1,000.50"), 2.5});
    table.appendRecord({QStringLiteral("N/A"), QVariant()});
    table.appendRecord({QString(), -4.0});
    table.appendRecord({QVariant(), 0.0});
    table.appendRecord({QStringLiteral("007"), 1.0});
    // Of the five AMT cells only N/A counts: two are turned, one is empty and one null. QTY is a
    // Float column, so no text can occur in it.
    EXPECT_EQ(GridTools::reverseSignColumn(table, QStringLiteral("AMT")), 1);
    EXPECT_EQ(GridTools::reverseSignColumn(table, QStringLiteral("QTY")), 0);
    const QStringList amounts {QStringLiteral("-1,000.50"), QStringLiteral("N/A"), QString(), QString(), QStringLiteral("-007")};
    for (int row = 0; row < table.recordCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table.cellText(row, 0), amounts.at(row));
    }
    // The text comparison above reads null and empty alike, so the cell itself is asked: a null
    // has to stay null and not turn into an empty string.
    EXPECT_TRUE(table.cell(3, 0).isNull());
    EXPECT_DOUBLE_EQ(table.cell(0, 1).toDouble(), -2.5);
    EXPECT_TRUE(table.cell(1, 1).isNull());
    EXPECT_DOUBLE_EQ(table.cell(2, 1).toDouble(), 4.0);
    EXPECT_THROW(GridTools::reverseSignColumn(table, QStringLiteral("NOPE")), AppError);
}

TEST(GridToolsTest, ExportWritesTheGivenColumnsInTheirOrderForThePresentedRows)
{
    MemTable table;
    table.addField(QStringLiteral("A"), FieldType::String, 5);
    table.addField(QStringLiteral("B"), FieldType::String, 5);
    table.addField(QStringLiteral("C"), FieldType::Integer);
    table.createDataSet();
    table.appendRecord({QStringLiteral("a1"), QStringLiteral("b1"), 1});
    table.appendRecord({QStringLiteral("a2"), QStringLiteral("b2"), 2});
    // Leaves only the a2 row in view, so the single record read back shows that the export follows
    // the filter.
    table.setFilterText(QStringLiteral("C=2"));
    table.setFiltered(true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shown.xlsx"));
    // The columns are asked for in another order than the table has them, and without B, so
    // neither the table's order nor its full set of fields can slip through.
    GridTools::exportGrid(table, {QStringLiteral("C"), QStringLiteral("A")}, file);
    MemTable back;
    auto reader = TableReader::open(file);
    // The reader first defines the fields from the file, then the table is created, and only then
    // can rows go in.
    reader->defineFields(back, 0);
    back.createDataSet();
    reader->readRows(back, 0, RowRange());
    EXPECT_EQ(back.fieldNames(), (QStringList {QStringLiteral("C"), QStringLiteral("A")}));
    ASSERT_EQ(back.recordCount(), 1);
    // Column 1 is A in the exported file, although it is column 0 in the table.
    EXPECT_EQ(back.cellText(0, 1), QStringLiteral("a2"));
}

// Ticks are removed while walking a view filtered on those ticks. On a live view, A would drop
// out, B would move into its place, and the step to the second row would land on C.
TEST(ViewRowsTest, AChangeThatLeavesTheFilterMovesNoOtherRowIntoItsPlace)
{
    MemTable table;
    table.addField(QStringLiteral("Name"), FieldType::String, 5);
    table.addField(QStringLiteral("Checked"), FieldType::String, 1);
    table.createDataSet();
    for (const char *name : {"A", "B", "C", "D"})
        table.appendRecord({QLatin1String(name), QStringLiteral("T")});
    table.setFilterText(QStringLiteral("Checked='T' "));
    table.setFiltered(true);
    table.setRecNo(3);
    QStringList visited;
    // The rows are settled before the walk begins, so all four are visited in order. The place
    // handed to the callback counts from 1, and the visited row is the current one while the
    // callback runs.
    ViewRows::forEach(table, ViewRows::presented(table), [&](int place) {
        visited << QString::number(place) + table.asString(0);
        // recNo counts from 1 and cell rows from 0, hence the subtraction.
        table.setCell(table.recNo() - 1, 1, QStringLiteral("F"));
        return true;
    });
    EXPECT_EQ(visited, (QStringList {QStringLiteral("1A"), QStringLiteral("2B"), QStringLiteral("3C"), QStringLiteral("4D")}));
    // The filter has to be on after the walk, and as every row is unticked by now it shows none.
    EXPECT_TRUE(table.filtered());
    EXPECT_EQ(table.recordCount(), 0);

    // record numbers name rows of the view as it stood; a stop ends the walk
    table.setFiltered(false);
    table.setFilterText(QStringLiteral("Checked='F' "));
    table.setFiltered(true);
    table.setRecNo(4);
    // Turns record numbers counted from 1 into rows counted from 0: 2 and 4 become 1 and 3. There
    // is no ninth record, so 9 is dropped without an error.
    const QList<int> rows = ViewRows::physical(table, {2, 4, 9});
    EXPECT_EQ(rows, (QList<int> {1, 3}));
    ViewRows::forEach(table, rows, [&](int) {
        table.setCell(table.recNo() - 1, 1, QStringLiteral("T"));
        // Returning false ends the walk after its first row. Only B is ticked again and leaves the
        // view, so three records remain.
        return false;
    });
    EXPECT_EQ(table.recordCount(), 3);
    // D was made current before the walk, which itself stood on B; afterwards the table must be
    // back on D.
    EXPECT_EQ(table.asString(0), QStringLiteral("D")); // the current row stays current
}

TEST(SourceColumnNamesTest, ControlColumnNamesGetTheFirstFreeSuffix)
{
    // The names the grid keeps for its own columns. A source column with the same name in any case
    // would clash with them.
    const std::vector<FieldDef> controls {FieldDef {QStringLiteral("Checked")}, FieldDef {QStringLiteral("Status")},
                                          FieldDef {QStringLiteral("Action")}};
    std::vector<FieldDef> fields {FieldDef {QStringLiteral("CODE")}, FieldDef {QStringLiteral("STATUS")},
                                  FieldDef {QStringLiteral("CHECKED")}, FieldDef {QStringLiteral("STATUS_1")},
                                  FieldDef {QStringLiteral("Actions")}};
    // Changes the fields in place and returns old and new name of each renamed one. STATUS can't
    // become STATUS_1, because a later source column has that name, so it gets STATUS_2. CHECKED_1
    // is free. Actions is only similar to Action and stays.
    const auto renamed = SourceColumnNames::renameClashes(fields, controls);
    using Rename = QPair<QString, QString>;
    EXPECT_EQ(renamed, (QList<Rename> {{QStringLiteral("STATUS"), QStringLiteral("STATUS_2")},
                                       {QStringLiteral("CHECKED"), QStringLiteral("CHECKED_1")}}));
    QStringList names;
    for (const FieldDef &def : fields)
        names << def.name;
    EXPECT_EQ(names, (QStringList {QStringLiteral("CODE"), QStringLiteral("STATUS_2"), QStringLiteral("CHECKED_1"),
                                   QStringLiteral("STATUS_1"), QStringLiteral("Actions")}));
}

TEST(PostOutcomeTest, SuccessOnlyWhenEveryTickedRowWasPosted)
{
    using K = MessageRequest::Kind;
    // The outcome lists, in order, the records posted, those failed, the row at which posting
    // stopped or -1 if it ran through, and the total number of rows.
    struct Case
    {
        const char *name;
        PostOutcome outcome;
        K kind;
        const char *text;
    };
    // Only a full run with something posted and nothing failed gives the Information kind. No
    // failures alone is not enough: with nothing ticked the counts are 0 and 0, and the user still
    // gets a warning. A stop is named with its row, here 2 of 10.
    const Case cases[] = {
        {"all posted", {3, 0, -1, 3}, K::Information, "Record(s) successfully posted to database"},
        {"nothing ticked", {0, 0, -1, 4}, K::Warning,
         "No record was posted: no row is ticked. Rows that failed verification are unticked; their Status column says why."},
        {"some failed", {2, 1, -1, 3}, K::Warning, "2 record(s) posted, 1 failed. The Status column of each failed row says why."},
        {"stopped", {2, 0, 2, 10}, K::Warning, "Posting was stopped after row 2 of 10.\n2 record(s) posted, 0 failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRequest request = c.outcome.closingMessage();
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.text, QLatin1String(c.text));
    }
}

// The size arrives as text, so the column's type, the size and the column's existence all have to
// be checked before a cell is cut.
TEST(GridToolsTest, TruncateChecksTypeAndSize)
{
    MemTable table;
    table.addField(QStringLiteral("NAME"), FieldType::WideString, 20);
    table.addField(QStringLiteral("QTY"), FieldType::Integer);
    table.createDataSet();
    table.appendRecord({QStringLiteral("ABCDEF"), 5});
    table.appendRecord({QStringLiteral("XY"), 7});
    // EXPECT_THROW checks only the type of the exception. The message matters here as well, so it
    // is caught by hand, and FAIL covers the case that nothing is thrown.
    try {
        GridTools::truncateColumn(table, QStringLiteral("QTY"), QStringLiteral("3"));
        FAIL() << "a numeric column was truncated";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("QTY Field/Column is not a String type.\rFunction Aborted."));
    }
    EXPECT_THROW(GridTools::truncateColumn(table, QStringLiteral("NAME"), QStringLiteral("x")), AppError);
    // The refused size must not have cut any cell before the error came.
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("ABCDEF"));
    EXPECT_THROW(GridTools::truncateColumn(table, QStringLiteral("NOPE"), QStringLiteral("3")), AppError);
    // ABCDEF is cut to its first three characters; XY is already shorter and is not padded.
    GridTools::truncateColumn(table, QStringLiteral("NAME"), QStringLiteral("3"));
    EXPECT_EQ(table.cellText(0, 0), QStringLiteral("ABC"));
    EXPECT_EQ(table.cellText(1, 0), QStringLiteral("XY"));
    // 0 is a valid size, unlike x, and empties the cells.
    GridTools::truncateColumn(table, QStringLiteral("NAME"), QStringLiteral("0"));
    EXPECT_EQ(table.cellText(0, 0), QString());
}

TEST(CompanyLookupTest, NoteLinesFromPlainAndRichText)
{
    // Plain text is split at its line ends and each line trimmed, so the blanks around REG-1 and
    // the carriage return disappear.
    EXPECT_EQ(CompanyLookup::NoteToLines(QStringLiteral("  REG-1 \r\nsecond line")),
              (QStringList {QStringLiteral("REG-1"), QStringLiteral("second line")}));
    // In RTF, \par ends a paragraph, so the two texts must come out as separate lines without
    // their markup. Only their presence is checked, which leaves room for further lines from the
    // conversion.
    const QStringList rich = CompanyLookup::NoteToLines(QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0 ROC 778-X\\par Branch\\par}"));
    EXPECT_TRUE(rich.contains(QStringLiteral("ROC 778-X")));
    EXPECT_TRUE(rich.contains(QStringLiteral("Branch")));
}

// A row that failed is red on the tooltip background; a row a posting saved and unticked (Status
// "Ok") is shown as posted, never as failed.
TEST(LoadedRowsModelTest, UntickedRowsShowRedAndEveryCellHintsItsWholeText)
{
    // Declared before the model, which is given its address, so the table is destroyed after it.
    MemTable rows;
    rows.addField(QStringLiteral("CODE"), FieldType::String, 20);
    rows.addField(QStringLiteral("Checked"), FieldType::String, 1);
    rows.addField(QStringLiteral("Status"), FieldType::Memo);
    rows.createDataSet();
    // The three rows cover ticked, unticked with errors, and unticked with Ok. The last two differ
    // only in Status, so the model has to read that column as well as Checked to colour them.
    rows.appendRecord({QStringLiteral("A1"), QStringLiteral("T"), QStringLiteral("Ok")});
    rows.appendRecord({QStringLiteral("A2"), QStringLiteral("F"), QStringLiteral("Duplicate Code - A2\nInvalid Area - X")});
    rows.appendRecord({QStringLiteral("A3"), QStringLiteral("F"), QStringLiteral("Ok")});
    LoadedRowsModel model(&rows);

    EXPECT_FALSE(model.rowUnchecked(0));
    EXPECT_TRUE(model.rowUnchecked(1));
    // An invalid value means the model sets no colour of its own, and the view uses its default.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid());
    // The tooltip carries the whole Status text with its line break, so both errors can be read
    // where the cell may show just a part.
    EXPECT_EQ(model.data(model.index(1, 2), Qt::ToolTipRole).toString(),
              QStringLiteral("Duplicate Code - A2\nInvalid Area - X"));
    // The tick column gets a single blank as its heading instead of its field name.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral(" "));
}
