#pragma once

#include "IEncoder.h"

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
class TEncoder_Base64 : public TCustomEncoder
{
public:
    static IEncoderPtr New();

    // Reads whole groups of four from the start: one to three characters after the last whole
    // group are ignored, blanks and line breaks are not skipped, nothing is ever refused. Only the
    // final group of a text whose length is a multiple of four may end in padding.
    QByteArray DecodeToBytes(const QString &text) const override;
    QString EncodeBuffer(const char *data, qsizetype length) const override;
};
