/*
 * Checks a MemTable from its field definitions through editing, nested tables, copies, master
 * links and signals to reading cells as UTF-8. Use follows an order: fields are added,
 * createDataSet opens the table, and only then can rows be added. A write at the cursor opens an
 * edit or insert, post stores it, cancel drops it, and moving the cursor posts what is pending.
 * Many tests share makeItems for the table and codes for listing the visible rows. Refused calls
 * are expected to throw AppError and to leave the table usable.
 */
#include "MemTable.h"
#include "TableSamples.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Seq numbers itself when a row gives it no value, which is why rows often begin with an empty
// QVariant. Code is a required field, so a row cannot be posted while it is Null.
void makeItems(MemTable &t)
{
    t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    t.addField(QStringLiteral("Code"), FieldType::String, 20, true);
    t.addField(QStringLiteral("Qty"), FieldType::Float);
    t.createDataSet();
}

// Collects one field from the visible rows in view order. It moves the cursor, so a pending edit
// is posted on the way, and it leaves the cursor on the last row with eof true.
QStringList codes(MemTable &t, const QString &field = QStringLiteral("Code"))
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.asString(field);
    return out;
}

} // namespace

TEST(MemTableDefinition, FieldNamesIgnoreCaseAndDuplicatesAreRefused)
{
    MemTable t;
    makeItems(t);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("CODE")), 1);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("qty")), 2);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("Nope")), -1);
    EXPECT_FALSE(t.findField(QStringLiteral("Nope")).isValid());
    EXPECT_THROW(t.fieldByName(QStringLiteral("Nope")), AppError);
    EXPECT_THROW(t.addField(QStringLiteral("code"), FieldType::Integer), AppError);
    // The spelling asked for does not matter, but the field reports its name as it was defined.
    EXPECT_EQ(t.fieldByName(QStringLiteral("cOdE")).fieldName(), QStringLiteral("Code"));
}

// A name is found however it is spelled, with blanks around it, and through its upper case;
// a field whose own name has blanks around it is found by no spelling, the upper-cased one
// included.
TEST(MemTableDefinition, FieldNamesAreFoundByTheirTrimmedUpperCase)
{
    MemTable t;
    for (const char *name : {"Code", "QTY", "Straße", " Pad"})
        t.addField(QString::fromUtf8(name), FieldType::String, 10);
    t.createDataSet();
    const struct
    {
        const char *asked;
        // Expected index, or -1 for not found. Upper-casing turns ß into SS, so STRASSE and straße
        // both reach field 2. Asking for " PAD" looks up "PAD", which never equals the stored name
        // with its leading blank.
        int found;
    } cases[] = {{"CODE", 0}, {"code", 0}, {" Code ", 0}, {"QTY", 1}, {"qty\t", 1}, {"STRASSE", 2}, {"straße", 2},
                 {" PAD", -1}, {"PAD", -1}, {"Pad", -1}, {"COD", -1}, {"", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(t.fieldIndex(QString::fromUtf8(c.asked)), c.found);
    }
}

// Fields added one at a time lay out their rows as fields given all at once do, past the points
// where the null bitmap of a row needs another byte (9, 17, 33 ... fields), with every kind of slot.
TEST(MemTableDefinition, FieldsAddedOneByOneHoldTheSameValuesAsFieldsSetAtOnce)
{
    // Seventy fields cycle through these seven kinds, so each kind appears ten times and at
    // different places in the row.
    const FieldType kinds[] = {FieldType::WideString, FieldType::Integer, FieldType::Boolean, FieldType::Float,
                               FieldType::Date, FieldType::Memo, FieldType::Blob};
    std::vector<FieldDef> defs;
    for (int f = 0; f < 70; ++f) {
        FieldDef def;
        def.name = QStringLiteral("F%1").arg(f);
        def.type = kinds[f % 7];
        def.size = 20;
        defs.push_back(def);
    }
    // The value a cell should hold, computed from row and field alone so that filling and checking
    // agree. Every fifth cell along a row is Null. Text repeats f % 3 times, so row 1, field 0 is
    // an empty text, which must not turn into Null.
    const auto valueOf = [&](int row, int f) -> QVariant {
        if ((row + f) % 5 == 0)
            return {};
        switch (f % 7) {
        case 1:
            return qlonglong(row * 1000 + f);
        case 2:
            return (row + f) % 2 == 0;
        case 3:
            // Eighths are exact in binary, so the value read back can be compared for equality.
            return row + f / 8.0;
        case 4:
            return QDate(2024, 1, 1).addDays(row + f);
        case 6:
            return QByteArray("b").repeated(f % 4 + 1);
        default:
            return QStringLiteral("r%1f%2").arg(row).arg(f).repeated(f % 3);
        }
    };
    MemTable atOnce;
    atOnce.setFieldDefs(defs);
    MemTable oneByOne;
    for (const FieldDef &def : defs)
        oneByOne.addField(def);
    // Stops here on a mismatch, since the comparisons below go by field number and mean nothing if
    // the two layouts differ.
    ASSERT_EQ(oneByOne.fieldNames(), atOnce.fieldNames());
    for (MemTable *t : {&atOnce, &oneByOne}) {
        t->createDataSet();
        for (int row = 0; row < 6; ++row) {
            QVariantList values;
            for (int f = 0; f < 70; ++f)
                values << valueOf(row, f);
            t->appendRecord(values);
        }
        t->first();
        t->next();
        // F63 is a WideString (63 % 7 is 0), and in row 1 it starts as an empty text. The edit
        // makes the value longer, so the row has to be stored anew with all its neighbours intact.
        t->setValue(QStringLiteral("F63"), QStringLiteral("edited"));
        t->post();
    }
    for (int row = 0; row < 6; ++row) {
        for (int f = 0; f < 70; ++f) {
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg(f).toStdString());
            EXPECT_EQ(oneByOne.cell(row, f), atOnce.cell(row, f));
            // The edited cell no longer matches valueOf, so it is left out here and checked by its
            // text after the loops.
            if (!(row == 1 && f == 63)) {
                EXPECT_EQ(oneByOne.cell(row, f), valueOf(row, f));
            }
        }
    }
    EXPECT_EQ(oneByOne.cellText(1, 63), QStringLiteral("edited"));
}

TEST(MemTableDefinition, DuplicateNamesAreRefusedWhicheverWayFieldsAreGiven)
{
    struct Case
    {
        const char *name;
        QStringList names;
    };
    // In each list the last name is the one that repeats an earlier one. The checks below rely on
    // this: all names but the last must be accepted, and the error must name the last.
    const Case cases[] = {
        {"same letters", {"Code", "Qty", "Code"}},
        {"other case", {"Code", "Qty", "qTY"}},
        {"last of many", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "b"}},
        {"last of very many", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "e"}},
        {"first and last, the others apart", {"Code", "Qty", "Price", "Unit", "Note", "code"}},
        {"accented letters", {"Ann\u00e9e", "ANN\u00c9E"}},
        {"equal only when folded (Kelvin sign)", {"k", "\u212a"}},
        {"equal only when folded, the ASCII name last", {"Unit", "\u212a", "\u212aG", "kg"}},
        {"folded to ASCII, after other names beyond ASCII", {"\u00e9t\u00e9", "Qty", "k", "\u212a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FieldDef> defs;
        for (const QString &name : c.names)
            defs.push_back(FieldDef{name, FieldType::String, 10});
        MemTable atOnce;
        // Defined beforehand to show that a refused setFieldDefs changes nothing: afterwards
        // Before is still the only field.
        atOnce.addField(QStringLiteral("Before"), FieldType::Integer);
        try {
            atOnce.setFieldDefs(defs);
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            // the later of the two names, as given
            EXPECT_EQ(e.message(), QStringLiteral("Duplicate field name '%1'").arg(defs.back().name));
        }
        EXPECT_EQ(atOnce.fieldNames(), QStringList {QStringLiteral("Before")});
        MemTable oneByOne;
        for (size_t i = 0; i + 1 < defs.size(); ++i)
            oneByOne.addField(defs[i]);
        // The same list given field by field fails only at its last name, and the fields added
        // before it stay.
        EXPECT_THROW(oneByOne.addField(defs.back()), AppError);
        EXPECT_EQ(oneByOne.fieldCount(), int(defs.size()) - 1);
        // Blanks around a new name do not make it different: " Code " still clashes with Code.
        EXPECT_THROW(oneByOne.addField(QStringLiteral(" %1 ").arg(defs.front().name), FieldType::String), AppError);
    }
}

TEST(MemTableDefinition, ClosedTableRefusesRowsAndKeepsDefinitions)
{
    MemTable t;
    makeItems(t);
    t.appendRecord({QVariant(), QStringLiteral("A")});
    // Closing drops the rows but keeps the three fields, so createDataSet can open the table
    // again, empty. clear drops the fields as well.
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.fieldCount(), 3);
    EXPECT_THROW(t.append(), AppError);
    t.createDataSet();
    EXPECT_EQ(t.recordCount(), 0);
    t.clear();
    EXPECT_EQ(t.fieldCount(), 0);
}

TEST(MemTableCursor, WalksRowsAndReportsEnds)
{
    MemTable t;
    makeItems(t);
    // An empty table is at both ends at once, and its record number is 0 because no row is
    // current.
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 0);
    for (const char *code : {"A", "B", "C"})
        t.appendRecord({QVariant(), QString::fromLatin1(code), 1.5});
    EXPECT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(codes(t), (QStringList{"A", "B", "C"}));
    // The step past C sets eof but leaves the cursor on C, so the record number stays 3 and the
    // next prior gives B.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 3);
    t.prior();
    EXPECT_EQ(t.asString(1), QStringLiteral("B"));
    EXPECT_FALSE(t.eof());
    // The first of these two steps goes from B to A. The second finds no earlier row, which sets
    // bof and leaves the cursor on record 1.
    t.prior();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    t.setRecNo(2);
    EXPECT_EQ(t.asString(1), QStringLiteral("B"));
    t.last();
    // Going to the last row sets eof at once, without a further next.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.value(0).toLongLong(), 3);
}

TEST(MemTableEditing, NullIsDistinctFromEmptyText)
{
    MemTable t;
    makeItems(t);
    t.append();
    // A default QString is still a text value, so the field becomes empty text. A variant that has
    // the type QString but holds no value would make it Null instead.
    t.setValue(QStringLiteral("Code"), QString());
    EXPECT_FALSE(t.isNull(1));
    t.fieldByName(QStringLiteral("Qty")).setAsString(QString());
    EXPECT_TRUE(t.isNull(2)); // "" into a number is Null
    // Posting succeeds because a required field only refuses Null, and Code holds an empty text.
    t.post();
    EXPECT_FALSE(t.isNull(1));
    EXPECT_EQ(t.asString(1), QString());
    t.fieldByName(QStringLiteral("Code")).clear();
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Code")).isNull());
    // Reading a Null number gives 0.0, so a caller who must tell the two apart has to ask isNull.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Qty")).asFloat(), 0.0);
}

// Each posted row is written afresh: a text that ends halfway through a character leaves nothing
// behind for the next row's texts, whether the row is new or rewritten.
TEST(MemTableEditing, ATextCutInTheMiddleOfACharacterLeavesTheNextRowAlone)
{
    MemTable t;
    t.addField(QStringLiteral("Name"), FieldType::WideString, 20);
    t.addField(QStringLiteral("Note"), FieldType::WideString, 20);
    t.createDataSet();
    const QString cut = QStringLiteral("a") + QChar(0xD83D); // the first half of a surrogate pair
    // The first pass checks a row newly added after the cut text. The second rewrites both rows,
    // the one with the cut text first, and checks that the second row's untouched Name survives.
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "new");
        t.emptyDataSet();
        t.append();
        t.setValue(0, QStringLiteral("first"));
        t.setValue(1, cut);
        t.post();
        t.append();
        t.setValue(0, QStringLiteral("b"));
        t.post();
        if (rewrite) {
            t.first();
            t.setValue(0, QStringLiteral("first again"));
            t.post();
            t.last();
            t.setValue(1, QStringLiteral("c"));
            t.post();
        }
        EXPECT_EQ(t.cell(1, 0).toString(), QStringLiteral("b"));
    }
}

// A text with half a surrogate pair is kept as UTF-8 conversion gives it, however the row is
// written, and nothing of it reaches the texts after it in the row.
TEST(MemTableEditing, AHalfSurrogatePairStaysInItsOwnField)
{
    const QChar high(0xD83D), low(0xDE00);
    // Together high and low form one character. The rows place a lone half at the end, at the
    // start and in the middle of a text, and the last row also holds a whole pair, which must stay
    // whole.
    const QStringList texts[] = {
        {QStringLiteral("a") + high, QStringLiteral("bc"), QStringLiteral("d") + high},
        {QString(low) + QStringLiteral("a"), QStringLiteral("b") + high + QStringLiteral("c"), QStringLiteral("é")},
        {QStringLiteral("ü") + high, QStringLiteral("ok"), QStringLiteral("x") + high + low},
    };
    const auto make = [](MemTable &t) {
        for (const char *name : {"A", "B", "C"})
            t.addField(QLatin1String(name), FieldType::WideString, 20);
        t.createDataSet();
    };
    for (const QStringList &row : texts) {
        // The row is traced as hex, since a lone half has no readable form in the test output.
        SCOPED_TRACE(row.join(QLatin1Char('|')).toUtf8().toHex().constData());
        // One table for each way of writing a row: field by field and posted, all at once, and
        // cell by cell over a row of Nulls. The three must store the same bytes.
        MemTable posted, appended, written;
        make(posted);
        make(appended);
        make(written);
        posted.append();
        for (int f = 0; f < 3; ++f)
            posted.setValue(f, row[f]);
        posted.post();
        appended.appendRecord({row[0], row[1], row[2]});
        written.appendRecord({QVariant(), QVariant(), QVariant()});
        for (int f = 0; f < 3; ++f)
            written.setCell(0, f, row[f]);
        for (const MemTable *t : {&posted, &appended, &written}) {
            // Each field is compared with Qt's own conversion of its text alone, so the test does
            // not fix what Qt puts in place of a lone half.
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(t->physicalUtf8(0, f), row[f].toUtf8()) << "field " << f;
        }
    }
}

TEST(MemTableEditing, WriteInBrowseStartsEditAndMovingPosts)
{
    MemTable t;
    makeItems(t);
    t.appendRecord({QVariant(), QStringLiteral("A"), 1});
    t.appendRecord({QVariant(), QStringLiteral("B"), 2});
    t.first();
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    t.fieldByName(QStringLiteral("Qty")).setValue(10);
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    t.next(); // posts
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    t.first();
    EXPECT_EQ(t.value(2).toDouble(), 10.0);

    // This write opens a new edit, so cancel goes back to the last posted value, the 10, and not
    // to the 2 the row began with.
    t.setValue(2, 99);
    t.cancel();
    EXPECT_EQ(t.value(2).toDouble(), 10.0);

    t.append();
    t.setValue(1, QStringLiteral("C"));
    EXPECT_EQ(t.recordCount(), 2); // not in the view before it is posted
    EXPECT_TRUE(t.locate(QStringLiteral("Code"), QStringLiteral("A"))); // moving posts the new row
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(codes(t), (QStringList{"A", "B", "C"}));
}

TEST(MemTableEditing, EditOnEmptyTableInserts)
{
    MemTable t;
    makeItems(t);
    // There is no current row to edit, so the write starts a new row instead of an edit.
    t.setValue(1, QStringLiteral("X"));
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(MemTableEditing, InsertGoesBeforeTheCurrentRow)
{
    MemTable t;
    makeItems(t);
    for (const char *code : {"A", "C"})
        t.appendRecord({QVariant(), QString::fromLatin1(code)});
    t.last();
    // The cursor is on C, so the new row takes record 2 and C becomes record 3. After the post the
    // cursor stays on the new row.
    t.insert();
    t.setValue(1, QStringLiteral("B"));
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(codes(t), (QStringList{"A", "B", "C"}));
}

TEST(MemTableEditing, RequiredFieldIsCheckedOnPost)
{
    MemTable t;
    makeItems(t);
    t.append();
    t.setValue(2, 5);
    try {
        t.post();
        FAIL() << "posted without Code";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'Code' must have a value"));
    }
    // A refused post keeps the row open, so its value can still be supplied or the row given up
    // with cancel.
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 0);
    // appendRecord cleans up after itself: when the row is refused it throws, but leaves the table
    // in Browse with nothing pending.
    EXPECT_THROW(t.appendRecord({QVariant(), QVariant(), 1}), AppError);
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.recordCount(), 0);
}

TEST(MemTableEditing, ATextValueHoldingNothingIsNullWhileEditing)
{
    // A text given for a text field is kept as it is, but one that holds nothing is still Null:
    // read back as Null and refused for a required field.
    MemTable t;
    makeItems(t);
    t.append();
    t.setValue(2, 5);
    t.setValue(1, QVariant(QMetaType::fromType<QString>()));
    EXPECT_TRUE(t.isNull(1));
    EXPECT_THROW(t.post(), AppError);
    // The refused post left the insert open, so giving the value now is enough for the second post
    // to pass.
    t.setValue(1, QStringLiteral("A"));
    EXPECT_FALSE(t.isNull(1));
    t.post();
    EXPECT_EQ(codes(t), (QStringList{"A"}));
}

TEST(MemTableEditing, AutoIncrementNumbersNewRowsAndFollowsGivenValues)
{
    MemTable t;
    makeItems(t);
    t.appendRecord({QVariant(), QStringLiteral("A")});
    // A number given by the caller is kept and moves the counter along: after 1 and 10 the next
    // row gets 11, not 2.
    t.appendRecord({10, QStringLiteral("B")});
    t.appendRecord({QVariant(), QStringLiteral("C")});
    EXPECT_EQ(codes(t, QStringLiteral("Seq")), (QStringList{"1", "10", "11"}));
}

TEST(MemTableEditing, RemoveAndEmpty)
{
    MemTable t;
    makeItems(t);
    for (const char *code : {"A", "B", "C", "D"})
        t.appendRecord({QVariant(), QString::fromLatin1(code)});
    // the usual loop: delete some rows while walking
    t.first();
    // remove leaves the cursor on the row that follows, so next is called only for rows that are
    // kept; after B is removed, a next would skip C. Removing D, the last row, has to set eof or
    // the loop would not end.
    while (!t.eof()) {
        if (t.asString(1) == QLatin1String("B") || t.asString(1) == QLatin1String("D"))
            t.remove();
        else
            t.next();
    }
    EXPECT_EQ(codes(t), (QStringList{"A", "C"}));
    t.emptyDataSet();
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_THROW(t.remove(), AppError);
}

TEST(MemTableEditing, ConversionsOfTypedText)
{
    MemTable t;
    t.addField(QStringLiteral("N"), FieldType::Integer);
    t.addField(QStringLiteral("F"), FieldType::Float);
    t.addField(QStringLiteral("B"), FieldType::Boolean);
    t.addField(QStringLiteral("D"), FieldType::Date);
    t.addField(QStringLiteral("T"), FieldType::String, 5);
    t.createDataSet();
    t.append();
    // Blanks around a number are ignored.
    t.setAsString(QStringLiteral("N"), QStringLiteral(" 42 "));
    t.setAsString(QStringLiteral("F"), QStringLiteral("1234.5"));
    t.setAsString(QStringLiteral("B"), QStringLiteral("T"));
    t.setAsString(QStringLiteral("D"), QStringLiteral("2024-02-29"));
    t.setAsString(QStringLiteral("T"), QStringLiteral("Y"));
    EXPECT_EQ(t.value(0).toLongLong(), 42);
    EXPECT_EQ(t.asString(QStringLiteral("F")), QStringLiteral("1234.5"));
    // A Boolean reads back as the word True, whatever accepted form was typed, here T.
    EXPECT_EQ(t.asString(QStringLiteral("B")), QStringLiteral("True"));
    EXPECT_EQ(t.value(3).toDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(t.fieldByName(QStringLiteral("T")).asBoolean());
    // The fraction is dropped: 1234.5 gives 1234, not 1235.
    EXPECT_EQ(t.fieldByName(QStringLiteral("F")).asInteger(), 1234);
    EXPECT_THROW(t.setAsString(QStringLiteral("N"), QStringLiteral("abc")), AppError);
    // 2024 is a leap year, so 29 February was accepted above, while the 30th is no date and is
    // refused, not moved into March.
    EXPECT_THROW(t.setAsString(QStringLiteral("D"), QStringLiteral("2024-02-30")), AppError);
    // The two refused texts neither ended the insert nor spoiled it, so the row can still be
    // posted.
    t.post();
}

TEST(MemTableNested, DetailTablesAreMadeOnDemandPerRow)
{
    MemTable t;
    t.addField(QStringLiteral("Code"), FieldType::String, 10);
    FieldDef uom;
    uom.name = QStringLiteral("sdsUOM");
    uom.type = FieldType::DataSet;
    uom.nested = {FieldDef{QStringLiteral("UOM"), FieldType::String, 10, false, false, {}}};
    t.addField(uom);
    t.createDataSet();
    t.appendRecord({QStringLiteral("A")});
    t.appendRecord({QStringLiteral("B")});
    // nestedAt only looks: it takes a row and a field number and returns null until detail or
    // nestedTable has made the table for that row.
    EXPECT_EQ(t.nestedAt(0, 1), nullptr); // nothing made until asked
    t.first();
    t.detail(QStringLiteral("sdsUOM")).appendRecord({QStringLiteral("UNIT")});
    t.next();
    // Each row has a detail table of its own, so the UNIT line added under A does not show under
    // B.
    EXPECT_EQ(t.fieldByName(QStringLiteral("sdsUOM")).nestedTable().recordCount(), 0);
    t.first();
    EXPECT_EQ(t.detail(1).recordCount(), 1);
    EXPECT_NE(t.nestedAt(0, 1), nullptr);

    // a detail filled while its master row is being inserted arrives with the row
    t.append();
    t.setValue(0, QStringLiteral("C"));
    // The master row is not stored yet, so this detail table belongs to the pending row and must
    // go along with it when it is posted.
    t.detail(1).appendRecord({QStringLiteral("BOX")});
    t.post();
    EXPECT_EQ(t.detail(1).recordCount(), 1);

    MemTable copy;
    copy.copyFrom(t);
    copy.last();
    EXPECT_EQ(copy.detail(1).asString(0), QStringLiteral("BOX"));
    // The copy has made its own nested table. Were it shared, a change to the copy's details would
    // show in the original.
    EXPECT_NE(&copy.detail(1), &t.detail(1));
}

// A copy holds every value of every kind as the original does, Null told from an empty text, and
// replaces whatever the target held before; its fields are found by name.
TEST(MemTableCopy, CopyHoldsEveryValueAndReplacesTheTarget)
{
    MemTable original;
    TableSamples::fillAllTypes(original);
    original.last();
    original.edit();
    // This row gets an empty text in Code and a Null in Wide, so a copy that mixed up the two
    // would be noticed.
    original.setValue(QStringLiteral("Code"), QString::fromLatin1(""));
    original.setValue(QStringLiteral("Wide"), QVariant());
    original.post();

    MemTable copy;
    // The target is given a field and a row of its own first. Both must be gone after copyFrom,
    // and so must the old name from the lookup.
    copy.addField(QStringLiteral("Other"), FieldType::Integer);
    copy.createDataSet();
    copy.appendRecord({7});
    copy.copyFrom(original);

    EXPECT_EQ(TableSamples::difference(original, copy), QString());
    EXPECT_EQ(copy.fieldIndex(QStringLiteral("wide")), 3);
    EXPECT_EQ(copy.fieldIndex(QStringLiteral("OTHER")), -1);
    copy.last();
    EXPECT_TRUE(copy.fieldByName(QStringLiteral("Wide")).isNull());
    EXPECT_FALSE(copy.fieldByName(QStringLiteral("Code")).isNull());
    EXPECT_EQ(copy.asString(QStringLiteral("Code")), QString());

    copy.first();
    copy.edit();
    copy.setValue(QStringLiteral("Wide"), QStringLiteral("changed"));
    copy.post();
    original.first();
    // The edit of the copy's first row has not reached the original, so the two share no row that
    // can be changed.
    EXPECT_EQ(original.asString(QStringLiteral("Wide")), QStringLiteral("Grüße 日本"));
}

TEST(MemTableLink, DetailShowsRowsOfTheCurrentMaster)
{
    MemTable docs;
    docs.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    docs.createDataSet();
    for (const char *no : {"D1", "D2", "D3"})
        docs.appendRecord({QString::fromLatin1(no)});
    MemTable lines;
    lines.addField(QStringLiteral("DOCNO"), FieldType::String, 10);
    lines.addField(QStringLiteral("Item"), FieldType::String, 10);
    lines.createDataSet();
    lines.appendRecord({QStringLiteral("D1"), QStringLiteral("a")});
    lines.appendRecord({QStringLiteral("D2"), QStringLiteral("b")});
    lines.appendRecord({QStringLiteral("D1"), QStringLiteral("c")});

    QSignalSpy reset(&lines, &MemTable::structureChanged);
    // The lines see only rows whose key equals that of the current docs row. The detail field is
    // defined as DOCNO, and it is found because names ignore letter case.
    lines.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("DocNo"));
    docs.first();
    EXPECT_EQ(codes(lines, QStringLiteral("Item")), (QStringList{"a", "c"}));
    docs.next();
    EXPECT_EQ(codes(lines, QStringLiteral("Item")), (QStringList{"b"}));
    EXPECT_GE(reset.count(), 2); // views of the detail start again when the master moves
    docs.next();
    EXPECT_EQ(lines.recordCount(), 0);
    lines.append(); // a new detail row takes the master's key
    lines.setValue(1, QStringLiteral("d"));
    lines.post();
    // The key was never written by hand: D3 was filled in from the master's current row, which is
    // also why the new line stays visible after its post.
    EXPECT_EQ(lines.asString(0), QStringLiteral("D3"));
    EXPECT_EQ(lines.recordCount(), 1);

    // giving a detail row another key moves it out of this master's rows
    while (!lines.isEmpty())
        lines.setCell(0, 0, QStringLiteral("D9"));
    // The loop ends because each line given the key D9 leaves the view at once. Back on D1, the
    // lines a and c are visible as before.
    docs.first();
    EXPECT_EQ(lines.recordCount(), 2);

    lines.clearMasterLink();
    // Without the link all rows show: the three original lines and d, which no master showed while
    // its key was D9.
    EXPECT_EQ(lines.recordCount(), 4);
    EXPECT_THROW(lines.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("Nope")), AppError);
    lines.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("DocNo"));
    // lines already follows docs, so the reverse link would have each table wait on the other's
    // cursor.
    EXPECT_THROW(docs.setMasterLink(&lines, QStringLiteral("DocNo"), QStringLiteral("DocNo")), AppError); // no cycles
}

TEST(MemTableLink, ALinkMayIgnoreLetterCaseOnEveryKeyField)
{
    MemTable docs;
    docs.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    docs.addField(QStringLiteral("Code"), FieldType::WideString, 10);
    docs.createDataSet();
    docs.appendRecord({QStringLiteral("IV-1"), QStringLiteral("C1")});
    MemTable lines;
    lines.addField(QStringLiteral("DOCNO"), FieldType::String, 10);
    lines.addField(QStringLiteral("_CoCode"), FieldType::WideString, 10);
    lines.addField(QStringLiteral("Item"), FieldType::String, 10);
    lines.createDataSet();
    lines.appendRecord({QStringLiteral("IV-1"), QStringLiteral("C1"), QStringLiteral("a")});
    lines.appendRecord({QStringLiteral("iv-1"), QStringLiteral("c1"), QStringLiteral("b")});
    lines.appendRecord({QStringLiteral("iv-1"), QStringLiteral("C2"), QStringLiteral("c")});
    lines.appendRecord({QStringLiteral("IV-1 "), QStringLiteral("C1"), QStringLiteral("d")});

    // Both keys must match, ignoring case only: b matches through iv-1 and c1, c fails on C2, and
    // d fails because its trailing blank still counts.
    lines.setMasterLink(&docs, QStringLiteral("DocNo;Code"), QStringLiteral("DOCNO;_CoCode"), true);
    EXPECT_EQ(codes(lines, QStringLiteral("Item")), (QStringList{"a", "b"}));
    // the exact link stays the default
    lines.setMasterLink(&docs, QStringLiteral("DocNo;Code"), QStringLiteral("DOCNO;_CoCode"));
    // Setting the link again replaces the earlier one, so b, which differs in letter case, drops
    // out.
    EXPECT_EQ(codes(lines, QStringLiteral("Item")), (QStringList{"a"}));
}

TEST(MemTableSignals, DisabledControlsSendOneResetAtTheEnd)
{
    MemTable t;
    makeItems(t);
    QSignalSpy reset(&t, &MemTable::structureChanged);
    QSignalSpy inserted(&t, &MemTable::rowsInserted);
    QSignalSpy changed(&t, &MemTable::rowChanged);
    t.disableControls();
    // Calls nest, so two disables need two enables. The first enable sends nothing, and the second
    // sends one structureChanged for everything done meanwhile.
    t.disableControls();
    for (int i = 0; i < 5; ++i)
        t.appendRecord({QVariant(), QStringLiteral("X")});
    t.first();
    t.setValue(2, 1);
    t.post();
    t.enableControls();
    EXPECT_EQ(reset.count(), 0);
    t.enableControls();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    t.appendRecord({QVariant(), QStringLiteral("Y")});
    EXPECT_EQ(inserted.count(), 1);
    // The first argument of rowsInserted is the row's position from 0, so the sixth row reports 5.
    EXPECT_EQ(inserted.at(0).at(0).toInt(), 5);
}

// cellUtf8 answers the common table straight from its rows; in every other state of the table it
// must still give what cellText gives, or say that it cannot.
TEST(MemTableRead, Utf8CellsAreTheCellTextsInEveryKindOfView)
{
    // The names include a Null (third row) and an empty text (fourth row), the two values that are
    // easiest to confuse when read as bytes.
    const auto makeLines = [](MemTable &t) {
        t.addField(QStringLiteral("DocNo"), FieldType::String, 10);
        t.addField(QStringLiteral("Qty"), FieldType::Integer);
        t.addField(QStringLiteral("Name"), FieldType::WideString, 20);
        t.createDataSet();
        t.appendRecord({QStringLiteral("D2"), 2, QStringLiteral("bolt")});
        t.appendRecord({QStringLiteral("D1"), 1, QStringLiteral("Äpfel")});
        t.appendRecord({QStringLiteral("D1"), 3, QVariant()});
        t.appendRecord({QStringLiteral("D3"), 1, QString(QLatin1String(""))});
    };
    MemTable docs;
    docs.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    docs.createDataSet();
    docs.appendRecord({QStringLiteral("D1")});
    docs.appendRecord({QStringLiteral("D2")});

    const struct
    {
        const char *name;
        std::function<void(MemTable &)> setUp;
        // View row, from 0, that has an unposted edit and so cannot be read as stored bytes.
        int editedRow; // -1: none
    } cases[] = {
        {"in the order the rows came", [](MemTable &) {}, -1},
        {"ordered", [](MemTable &t) { t.setIndexFieldNames(QStringLiteral("DocNo;Qty")); }, -1},
        {"filtered", [](MemTable &t) {
             t.setFilterText(QStringLiteral("Qty = 1"));
             t.setFiltered(true);
         }, -1},
        {"linked to a master that moved after the view was read", [&docs](MemTable &t) {
             t.setMasterLink(&docs, QStringLiteral("DocNo"), QStringLiteral("DocNo"));
             docs.first();
             QByteArrayView first;
             // Reading once here makes the table settle its view for D1. The master then moves on,
             // and the checks must get the rows of D2, not the view that was read before.
             t.cellUtf8(0, 2, first);
             docs.next();
         }, -1},
        {"a row being edited", [](MemTable &t) {
             // Record 2 is view row 1, hence the 1 as the edited row. The write below it opens the
             // edit.
             t.setRecNo(2);
             t.setValue(2, QStringLiteral("being edited"));
         }, 1},
        {"a row being appended", [](MemTable &t) {
             t.append();
             // The new row is not part of the view until it is posted, so the four existing rows
             // all stay readable and no edited row is named.
             t.setValue(2, QStringLiteral("new"));
         }, -1},
        {"while controls are disabled", [](MemTable &t) { t.disableControls(); }, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        makeLines(t);
        c.setUp(t);
        // Starts one row before the view and ends one after it, to check that a row out of range
        // returns false and does not throw.
        for (int row = -1; row <= t.recordCount(); ++row) {
            for (int field = 0; field < t.fieldCount(); ++field) {
                SCOPED_TRACE(testing::Message() << "row " << row << " field " << field);
                QByteArrayView utf8;
                const bool read = t.cellUtf8(row, field, utf8);
                // Field 1 is the Integer Qty, whose cells are not stored as text, so cellUtf8 has
                // to decline it in each row.
                const bool readable = row >= 0 && row < t.recordCount() && field != 1 && row != c.editedRow;
                EXPECT_EQ(read, readable);
                if (read) {
                    EXPECT_EQ(QString::fromUtf8(utf8), t.cellText(row, field));
                    // A Null cell gives a null view, while an empty text gives a view that is
                    // empty but not null, so callers can tell them apart without a second call.
                    EXPECT_EQ(utf8.isNull(), !t.cell(row, field).isValid());
                }
            }
        }
        QByteArrayView utf8;
        // Unlike a row, a field number out of range is an error and throws, on either side of the
        // range.
        EXPECT_THROW(t.cellUtf8(0, t.fieldCount(), utf8), AppError);
        EXPECT_THROW(t.cellUtf8(0, -1, utf8), AppError);
    }
}

