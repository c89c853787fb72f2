/*
 * Checks one-time codes against the published RFC values, first for a plain counter, then for
 * times. A time is turned into a counter by dividing it by the step length, so both groups of
 * tests share one key and partly the same codes. The tests with fixed times go through ComputeAt
 * and Verify90sAt; the last one compares the clock-based calls with them.
 */
#include "TOTP.h"

#include "AppError.h"

#include <QDateTime>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The SHA-1 key of RFC 4226 appendix D and RFC 6238 appendix B, as its ASCII text.
const QString kRfcKey = QStringLiteral("12345678901234567890");

TEST(Totp, Rfc4226HotpValues)
{
    const int expected[] = {755224, 287082, 359152, 969429, 338314, 254676, 287922, 162583, 399871, 520489};
    for (int counter = 0; counter < 10; ++counter) {
        SCOPED_TRACE(counter);
        QByteArray bytes(8, '\0');
        // HOTP hashes the counter as eight bytes, highest first, whatever the byte order of the
        // machine.
        qToBigEndian(quint64(counter), bytes.data());
        EXPECT_EQ(ComputeHotp(kRfcKey.toLatin1(), bytes, 6), expected[counter]);
    }
}

TEST(Totp, Rfc6238TimesGiveTheLastSixDigits)
{
    // The key is handed over as plain text, not as Base32, whose alphabet has no 0, 1, 8 or 9.
    const TOTP totp = TOTP::Create(TBase32::Create(kRfcKey));
    const struct
    {
        qint64 time;
        int code;
    } cases[] = {
        {59, 287082},            // 94287082
        {1111111109, 81804},     // 07081804
        {1111111111, 50471},     // 14050471
        {1234567890, 5924},      // 89005924
        {2000000000, 279037},    // 69279037
        {20000000000LL, 353130}, // 65353130
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(totp.ComputeAt(c.time, 0, 30), c.code);
    }
}

TEST(Totp, AStepBelowOneSecondIsRefused)
{
    const TOTP totp = TOTP::Create(TBase32::Create(kRfcKey));
    for (const qint64 step : {qint64(0), qint64(-30)}) {
        SCOPED_TRACE(step);
        EXPECT_THROW(totp.ComputeAt(1111111111, 0, step), AppError);
        EXPECT_THROW(totp.Verify(123456, 0, step), AppError);
    }
    // The second argument is subtracted from the time: 59 - 0 and 0 - (-59) give the same counter.
    EXPECT_EQ(totp.ComputeAt(59, 0, 1), totp.ComputeAt(0, -59, 1)); // the smallest step still works
}

TEST(Totp, Verify90sAcceptsOneStepEitherWay)
{
    const TOTP totp = TOTP::Create(TBase32::Create(kRfcKey));
    // This time lies one second into its step, so moving it by 30 or 60 seconds moves the counter
    // by exactly one or two.
    const qint64 now = 1111111111;
    EXPECT_TRUE(totp.Verify90sAt(totp.ComputeAt(now, 0, 30), now));
    EXPECT_TRUE(totp.Verify90sAt(totp.ComputeAt(now - 30, 0, 30), now));
    EXPECT_TRUE(totp.Verify90sAt(totp.ComputeAt(now + 30, 0, 30), now));
    EXPECT_FALSE(totp.Verify90sAt(totp.ComputeAt(now - 60, 0, 30), now));
    EXPECT_FALSE(totp.Verify90sAt(totp.ComputeAt(now + 60, 0, 30), now));
    // 005924 was typed as 5924: codes are numbers.
    EXPECT_TRUE(totp.Verify90sAt(5924, 1234567890));
}

TEST(Totp, CurrentTimeIsUtcUnixTime)
{
    const TOTP totp = TOTP::Create(TBase32::Create(kRfcKey));
    // A new step may begin between the calls, so the code may match the time before or after it.
    const qint64 before = TOTP::CurrentUnixTime();
    const int code = totp.Compute(0, 30);
    const qint64 after = TOTP::CurrentUnixTime();
    EXPECT_TRUE(code == totp.ComputeAt(before, 0, 30) || code == totp.ComputeAt(after, 0, 30));
    EXPECT_TRUE(totp.Verify90s(totp.ComputeAt(after, 0, 30)));
    // One second of difference is allowed because the clock may tick between the two readings.
    EXPECT_LE(qAbs(TOTP::CurrentUnixTime() - QDateTime::currentSecsSinceEpoch()), 1);
}

} // namespace
