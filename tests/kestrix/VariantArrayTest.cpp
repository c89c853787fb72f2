/*
 * Checks that a KxVariantArray keeps its size: an item lands at its index, a place never set reads
 * as an empty QVariant, and an index outside the array throws AppError.
 */
#include "KxVariantArray.h"

#include "AppError.h"

#include <gtest/gtest.h>

namespace {

TEST(VariantArray, SetItemFillsItsPlaceAndRefusesAnIndexOutsideTheArray)
{
    KxVariantArray values(3);
    values.SetItem(0, QStringLiteral("----"));
    values.SetItem(2, 2025);
    EXPECT_EQ(values.AsOleVariant().toList(), (QVariantList{QStringLiteral("----"), QVariant(), 2025}));
    for (int index : {-1, 3, 1000}) {
        SCOPED_TRACE(index);
        try {
            values.SetItem(index, QStringLiteral("x"));
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Variant or safe array index out of bounds"));
        }
    }
    EXPECT_EQ(values.AsOleVariant().toList().size(), 3);
    // With size 0 even index 0 is outside.
    EXPECT_THROW(KxVariantArray(0).SetItem(0, 1), AppError);
}

} // namespace
