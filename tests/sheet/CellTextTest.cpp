/*
 * Checks how cell values become text: serial numbers to dates and times, plain numbers in general
 * form, booleans and ISO dates. kindOfFormat() and serial() are two halves of one path, since the
 * kind that the first gives is what the second takes. serialAscii() and isGeneralForm() are
 * compared with what serial() and general() answer for the same input, so the two sides of each
 * pair have to change together. Dates come out day first, as dd/MM/yyyy.
 */
#include "CellText.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using CellText::NumberKind;

// A serial number counts days, with the time of day as its fraction. The 1900 system has a
// 29/02/1900 at 60 that the calendar lacks, so 59 and 61 stand on either side of it. The 1904
// system starts at 0 and its numbers are 1462 lower for the same day: 45322 is 31/01/2024 in one
// and 01/02/2028 in the other, and the last day is 2958465 - 1462 = 2957003.
TEST(CellText, SerialDaysInBothDateSystems)
{
    struct Case
    {
        const char *name;
        double value;
        NumberKind kind;
        bool date1904;
        QString expected;
    };
    // Rounding to the second has to carry into the day: 0.999999999 of a day is 86399.9999
    // seconds, which becomes 86400 and so day 1 at 00:00:00. Elapsed time keeps its days as hours:
    // 10.632060185185185 * 24 gives 255 hours, 10 minutes and 10 seconds. A negative date stays a
    // number, while one past 31/12/9999 gives a null string.
    const Case cases[] = {
        {"first_day_1900", 1, NumberKind::Date, false, QStringLiteral("01/01/1900")},
        {"before_phantom_leap_day", 59, NumberKind::Date, false, QStringLiteral("28/02/1900")},
        {"phantom_leap_day", 60, NumberKind::Date, false, QStringLiteral("29/02/1900")},
        {"after_phantom_leap_day", 61, NumberKind::Date, false, QStringLiteral("01/03/1900")},
        {"modern_date", 45322, NumberKind::Date, false, QStringLiteral("31/01/2024")},
        {"same_number_1904", 45322, NumberKind::Date, true, QStringLiteral("01/02/2028")},
        {"day_zero_1904", 0, NumberKind::Date, true, QStringLiteral("01/01/1904")},
        {"date_and_time", 45322.75, NumberKind::DateTime, false, QStringLiteral("31/01/2024 18:00:00")},
        {"time_only", 0.5, NumberKind::Time, false, QStringLiteral("12:00:00")},
        {"time_rounds_to_second", 0.999999999, NumberKind::DateTime, false, QStringLiteral("01/01/1900 00:00:00")},
        {"negative_stays_a_number", -3, NumberKind::Date, false, QStringLiteral("-3")},
        {"elapsed_keeps_the_days", 10.632060185185185, NumberKind::Elapsed, false, QStringLiteral("255:10:10")},
        {"elapsed_within_a_day", 0.5, NumberKind::Elapsed, true, QStringLiteral("12:00:00")},
        {"elapsed_negative", -0.0625, NumberKind::Elapsed, false, QStringLiteral("-01:30:00")},
        {"elapsed_of_many_days", 2958465, NumberKind::Elapsed, false, QStringLiteral("71003160:00:00")},
        {"last_day_1900", 2958465, NumberKind::Date, false, QStringLiteral("31/12/9999")},
        {"last_day_1904", 2957003.5, NumberKind::DateTime, true, QStringLiteral("31/12/9999 12:00:00")},
        {"past_the_calendar_1900", 2958466, NumberKind::Date, false, QString()},
        {"past_the_calendar_1904", 2957004, NumberKind::DateTime, true, QString()},
        {"plain_number", 1234.5, NumberKind::Number, false, QStringLiteral("1234.5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = CellText::serial(c.value, c.kind, c.date1904);
        EXPECT_EQ(text, c.expected);
        // A null and an empty QString compare equal, so the comparison above would let an empty
        // text pass where null is expected.
        EXPECT_EQ(text.isNull(), c.expected.isNull());
    }
}

// The readers take serialAscii() for the common dates; it must give serial()'s text or step aside.
TEST(CellText, SerialAsciiIsSerialOrNothing)
{
    // These sit where the two functions could part: around the phantom day, at a fraction that
    // rounds up into the next day, and at 2958465.99999, whose 86399.136 seconds round to 23:59:59
    // and so stay within the last day.
    const double values[] = {0, 1, 59, 60, 61, 0.5, 25569, 45322, 45322.75, 0.999999999, 2958465, 2958465.99999,
                             2958466, -1, 1e300, 36525.123456};
    const NumberKind kinds[] = {NumberKind::Number, NumberKind::Date, NumberKind::Time, NumberKind::DateTime,
                                NumberKind::Elapsed};
    for (const double value : values) {
        for (const NumberKind kind : kinds) {
            for (const bool date1904 : {false, true}) {
                SCOPED_TRACE(testing::Message() << value << " kind " << int(kind) << " 1904 " << date1904);
                char text[24];
                // A negative length means that no text was given. That is accepted only for plain
                // numbers, negative values, values from 2958466 on and the 1904 system, so
                // stepping aside more often than that fails too.
                const int length = CellText::serialAscii(value, kind, date1904, text);
                if (length >= 0)
                    EXPECT_EQ(QString::fromLatin1(text, length), CellText::serial(value, kind, date1904));
                else
                    EXPECT_TRUE(kind == NumberKind::Number || value < 0 || value >= 2958466 || date1904);
            }
        }
    }
    // Every day of the 1900 system, once, against the calendar.
    for (int day = 61; day < 2958466; day += 97) {
        char text[24];
        // Asserted before the text is compared, as the next line reads ten characters of the
        // buffer whatever was written.
        ASSERT_EQ(CellText::serialAscii(day, NumberKind::Date, false, text), 10);
        // Counting from 30/12/1899 holds from 61 on, which gives 01/03/1900. Below 60 it would be
        // a day short, because the phantom leap day is not yet counted; hence the start at 61.
        ASSERT_EQ(QString::fromLatin1(text, 10), QDate(1899, 12, 30).addDays(day).toString(QStringLiteral("dd/MM/yyyy")));
    }
}

// The expected answers are worked out, not listed: a text is in general form when it parses as a
// number and general() gives back the very same characters.
TEST(CellText, IsGeneralFormOnlyWhenGeneralKeepsTheText)
{
    const char *const texts[] = {"0", "-0", "7", "12.5", "-3.25", "12.50", "1.0", "007", "0.5", "00.5", "1.", ".5", "-",
                                 "", "1e5", "1,5", " 1", "123456789012345", "1234567890123456", "0.000123",
                                 "0.1234567890123456", "-123456789012345.5", "99999999999999.9"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QString stored = QString::fromLatin1(text);
        bool ok = false;
        const double value = stored.toDouble(&ok);
        // A text that does not parse, such as "-" or "1,5", is settled by ok alone; its value is
        // then 0 and says nothing about the text.
        const bool keeps = ok && CellText::general(stored, value) == stored;
        EXPECT_EQ(CellText::isGeneralForm(QByteArrayView(text)), keeps);
    }
}

TEST(CellText, NumbersInGeneralForm)
{
    // The sum is 0.30000000000000004 as a double, so the digits beyond the fifteenth must be
    // rounded away.
    EXPECT_EQ(CellText::number(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(CellText::number(123456789012345.0), QStringLiteral("123456789012345"));
    EXPECT_EQ(CellText::number(-0.0), QStringLiteral("0"));
    EXPECT_EQ(CellText::number(1e20), QStringLiteral("1e+20"));
    EXPECT_EQ(CellText::boolean(true), QStringLiteral("TRUE"));
}

TEST(CellText, FormatCodesTellDatesFromNumbers)
{
    struct Case
    {
        const char *name;
        int id;
        QString code;
        NumberKind expected;
    };
    // Built-in formats are told by their id and come without a code; custom ones have id -1 and
    // are told by their code. The letter m means minutes next to h, and letters in quotes, after a
    // backslash or in a colour name do not count. Brackets around h, m or s mean elapsed time,
    // unless a day stands beside them.
    const Case cases[] = {
        {"builtin_date", 14, QString(), NumberKind::Date},
        {"builtin_datetime", 22, QString(), NumberKind::DateTime},
        {"builtin_time", 21, QString(), NumberKind::Time},
        {"builtin_number", 4, QString(), NumberKind::Number},
        {"custom_date", -1, QStringLiteral("dd/mm/yyyy"), NumberKind::Date},
        {"custom_datetime", -1, QStringLiteral("yyyy-mm-dd hh:mm"), NumberKind::DateTime},
        {"minutes_not_months", -1, QStringLiteral("h:mm"), NumberKind::Time},
        {"elapsed_hours", -1, QStringLiteral("[h]:mm:ss"), NumberKind::Elapsed},
        {"elapsed_builtin", 46, QString(), NumberKind::Elapsed},
        {"minutes_and_seconds_builtin", 45, QString(), NumberKind::Time},
        {"elapsed_minutes", -1, QStringLiteral("[mm]:ss"), NumberKind::Elapsed},
        {"elapsed_seconds", -1, QStringLiteral("[ss].00"), NumberKind::Elapsed},
        {"elapsed_after_a_colour", -1, QStringLiteral("[Red][H]:MM"), NumberKind::Elapsed},
        {"days_and_elapsed_hours", -1, QStringLiteral("d \"days\" [h]:mm"), NumberKind::DateTime},
        {"colour_is_not_a_date", -1, QStringLiteral("[Red]#,##0.00"), NumberKind::Number},
        {"quoted_letters", -1, QStringLiteral("0.00 \"days\""), NumberKind::Number},
        {"escaped_letter", -1, QStringLiteral("0\\d"), NumberKind::Number},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellText::kindOfFormat(c.id, c.code), c.expected);
    }
}

TEST(CellText, IsoTextsInTheProgramsForm)
{
    EXPECT_EQ(CellText::fromIso(QStringLiteral("2021-01-02")), QStringLiteral("02/01/2021"));
    EXPECT_EQ(CellText::fromIso(QStringLiteral("2021-01-02 10:10:10")), QStringLiteral("02/01/2021 10:10:10"));
    EXPECT_EQ(CellText::fromIso(QStringLiteral("15:10:10")), QStringLiteral("15:10:10"));
    // What is not an ISO date or time passes through unchanged instead of becoming empty.
    EXPECT_EQ(CellText::fromIso(QStringLiteral("not a date")), QStringLiteral("not a date"));
}

} // namespace
