/*
 * Computes six-digit one-time codes from a secret and a time step, and checks entered codes
 * against them. The time is divided into a counter, which ComputeHotp signs with HMAC-SHA1 and
 * cuts down to a number.
 */
#include "TOTP.h"

#include "AppError.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QtEndian>

int ComputeHotp(const QByteArray &key, const QByteArray &counter, int digits)
{
    Q_UNUSED(digits); // the modulus stays 1000000 whatever a caller asks
    const QByteArray h = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // The low four bits of the last of 20 bytes give an offset of 0 to 15, so the four bytes read
    // end at index 18 at the latest.
    const int offset = quint8(h.at(19)) & 0x0F;
    const quint32 value = (quint32(quint8(h.at(offset))) & 0x7F) << 24 | quint32(quint8(h.at(offset + 1))) << 16
        | quint32(quint8(h.at(offset + 2))) << 8 | quint32(quint8(h.at(offset + 3)));
    return int(value % 1000000);
}

TOTP TOTP::Create(const TBase32 &aSecret)
{
    return {aSecret};
}

qint64 TOTP::CurrentUnixTime()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    const qint64 rest = ms % 1000;
    // 2500 ms stays at 2 seconds, while 3500 ms becomes 4.
    if (rest > 500 || (rest == 500 && seconds % 2 != 0))
        ++seconds;
    return seconds;
}

int TOTP::Compute(qint64 T0, qint64 X) const
{
    return ComputeAt(CurrentUnixTime(), T0, X);
}

int TOTP::ComputeAt(qint64 unixTime, qint64 T0, qint64 X) const
{
    if (X <= 0)
        throw AppError(QStringLiteral("The time step of a one-time password must be at least one second, not %1.").arg(X));
    const qint64 counter = (unixTime - T0) / X;
    QByteArray counterBytes(8, '\0');
    qToBigEndian(quint64(counter), counterBytes.data());
    return ComputeHotp(FSecret.DecodeAsBytes(), counterBytes, 6);
}

bool TOTP::Verify(int aPassword, qint64 T0, qint64 X) const
{
    return aPassword == Compute(T0, X);
}

bool TOTP::Verify90s(int aPassword) const
{
    return Verify90sAt(aPassword, CurrentUnixTime());
}

bool TOTP::Verify90sAt(int aPassword, qint64 unixTime) const
{
    // Shifting T0 shifts the counter: at time 95 the three values give 125 / 30 = 4, 95 / 30 = 3
    // and 65 / 30 = 2.
    for (const qint64 T0 : {-30, 0, 30}) {
        if (aPassword == ComputeAt(unixTime, T0, 30))
            return true;
    }
    return false;
}
