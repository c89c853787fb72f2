#pragma once

#include "TBase32.h"

#include <QByteArray>

// HOTP (RFC 4226) with HMAC-SHA1: the value of the key over the counter bytes, truncated
// dynamically and reduced modulo 1000000 (the number of digits is always 6).
int ComputeHotp(const QByteArray &key, const QByteArray &counter, int digits);

// Time-based one-time passwords (RFC 6238): HMAC-SHA1, 6 digits. The HMAC key is the secret's
// bytes themselves, not the secret read as Base32 digits.
struct TOTP
{
    TBase32 FSecret;

    static TOTP Create(const TBase32 &aSecret);

    // The code at the current time: counter = (Unix time - T0) / X. A step X below one second
    // raises AppError.
    int Compute(qint64 T0, qint64 X) const;
    int ComputeAt(qint64 unixTime, qint64 T0, qint64 X) const;

    bool Verify(int aPassword, qint64 T0, qint64 X) const;
    // Accepts the code of the previous, the current and the next 30-second step.
    bool Verify90s(int aPassword) const;
    bool Verify90sAt(int aPassword, qint64 unixTime) const;

    static qint64 CurrentUnixTime(); // rounded to the nearest second, halves to even
};
