/*
 * Checks that SetLookup, which asks for many values in few statements, answers as a separate
 * statement for each value would. A set is built, ask() sends it the values, and answer() is then
 * read value by value; where the set cannot be sure it has to say Unknown. The agents live in the
 * company that the test program shares. The two suites without a fixture compare static helpers of
 * SetLookup with SqlText and Qt.
 */
#include "SetLookup.h"

#include "ServicesCompany.h"

#include "DataPacket.h"
#include "MemTable.h"
#include "SqlText.h"

#include <gtest/gtest.h>

namespace {

// Agents whose descriptions a set is asked for: one description held once, one held twice, one
// with a quote.
class SetLookupTest : public testing::Test
{
protected:
    // gtest runs this once before the first test of the suite, so the rows are not inserted again
    // for each fixture. run() commits each insert through its own server, which lets the server of
    // a fixture read them.
    static void SetUpTestSuite()
    {
        ServicesCompany &company = ServicesCompany::shared();
        for (const auto &[code, description] : {std::pair {"SL-S", "Solo"}, std::pair {"SL-T1", "Twin"}, std::pair {"SL-T2", "Twin"},
                                                std::pair {"SL-Q", "O'Quote"}})
            company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES (?, ?)"),
                        {QString::fromLatin1(code), QString::fromLatin1(description)});
    }

    // What the value's own statement answers: the codes of its rows, trimmed.
    QStringList single(const QStringList &value)
    {
        QString statement = QStringLiteral("SELECT Code FROM AGENT WHERE Description=") + SqlText::QuotedStr(value[0]);
        // The optional second part narrows the rows by code: Twin alone gives SL-T1 and SL-T2,
        // Twin with SL-T2 gives one row.
        if (value.size() > 1)
            statement += QStringLiteral(" AND Code=") + SqlText::QuotedStr(value[1]);
        MemTable rows;
        DataPacket::read(rows, kestrix.DBManager().Execute(statement));
        QStringList codes;
        for (int row = 0; row < rows.recordCount(); ++row)
            codes << rows.cellText(row, 0).trimmed();
        return codes;
    }

    CountingKestrix kestrix{ServicesCompany::shared().location};
};

TEST_F(SetLookupTest, ASetAnswersWhatItKnowsForCertainAsTheValuesOwnStatementWould)
{
    const struct
    {
        QStringList value;
        SetLookup::Outcome outcome;
        QString code;
    } cases[] = {
        {{QStringLiteral("Solo")}, SetLookup::Outcome::Found, QStringLiteral("SL-S")},
        // Kestrix does not count trailing blanks.
        {{QStringLiteral("Solo  ")}, SetLookup::Outcome::Found, QStringLiteral("SL-S")},
        {{QStringLiteral("O'Quote")}, SetLookup::Outcome::Found, QStringLiteral("SL-Q")},
        {{QStringLiteral("Nobody")}, SetLookup::Outcome::None, {}},
        // Another letter case: a collation might take it as equal, so the set leaves it.
        {{QStringLiteral("solo")}, SetLookup::Outcome::Unknown, {}},
        // Two rows that name different agents: the statement's order would decide.
        {{QStringLiteral("Twin")}, SetLookup::Outcome::Unknown, {}},
        {{QStringLiteral("Twin"), QStringLiteral("SL-T2")}, SetLookup::Outcome::Found, QStringLiteral("SL-T2")},
        {{QStringLiteral("Twin"), QStringLiteral("SL-S")}, SetLookup::Outcome::None, {}},
        // Longer than any literal the set sends.
        {{QString(2000, QLatin1Char('L'))}, SetLookup::Outcome::Unknown, {}},
    };
    // A value lists its parts in the order Description, Code and may stop after the first, so one
    // set serves both the one-part and the two-part cases. The last list names the fields that a
    // Found answer returns.
    SetLookup set(QStringLiteral("SELECT Code, Description FROM AGENT WHERE "), QStringLiteral("Description"), QString(),
                  {QStringLiteral("Description"), QStringLiteral("Code")}, {QStringLiteral("Code")});
    QList<QStringList> values;
    for (const auto &c : cases)
        values << c.value;
    set.ask(kestrix, values);
    set.ask(kestrix, values);
    // Counted before the loop below, since single() runs its statements through the same server.
    EXPECT_EQ(kestrix.statements.size(), 1) << "one set, and values asked once";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.join(QLatin1Char('/')).left(40).toStdString());
        const SetLookup::Answer answer = set.answer(c.value);
        EXPECT_EQ(answer.outcome, c.outcome);
        if (c.outcome == SetLookup::Outcome::Found) {
            EXPECT_EQ(answer.fields, QStringList {c.code});
        }
        // Unknown makes no claim about the rows, so there is nothing to compare: Twin alone would
        // give two codes here.
        if (c.outcome != SetLookup::Outcome::Unknown) {
            EXPECT_EQ(single(c.value), c.code.isEmpty() ? QStringList() : QStringList {c.code});
        }
    }
}

// The limits of a set count a value by its literal as the statement sends it.
TEST(SetLookupLiteral, BytesAreThoseOfTheQuotedValueInUtf8)
{
    // O'Neil has 6 characters, its quote is doubled and two quotes enclose it, which makes 9
    // bytes. U+00DC takes 2 bytes in UTF-8, so 4 with its quotes, and 999 quotes become 1998 plus
    // 2, so 2000.
    const QString values[] = {QString(),
                              QStringLiteral("ABC"),
                              QStringLiteral("O'Neil"),
                              QStringLiteral("''"),
                              QStringLiteral("\u00DC"),
                              QStringLiteral("\u00E9'x"),
                              QStringLiteral("\U0001F600"),
                              QString(QChar(0xD800)) + QStringLiteral("A"),
                              QString(999, QLatin1Char('\''))};
    for (const QString &value : values) {
        SCOPED_TRACE(value.left(12).toStdString());
        EXPECT_EQ(SetLookup::literalBytes(value), SqlText::QuotedStr(value).toUtf8().size());
    }
}

TEST(SetLookupFolding, KeysFoldAsQtFoldsThem)
{
    // The signs before Zz stand directly beside A to Z and a to z in ASCII, so a range check that
    // is one off would show. Letters beyond ASCII come first, last and as a surrogate pair, to
    // catch a shortcut meant for plain ASCII.
    const QString values[] = {QString(),
                              QStringLiteral(""),
                              QStringLiteral("IV-0001/a"),
                              QStringLiteral("iv-0001/a"),
                              QStringLiteral("ZA"),
                              QStringLiteral("@[`{Zz"),
                              QStringLiteral("\u00C4BC"),
                              QStringLiteral("AB\u00C4"),
                              QStringLiteral("Stra\u00DFE"),
                              QStringLiteral("\u03A3\u03C2"),
                              QStringLiteral("A\U0001041C")};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString folded = SetLookup::caseFolded(value);
        EXPECT_EQ(folded, value.toCaseFolded());
        // A null and an empty QString compare equal, so the check above cannot tell them apart.
        EXPECT_EQ(folded.isNull(), value.isNull());
    }
}

TEST_F(SetLookupTest, ValuesOfARefusedSetOrBeyondItsLimitsAreLeftUnknown)
{
    SetLookup refused(QStringLiteral("SELECT Code, Nothing FROM AGENT WHERE "), QStringLiteral("Nothing"), QString(),
                      {QStringLiteral("Nothing")}, {QStringLiteral("Code")});
    refused.ask(kestrix, {{QStringLiteral("Solo")}});
    EXPECT_EQ(refused.answer({QStringLiteral("Solo")}).outcome, SetLookup::Outcome::Unknown);

    // 450 values go in three statements of at most 200; each is answered.
    SetLookup many(QStringLiteral("SELECT Code FROM AGENT WHERE "), QStringLiteral("Code"), QString(), {QStringLiteral("Code")},
                   {QStringLiteral("Code")});
    QList<QStringList> values;
    // Only the last value names an agent; sent in this order, it falls in the third statement,
    // with 50 values after two of 200.
    for (int i = 0; i < 450; ++i)
        values << QStringList {i == 449 ? QStringLiteral("SL-S") : QStringLiteral("NONE-%1").arg(i)};
    const qsizetype before = kestrix.statements.size();
    many.ask(kestrix, values);
    EXPECT_EQ(kestrix.statements.size() - before, 3);
    EXPECT_EQ(many.answer({QStringLiteral("NONE-0")}).outcome, SetLookup::Outcome::None);
    EXPECT_EQ(many.answer({QStringLiteral("SL-S")}).fields, QStringList {QStringLiteral("SL-S")});
    // None needs a value that was asked and had no row; one never asked stays Unknown.
    EXPECT_EQ(many.answer({QStringLiteral("NEVER-ASKED")}).outcome, SetLookup::Outcome::Unknown);
}

} // namespace
