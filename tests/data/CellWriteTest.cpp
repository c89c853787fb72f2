#include "DataPacket.h"
#include "FdStorage.h"
#include "MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

// setCell writes one field of a row without rebuilding it; these tests hold it to what writing
// the same field through edit() and post() gives.

namespace {

// Every kind of slot, texts before, between and after the fixed ones, some cells Null.
void makeMixed(MemTable &t)
{
    t.addField(QStringLiteral("Name"), FieldType::WideString, 40);
    t.addField(QStringLiteral("Qty"), FieldType::Integer);
    t.addField(QStringLiteral("Note"), FieldType::Memo);
    t.addField(QStringLiteral("Ok"), FieldType::Boolean);
    t.addField(QStringLiteral("Price"), FieldType::Float);
    t.addField(QStringLiteral("Day"), FieldType::Date);
    t.addField(QStringLiteral("Code"), FieldType::String, 10);
    t.addField(QStringLiteral("At"), FieldType::DateTime);
    t.addField(QStringLiteral("Raw"), FieldType::Blob);
    t.addField(QStringLiteral("Tail"), FieldType::WideString, 40);
    t.createDataSet();
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 30));
    t.appendRecord({QStringLiteral("first"), 1, QStringLiteral("a note"), true, 1.5, QDate(2026, 1, 1), QStringLiteral("C1"), at,
                    QByteArray("\x01\x02", 2), QStringLiteral("end")});
    t.appendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    t.appendRecord({QStringLiteral("ünïcode"), -7, QString(), false, 0.0, QDate(2025, 12, 31), QStringLiteral("C3"), at,
                    QByteArray(), QStringLiteral("last")});
}

// A row of each code, in the order given, each with a quantity of 1.
void makeCodes(MemTable &t, std::initializer_list<const char *> codes)
{
    t.addField(QStringLiteral("Code"), FieldType::String, 10);
    t.addField(QStringLiteral("Qty"), FieldType::Integer);
    t.createDataSet();
    for (const char *code : codes)
        t.appendRecord({QString::fromLatin1(code), 1});
}

// A required Code, a Name and a Qty, one row: "A", "a", 1.
void makeOneRow(MemTable &t)
{
    t.addField(QStringLiteral("Code"), FieldType::String, 10, true);
    t.addField(QStringLiteral("Name"), FieldType::String, 10);
    t.addField(QStringLiteral("Qty"), FieldType::Integer);
    t.createDataSet();
    t.appendRecord({QStringLiteral("A"), QStringLiteral("a"), 1});
}

void expectSameRows(const MemTable &a, const MemTable &b)
{
    ASSERT_EQ(a.physicalCount(), b.physicalCount());
    for (int row = 0; row < a.physicalCount(); ++row) {
        for (int f = 0; f < a.fieldCount(); ++f) {
            EXPECT_EQ(a.physicalIsNull(row, f), b.physicalIsNull(row, f)) << "row " << row << " field " << f;
            EXPECT_EQ(a.physicalValue(row, f), b.physicalValue(row, f)) << "row " << row << " field " << f;
        }
    }
}

} // namespace

TEST(MemTableCellWrite, OneFieldChangesAndEveryOtherStaysAsEditAndPostLeaveThem)
{
    const struct
    {
        const char *name;
        int row;
        const char *field;
        QVariant value;
    } cases[] = {
        {"a longer text in the first field", 0, "Name", QStringLiteral("a much longer first name")},
        {"a shorter text", 0, "Name", QStringLiteral("f")},
        {"a text of the same length", 0, "Note", QStringLiteral("b note")},
        {"a text written over Null", 1, "Note", QStringLiteral("now there")},
        {"a text made Null", 0, "Code", QVariant()},
        {"an empty text, which is not Null", 1, "Tail", QString(QLatin1String(""))},
        {"the last field, beyond ASCII", 2, "Tail", QStringLiteral("ĺåšť")},
        {"a text in the middle of a Null row", 1, "Code", QStringLiteral("C2")},
        {"an integer", 2, "Qty", 42},
        {"an integer made Null", 0, "Qty", QVariant()},
        {"a Boolean", 1, "Ok", true},
        {"a float", 0, "Price", 2.25},
        {"a date", 1, "Day", QDate(2026, 2, 28)},
        {"a date and time", 2, "At", QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))},
        {"bytes", 2, "Raw", QByteArray("\x00\xff\x10", 3)},
        {"bytes made Null", 0, "Raw", QVariant()},
        {"a text given as a number", 2, "Code", 12345},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable written;
        makeMixed(written);
        MemTable reference;
        makeMixed(reference);
        const int field = written.fieldIndex(QLatin1String(c.field));

        written.setCell(c.row, field, c.value);
        reference.setRecNo(c.row + 1);
        reference.setValue(field, c.value);
        reference.post();

        expectSameRows(written, reference);
        EXPECT_EQ(written.recNo(), c.row + 1);
        EXPECT_EQ(written.state(), MemTable::State::Browse);
        EXPECT_EQ(DataPacket::write(written), DataPacket::write(reference));
        EXPECT_EQ(FdStorage::write(written), FdStorage::write(reference));
        // a second write over the first still leaves the other fields alone
        written.setCell(c.row, field, reference.physicalValue((c.row + 1) % 3, field));
        reference.setCell(c.row, field, reference.physicalValue((c.row + 1) % 3, field));
        expectSameRows(written, reference);
    }
}

TEST(MemTableCellWrite, ManyWritesOfGrowingAndShrinkingTextsKeepTheNeighbours)
{
    MemTable t;
    makeMixed(t);
    for (int i = 0; i < 200; ++i) {
        t.setCell(i % 3, t.fieldIndex(QStringLiteral("Note")), QString(i % 17, QLatin1Char('x')));
        t.setCell(i % 3, t.fieldIndex(QStringLiteral("Qty")), i);
    }
    EXPECT_EQ(t.physicalText(0, t.fieldIndex(QStringLiteral("Name"))), QStringLiteral("first"));
    EXPECT_EQ(t.physicalText(0, t.fieldIndex(QStringLiteral("Code"))), QStringLiteral("C1"));
    EXPECT_EQ(t.physicalText(2, t.fieldIndex(QStringLiteral("Tail"))), QStringLiteral("last"));
    EXPECT_EQ(t.physicalValue(0, t.fieldIndex(QStringLiteral("Raw"))), QVariant(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(t.physicalText(1, t.fieldIndex(QStringLiteral("Note"))), QString(199 % 17, QLatin1Char('x')));
    EXPECT_EQ(t.physicalValue(1, t.fieldIndex(QStringLiteral("Qty"))), QVariant(qlonglong(199)));
}

TEST(MemTableCellWrite, FilterOrderAndSignalsFollowTheWrite)
{
    MemTable t;
    makeCodes(t, {"B", "A", "C"});

    // without filter or order: one rowChanged for the row
    QSignalSpy changed(&t, &MemTable::rowChanged);
    t.setCell(1, 1, 5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);

    // a row that no longer passes the filter leaves the view
    t.setFilterText(QStringLiteral("Qty = 1"));
    t.setFiltered(true);
    ASSERT_EQ(t.recordCount(), 2);
    QSignalSpy removed(&t, &MemTable::rowsRemoved);
    t.setCell(0, 1, 9);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.cellText(0, 0), QStringLiteral("C"));
    t.setFiltered(false);

    // the order places the written row anew
    t.setIndexFieldNames(QStringLiteral("Code"));
    QSignalSpy reset(&t, &MemTable::structureChanged);
    t.setCell(0, 0, QStringLiteral("Z")); // "A" was first
    EXPECT_EQ(reset.count(), 1);
    QStringList order;
    for (int row = 0; row < t.recordCount(); ++row)
        order << t.cellText(row, 0);
    EXPECT_EQ(order, QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Z")}));
    EXPECT_EQ(t.asString(0), QStringLiteral("Z")); // the cursor stays on the written row
}

TEST(MemTableCellWrite, LinkedTablesFollowAWrittenKey)
{
    MemTable docs;
    docs.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    docs.createDataSet();
    docs.appendRecord({QStringLiteral("D1")});
    docs.appendRecord({QStringLiteral("D2")});
    MemTable lines;
    lines.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    lines.addField(QStringLiteral("Item"), FieldType::String, 10);
    lines.createDataSet();
    lines.appendRecord({QStringLiteral("D1"), QStringLiteral("a")});
    lines.appendRecord({QStringLiteral("D2"), QStringLiteral("b")});
    lines.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("DocNo"));
    docs.first();
    ASSERT_EQ(lines.recordCount(), 1);

    // the master's key written in place: its detail rows follow it
    docs.setCell(0, 0, QStringLiteral("D2"));
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.cellText(0, 1), QStringLiteral("b"));
    // a detail row given the current master's key joins its rows
    lines.clearMasterLink();
    lines.setCell(0, 0, QStringLiteral("D2"));
    lines.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("DocNo"));
    docs.first();
    EXPECT_EQ(lines.recordCount(), 2);
    // and one given another key leaves them
    lines.setCell(0, 0, QStringLiteral("D9"));
    EXPECT_EQ(lines.recordCount(), 1);
}

TEST(MemTableCellWrite, RequiredAndUniqueFieldsStillRefuseAndKeepTheOldValue)
{
    MemTable t;
    t.addField(QStringLiteral("Code"), FieldType::String, 10, true);
    t.addField(QStringLiteral("Key"), FieldType::Integer);
    t.createDataSet();
    t.addIndex(QStringLiteral("ByKey"), QStringLiteral("Key"), MemTable::Unique);
    t.appendRecord({QStringLiteral("A"), 1});
    t.appendRecord({QStringLiteral("B"), 2});

    EXPECT_THROW(t.setCell(0, 0, QVariant()), AppError);
    EXPECT_EQ(t.physicalText(0, 0), QStringLiteral("A"));
    EXPECT_THROW(t.setCell(1, 1, 1), AppError);
    EXPECT_EQ(t.physicalText(1, 1), QStringLiteral("2"));
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    // a value the field cannot take is refused before anything is written
    EXPECT_THROW(t.setCell(0, 1, QStringLiteral("not a number")), AppError);
    EXPECT_EQ(t.physicalText(0, 1), QStringLiteral("1"));
}

TEST(MemTableCellWrite, AnEqualTextStillTurnsNullIntoEmptyAndBack)
{
    MemTable t;
    makeMixed(t);
    const int tail = t.fieldIndex(QStringLiteral("Tail"));
    const int name = t.fieldIndex(QStringLiteral("Name"));
    QSignalSpy changed(&t, &MemTable::rowChanged);

    // the empty text and Null hold the same bytes: only the Null mark tells them apart
    t.setCell(1, tail, QString(QLatin1String("")));
    EXPECT_FALSE(t.physicalIsNull(1, tail));
    t.setCell(1, tail, QVariant());
    EXPECT_TRUE(t.physicalIsNull(1, tail));
    // a text written again as it is stays, and is still announced
    t.setCell(0, name, QStringLiteral("first"));
    EXPECT_EQ(t.physicalText(0, name), QStringLiteral("first"));
    EXPECT_EQ(t.physicalText(0, tail), QStringLiteral("end"));
    EXPECT_EQ(changed.count(), 3);
}

TEST(MemTableCellWrite, ATextVariantMadeWithoutAValueIsNullAndANullTextIsEmpty)
{
    // A variant of a text type made without a value is Null; a null QString in a variant is a
    // text, the empty one. Written alone, with others or through edit() and post(), the same.
    const struct
    {
        const char *name;
        QVariant value;
        bool null;
    } cases[] = {
        {"a text variant without a value", QVariant(QMetaType::fromType<QString>()), true},
        {"a null QString", QVariant(QString()), false},
        {"an empty QString", QVariant(QString(QLatin1String(""))), false},
        {"a bytes variant without a value", QVariant(QMetaType::fromType<QByteArray>()), true},
        {"no value", QVariant(), true},
    };
    for (const auto &c : cases) {
        for (int row : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", row " << row);
            MemTable alone, together, posted;
            for (MemTable *t : {&alone, &together, &posted})
                makeMixed(*t);
            const int name = alone.fieldIndex(QStringLiteral("Name"));
            const int code = alone.fieldIndex(QStringLiteral("Code"));

            alone.setCell(row, name, c.value);
            alone.setCell(row, code, QStringLiteral("K"));
            together.setCells(row, {{name, c.value}, {code, QStringLiteral("K")}});
            posted.setRecNo(row + 1);
            posted.setValue(name, c.value);
            posted.setValue(code, QStringLiteral("K"));
            posted.post();

            for (const MemTable *t : {&alone, &together, &posted}) {
                EXPECT_EQ(t->physicalIsNull(row, name), c.null);
                EXPECT_EQ(t->physicalText(row, name), QString());
                EXPECT_EQ(t->physicalText(row, code), QStringLiteral("K"));
            }
            expectSameRows(together, posted);
            expectSameRows(alone, posted);
        }
    }
}

TEST(MemTableCellWrite, ALoneSurrogateIsKeptAsUtf8ConversionGivesIt)
{
    MemTable t;
    makeMixed(t);
    const int name = t.fieldIndex(QStringLiteral("Name"));
    for (const QString &text : {QString(QChar(0xD800)), QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b")}) {
        t.setCell(0, name, text);
        EXPECT_EQ(t.physicalUtf8(0, name), text.toUtf8());
        // and the next write, of a plain text, is not disturbed by it
        t.setCell(0, name, QStringLiteral("ünï"));
        EXPECT_EQ(t.physicalText(0, name), QStringLiteral("ünï"));
    }
}

TEST(MemTableCellWrite, SeveralFieldsAtOnceLeaveTheRowAsOneWriteEach)
{
    const QVariant none;
    const struct
    {
        const char *name;
        int row;
        std::pair<const char *, QVariant> first, second, third;
    } cases[] = {
        {"two texts growing", 1, {"Name", QStringLiteral("a name")}, {"Tail", QStringLiteral("a tail")}, {"Code", QStringLiteral("C")}},
        {"one growing, one shrinking", 0, {"Note", QStringLiteral("a much longer note")}, {"Name", QStringLiteral("f")}, {"Qty", 3}},
        {"the same lengths", 0, {"Name", QStringLiteral("FIRST")}, {"Tail", QStringLiteral("END")}, {"Code", QStringLiteral("c1")}},
        {"texts made Null", 2, {"Tail", none}, {"Name", none}, {"Code", QStringLiteral("")}},
        {"texts, bytes and numbers in any order", 2, {"Raw", QByteArray("\x00\x01\x02", 3)}, {"Ok", true}, {"Name", QStringLiteral("ĺåšť")}},
        {"the same values again", 0, {"Name", QStringLiteral("first")}, {"Code", QStringLiteral("C1")}, {"Tail", QStringLiteral("end")}},
        {"a text given as a number", 1, {"Code", 12345}, {"Price", 2.5}, {"Tail", QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable together;
        makeMixed(together);
        MemTable oneByOne;
        makeMixed(oneByOne);
        const auto field = [&](const std::pair<const char *, QVariant> &write) { return together.fieldIndex(QLatin1String(write.first)); };
        QSignalSpy changed(&together, &MemTable::rowChanged);

        together.setCells(c.row, {{field(c.first), c.first.second}, {field(c.second), c.second.second}, {field(c.third), c.third.second}});
        for (const auto *write : {&c.first, &c.second, &c.third})
            oneByOne.setCell(c.row, field(*write), write->second);

        expectSameRows(together, oneByOne);
        EXPECT_EQ(FdStorage::write(together), FdStorage::write(oneByOne));
        EXPECT_EQ(together.recNo(), c.row + 1);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toInt(), c.row);
        // and a write after it still finds every field where it belongs
        const int note = together.fieldIndex(QStringLiteral("Note"));
        together.setCell(c.row, note, QStringLiteral("after the others"));
        oneByOne.setCell(c.row, note, QStringLiteral("after the others"));
        expectSameRows(together, oneByOne);
    }
}

TEST(MemTableCellWrite, SeveralFieldsOfAFilteredRowGoOneByOne)
{
    MemTable t;
    makeCodes(t, {"A", "B", "C"});
    t.setFilterText(QStringLiteral("Qty = 1"));
    t.setFiltered(true);

    // the first write takes row 0 out of the view: the second one meets the row after it
    t.setCells(0, {{1, 2}, {0, QStringLiteral("X")}});
    EXPECT_EQ(t.physicalText(0, 0), QStringLiteral("A"));
    EXPECT_EQ(t.physicalText(0, 1), QStringLiteral("2"));
    EXPECT_EQ(t.physicalText(1, 0), QStringLiteral("X"));
    EXPECT_EQ(t.recordCount(), 2);
}

TEST(MemTableCellWrite, SeveralFieldsAreRefusedBeforeAnyIsWritten)
{
    MemTable t;
    makeOneRow(t);

    EXPECT_THROW(t.setCells(0, {{1, QStringLiteral("b")}, {0, QVariant()}}), AppError);
    EXPECT_THROW(t.setCells(0, {{1, QStringLiteral("b")}, {2, QStringLiteral("not a number")}}), AppError);
    EXPECT_EQ(t.physicalText(0, 0), QStringLiteral("A"));
    EXPECT_EQ(t.physicalText(0, 1), QStringLiteral("a"));
    EXPECT_EQ(t.physicalText(0, 2), QStringLiteral("1"));
    // a field named twice ends with its last value, as two writes would leave it
    t.setCells(0, {{1, QStringLiteral("longer")}, {1, QStringLiteral("c")}});
    EXPECT_EQ(t.physicalText(0, 1), QStringLiteral("c"));
    EXPECT_EQ(t.physicalText(0, 0), QStringLiteral("A"));
}

TEST(MemTableCellWrite, TextsGrownAFewBytesAtATimeLeaveEveryRowAsEditAndPostDo)
{
    // A write that grows a row by a few bytes may stay within the row's block; the row's other
    // fields and the rows beside it must come out as edit() and post() leave them.
    MemTable written;
    makeMixed(written);
    MemTable reference;
    makeMixed(reference);
    const int name = written.fieldIndex(QStringLiteral("Name"));
    const int note = written.fieldIndex(QStringLiteral("Note"));
    const int code = written.fieldIndex(QStringLiteral("Code"));
    const int tail = written.fieldIndex(QStringLiteral("Tail"));
    const auto post = [&](int row, std::initializer_list<std::pair<int, QVariant>> values) {
        reference.setRecNo(row + 1);
        for (const auto &[field, value] : values)
            reference.setValue(field, value);
        reference.post();
    };
    for (int step = 0; step < 90; ++step) {
        SCOPED_TRACE(step);
        const int row = step % 3;
        // one to four bytes more each time the row comes round, now and then a shorter one
        const QString grown(step / 3 + 1 + step % 4, QLatin1Char(char('a' + step % 26)));
        const QVariant shorter = step % 5 == 0 ? QVariant() : QVariant(grown.left(step % 7));
        switch (step / 3 % 3) {
        case 0:
            written.setCells(row, {{note, grown}, {tail, shorter}});
            post(row, {{note, grown}, {tail, shorter}});
            break;
        case 1:
            written.setCell(row, name, grown + QStringLiteral("é"));
            post(row, {{name, grown + QStringLiteral("é")}});
            break;
        default:
            written.setCells(row, {{code, shorter}, {tail, grown}, {name, grown}});
            post(row, {{code, shorter}, {tail, grown}, {name, grown}});
            break;
        }
        expectSameRows(written, reference);
        if (HasFailure())
            break;
    }
}

TEST(MemTableCellWrite, TextsMadeNullAndFilledAgainLeaveEveryRowAsEditAndPostDo)
{
    // A block keeps room for short texts in its Null text fields. A write after which the row is
    // owed more room than its block was given (a text made Null, an empty text made Null) must
    // move the row to a new block: a later write into room the block never had would run past it.
    const auto make = [](MemTable &t) {
        t.addField(QStringLiteral("Key"), FieldType::WideString, 20);
        for (int f = 1; f <= 8; ++f)
            t.addField(QStringLiteral("T%1").arg(f), FieldType::WideString, 20);
        t.addField(QStringLiteral("Qty"), FieldType::Integer);
        t.createDataSet();
        // keys of every length up to 16, so that the rows end at every place within a step
        // and empty texts, which are not Null, then one-byte texts
        for (int row = 0; row < 48; ++row) {
            QVariantList values {QString(row % 16 + 1, QLatin1Char('k'))};
            for (int f = 1; f <= 8; ++f)
                values << (f <= 4 ? QString(QLatin1String("")) : QStringLiteral("x"));
            values << row;
            t.appendRecord(values);
        }
    };
    MemTable written;
    make(written);
    MemTable reference;
    make(reference);
    const QVariant none;
    const QString empty(QLatin1String(""));
    using Writes = std::vector<std::pair<int, QVariant>>;
    const auto setTogether = [&](int row, const Writes &w) {
        if (w.size() == 3)
            written.setCells(row, {w[0], w[1], w[2]});
        else
            written.setCells(row, {w[0], w[1], w[2], w[3]});
    };
    const struct
    {
        const char *name;
        bool together; // setCells, else setCell of each in turn
        Writes writes;
    } steps[] = {
        {"empty texts made Null together", true, {{3, none}, {1, none}, {2, none}, {4, none}}},
        {"four bytes into them one by one", false, {{1, QStringLiteral("aaaa")}, {2, QStringLiteral("bbbb")}, {3, QStringLiteral("cccc")}, {4, QStringLiteral("dddd")}}},
        {"one-byte texts made Null one by one", false, {{5, none}, {6, none}, {7, none}, {8, none}}},
        {"four bytes into them together", true, {{5, QStringLiteral("5555")}, {6, QStringLiteral("6666")}, {7, QStringLiteral("7777")}, {8, QStringLiteral("8888")}}},
        {"empty texts together", true, {{1, empty}, {2, empty}, {3, empty}, {4, empty}}},
        {"empty texts made Null one by one", false, {{5, empty}, {5, none}, {6, empty}, {6, none}, {5, QStringLiteral("5555")}, {6, QStringLiteral("6666")}}},
        {"a long text among Null fields", true, {{1, QString(40, QLatin1Char('L'))}, {4, none}, {6, none}}},
        {"the long text made Null, the others filled again", true, {{1, none}, {4, QStringLiteral("44")}, {6, QStringLiteral("6")}, {8, empty}}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        for (int row = 0; row < written.recordCount(); ++row) {
            if (step.together) {
                setTogether(row, step.writes);
            } else {
                for (const auto &[field, value] : step.writes)
                    written.setCell(row, field, value);
            }
            reference.setRecNo(row + 1);
            for (const auto &[field, value] : step.writes)
                reference.setValue(field, value);
            reference.post();
        }
        expectSameRows(written, reference);
        if (HasFailure())
            break;
    }
}

TEST(MemTableCellWrite, TextsLeaveTheRowAsTheSameTextsInVariants)
{
    const QString none;
    const QString empty(QLatin1String(""));
    const QString half = QStringLiteral("x") + QChar(0xD800);
    const struct
    {
        const char *name;
        int row;
        std::pair<const char *, QString> first, second, third;
    } cases[] = {
        {"texts into Null fields", 1, {"Name", QStringLiteral("a name")}, {"Tail", QStringLiteral("a tail")}, {"Code", QStringLiteral("C")}},
        {"growing, shrinking, beyond ASCII", 0, {"Note", QStringLiteral("a much longer note")}, {"Name", QStringLiteral("ünï")}, {"Code", QStringLiteral("c")}},
        {"null and empty texts, which are no Null", 0, {"Name", none}, {"Tail", empty}, {"Note", none}},
        {"half a surrogate pair", 2, {"Name", half}, {"Code", QStringLiteral("K")}, {"Tail", half}},
        {"numbers and a date as texts", 1, {"Qty", QStringLiteral("42")}, {"Price", QStringLiteral("2.5")}, {"Day", QStringLiteral("2026-02-03")}},
        {"a Boolean and bytes as texts", 2, {"Ok", QStringLiteral("True")}, {"Raw", QStringLiteral("raw")}, {"Name", QStringLiteral("n")}},
        {"a field named twice", 0, {"Name", QStringLiteral("longer")}, {"Code", QStringLiteral("c")}, {"Name", QStringLiteral("s")}},
    };
    for (const bool filtered : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (filtered ? ", filtered" : ""));
            MemTable texts;
            makeMixed(texts);
            MemTable variants;
            makeMixed(variants);
            for (MemTable *t : {&texts, &variants}) {
                // a filter every row passes: the cells go one by one, as setCell takes them
                t->setFilterText(QStringLiteral("Code <> 'none'"));
                t->setFiltered(filtered);
            }
            const auto field = [&](const std::pair<const char *, QString> &write) { return texts.fieldIndex(QLatin1String(write.first)); };
            QSignalSpy textsChanged(&texts, &MemTable::rowChanged);
            QSignalSpy variantsChanged(&variants, &MemTable::rowChanged);

            texts.setTexts(c.row, {{field(c.first), c.first.second}, {field(c.second), c.second.second}, {field(c.third), c.third.second}});
            variants.setCells(c.row, {{field(c.first), c.first.second}, {field(c.second), c.second.second}, {field(c.third), c.third.second}});

            expectSameRows(texts, variants);
            EXPECT_EQ(FdStorage::write(texts), FdStorage::write(variants));
            EXPECT_EQ(texts.recNo(), variants.recNo());
            EXPECT_EQ(textsChanged.count(), variantsChanged.count());
        }
    }
}

TEST(MemTableCellWrite, TextsAreRefusedAsTheSameTextsInVariants)
{
    MemTable t;
    makeOneRow(t);

    // a text that is no number, a field or row out of range: nothing is written
    EXPECT_THROW(t.setTexts(0, {{1, QStringLiteral("b")}, {2, QStringLiteral("not a number")}}), AppError);
    EXPECT_THROW(t.setTexts(0, {{1, QStringLiteral("b")}, {3, QStringLiteral("c")}}), AppError);
    EXPECT_THROW(t.setTexts(1, {{1, QStringLiteral("b")}}), AppError);
    EXPECT_EQ(t.physicalText(0, 1), QStringLiteral("a"));
    EXPECT_EQ(t.physicalText(0, 2), QStringLiteral("1"));
    // a null text is the empty one, which a required text field takes
    t.setTexts(0, {{0, QString()}, {2, QStringLiteral("7")}});
    EXPECT_FALSE(t.physicalIsNull(0, 0));
    EXPECT_EQ(t.physicalText(0, 0), QString());
    EXPECT_EQ(t.physicalText(0, 2), QStringLiteral("7"));
}
