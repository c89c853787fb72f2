/*
 * Checks the lookups that take a biz type string, alone or with a field name, and answer which
 * fields an import leaves out, what default a field starts with, and which data set, master,
 * poster and check go with the kind. The lookups are called without an object and need no window
 * or server, so a failure here points straight at the kind tables.
 */
#include "SingleTableKinds.h"

#include <gtest/gtest.h>

TEST(SingleTableKindsTest, ExclusionsFollowTheKind)
{
    struct Case
    {
        const char *bizType, *field;
        bool excluded;
    };
    // The cases come in contrasts, so a rule that ignored the kind would fail one side: TAXDATE is
    // excluded for AR_DP but not for AGENT, and AMOUNT and PAYMENTAMOUNT change places between
    // REFUND and FORFEIT.
    const Case cases[] = {
        {"AGENT", "DOCKEY", true},          {"AGENT", "rowver", true},           {"AGENT", "DESCRIPTION", false},
        {"AR_DP", "TAXDATE", true},         {"AP_SI", "CompanyCurrencyCode", true}, {"AGENT", "TAXDATE", false},
        {"AR_DPDTL_REFUND", "AMOUNT", true}, {"AR_DPDTL_REFUND", "PAYMENTAMOUNT", false},
        {"AR_DPDTL_FORFEIT", "PAYMENTAMOUNT", true}, {"AR_DPDTL_FORFEIT", "AMOUNT", false},
        {"AP_SIDTL_FORFEIT", "CHEQUENUMBER", true}, {"AP_SIDTL_REFUND", "AGENT", true},
        {"AR_DP", "AGENT", false},          {"MISC.TARIFF.OPF", "oISDEFAULT", true},
    };
    for (const Case &c : cases) {
        // The cases share one EXPECT line, so the trace has to name the pair that failed.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.bizType), QLatin1String(c.field)).toStdString());
        EXPECT_EQ(SingleTableKinds::IsExclude(QLatin1String(c.bizType), QLatin1String(c.field)), c.excluded);
    }
}

TEST(SingleTableKindsTest, DefaultsAndKindFacts)
{
    EXPECT_EQ(SingleTableKinds::GetDefaultValue(QStringLiteral("AGENT"), QStringLiteral("isactive")).toString(), QStringLiteral("T"));
    EXPECT_EQ(SingleTableKinds::GetDefaultValue(QStringLiteral("AR_DP"), QStringLiteral("DESCRIPTION")).toString(),
              QStringLiteral("Deposit For Account"));
    EXPECT_EQ(SingleTableKinds::GetDefaultValue(QStringLiteral("AP_SIDTL_REFUND"), QStringLiteral("Description")).toString(),
              QStringLiteral("Deposit Refund"));
    // An invalid variant means that the field has no default for this kind, which differs from an
    // empty text. The same field has one for AR_DP above.
    EXPECT_FALSE(SingleTableKinds::GetDefaultValue(QStringLiteral("AGENT"), QStringLiteral("DESCRIPTION")).isValid());
    EXPECT_EQ(SingleTableKinds::GetDefaultValue(QStringLiteral("AGENT"), QStringLiteral("CODE")).toString(),
              QStringLiteral("Mapping Field can't be empty"));
    // The default is two blanks and is compared exactly, so trimming it would fail here.
    EXPECT_EQ(SingleTableKinds::GetDefaultValue(QStringLiteral("TERMS"), QStringLiteral("SPECIALACCTYPE")).toString(), QStringLiteral("  "));
    // Biz types are matched whatever their case: this one is found in capitals here and in mixed
    // case for lBizMaster below.
    EXPECT_EQ(SingleTableKinds::hostDataSet(QStringLiteral("SALES.POINTS.OPF")), QStringLiteral("Main"));
    EXPECT_EQ(SingleTableKinds::hostDataSet(QStringLiteral("misc.shipper.opf")), QStringLiteral("Main"));
    EXPECT_EQ(SingleTableKinds::hostDataSet(QStringLiteral("AR_DP")), QStringLiteral("MainDataSet"));
    EXPECT_EQ(SingleTableKinds::lBizMaster(QStringLiteral("Sales.Points.OPF")), QStringLiteral("AR_CUSTOMER"));
    EXPECT_EQ(SingleTableKinds::lBizMaster(QStringLiteral("AP_SI")), QStringLiteral("AP_SUPPLIER"));
    EXPECT_EQ(SingleTableKinds::find(QStringLiteral("SALES.POINTS.OPF")).poster, SingleTableKind::Poster::PostToAccPointDP);
    EXPECT_EQ(SingleTableKinds::find(QStringLiteral("ar_dpdtl_forfeit")).check, SingleTableKind::Check::Forfeit);
    EXPECT_EQ(SingleTableKinds::lsBizType(QStringLiteral("AP_SIDTL_REFUND")), QStringLiteral("REFUND"));
}
