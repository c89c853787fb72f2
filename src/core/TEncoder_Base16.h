#pragma once

#include "IEncoder.h"

// Hexadecimal: two upper-case digits per byte, high nibble first.
class TEncoder_Base16 : public TCustomEncoder
{
public:
    static IEncoderPtr New();

    // Reads pairs of digits in either case; a last single character is ignored.
    // Throws AppError "Invalid Hex string" at the first pair that is not two digits.
    QByteArray DecodeToBytes(const QString &text) const override;
    QString EncodeBuffer(const char *data, qsizetype length) const override;
};
