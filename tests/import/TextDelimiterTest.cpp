/*
 * Exercises the question for a text file's column delimiter against a throwaway option file in
 * which ";" is already kept. Each test hands askFor a callback with a scripted answer and then
 * reads back through of which delimiter a file would be read with. The callback also records what
 * it was asked, so a test can tell a question that was cancelled from one that was never put.
 */
#include "TextDelimiter.h"

#include "AppError.h"
#include "MemTable.h"
#include "OptionStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TextDelimiterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MemTable table;
        DefineOptionTable(table);
        SaveOptionFile(table, options);
        WriteOption(options, QStringLiteral("CSVChar"), QStringLiteral(";"), QStringLiteral("Memo"));
    }

    // Answers the question with answer and notes what it offered.
    TextDelimiter::Ask answering(std::optional<QString> answer)
    {
        // Title, label and initial value become one entry, so the size of asked is the number of
        // questions. The answer is captured by copy and outlives this call, but the callback
        // writes into the fixture and must not outlive that. An answer of nullopt plays the
        // cancelled dialog.
        return [this, answer](const QString &title, const QString &label, const QString &initial) {
            asked << title + QLatin1Char('|') + label + QLatin1Char('|') + initial;
            return answer;
        };
    }

    // Must stay declared before options: members are initialised in declaration order, and the
    // path is built from this folder.
    QTemporaryDir folder;
    const QString options = QDir(folder.path()).filePath(QStringLiteral("options.ini"));
    QStringList asked;
};

TEST_F(TextDelimiterTest, ATextFileAsksOfferingTheKeptDelimiterAndKeepsTheAnswer)
{
    // Asked for an upper-case .CSV and read back for a .txt: the kept delimiter belongs to text
    // files in general, not to one file or extension.
    TextDelimiter::askFor(options, QStringLiteral("/in/rows.CSV"), answering(QStringLiteral("|")));
    EXPECT_EQ(asked, QStringList {QStringLiteral("Enter Your Delimiter Value...|Delimiter Value :|;")});
    EXPECT_EQ(TextDelimiter::of(options, QStringLiteral("/in/rows.txt")), QStringLiteral("|"));
}

TEST_F(TextDelimiterTest, ACancelledQuestionKeepsTheOldDelimiter)
{
    TextDelimiter::askFor(options, QStringLiteral("rows.txt"), answering(std::nullopt));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(TextDelimiter::of(options, QStringLiteral("rows.txt")), QStringLiteral(";"));
}

// A blank answer is no delimiter: the old one stays, and the refusal says what to type.
TEST_F(TextDelimiterTest, ABlankAnswerKeepsTheOldDelimiterAndSaysWhatToType)
{
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        try {
            TextDelimiter::askFor(options, QStringLiteral("/in/rows.csv"), answering(blank));
            ADD_FAILURE() << "a blank answer was taken";
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("No delimiter was given. Type the character that separates the columns of "
                                                      "/in/rows.csv: \",\" or \";\", or \"\\t\" for a tab."));
        }
        EXPECT_EQ(TextDelimiter::of(options, QStringLiteral("rows.csv")), QStringLiteral(";"));
    }
}

TEST_F(TextDelimiterTest, AWorkbookAsksNothingAndIsReadWithoutDelimiter)
{
    TextDelimiter::askFor(options, QStringLiteral("book.xlsx"), answering(QStringLiteral("|")));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(TextDelimiter::of(options, QStringLiteral("book.xlsx")), QString());
    EXPECT_EQ(TextDelimiter::of(options, QStringLiteral("rows.csv")), QStringLiteral(";"));
}
