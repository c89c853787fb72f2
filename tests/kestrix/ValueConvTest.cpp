#include "ValueConv.h"

#include "AppError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct NumberCase
{
    const char *text;
    double value; // NAN: refused as no number
};

class NumberTexts : public ::testing::TestWithParam<NumberCase>
{
};

// What a number column takes from a text: a sign, digits with a decimal point, an exponent; the
// value is the nearest double. Anything else is refused naming the text and the field.
TEST_P(NumberTexts, AreReadAsWrittenOrRefused)
{
    const NumberCase c = GetParam();
    const ColumnDef column = Catalog::parseColumn(QStringLiteral("QTY"), QStringLiteral("NUMERIC(18,4)"));
    const QString text = QString::fromUtf8(c.text);
    if (std::isnan(c.value)) {
        try {
            ValueConv::fromText(column, text);
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("'%1' is not a valid number for field QTY").arg(text.trimmed()));
        }
        return;
    }
    const QVariant value = ValueConv::fromText(column, text);
    EXPECT_EQ(value.toDouble(), c.value);
    EXPECT_EQ(value.toDouble(), text.trimmed().toDouble()) << "read unlike Qt's own reading";
}

INSTANTIATE_TEST_SUITE_P(
    Written, NumberTexts,
    ::testing::Values(NumberCase{"2", 2}, NumberCase{" 20 ", 20}, NumberCase{"-1.5", -1.5}, NumberCase{"+2.25", 2.25},
                      NumberCase{".5", 0.5}, NumberCase{"5.", 5}, NumberCase{"1e3", 1000}, NumberCase{"2.5E-2", 0.025},
                      NumberCase{"1e+2", 100}, NumberCase{"0.1", 0.1}, NumberCase{"123456789012.3456", 123456789012.3456},
                      NumberCase{"two", NAN}, NumberCase{"1,5", NAN}, NumberCase{"1.2.3", NAN}, NumberCase{".", NAN},
                      NumberCase{"+", NAN}, NumberCase{"-.e1", NAN}, NumberCase{"e5", NAN}, NumberCase{"1e", NAN},
                      NumberCase{"1e+", NAN}, NumberCase{"--1", NAN}, NumberCase{"1 000", NAN}, NumberCase{"0x10", NAN},
                      NumberCase{"\xd9\xa3", NAN}, NumberCase{"\xef\xbc\x91", NAN}, NumberCase{"inf", NAN}, NumberCase{"nan", NAN}),
    [](const auto &info) { return std::to_string(info.index); });

} // namespace
