/*
 * Reduces the text forms to a subclass's two byte operations: EncodeText passes through
 * EncodeBytes to EncodeBuffer, DecodeToText through DecodeToBytes.
 */
#include "IEncoder.h"

QString TCustomEncoder::DecodeToText(const QString &text) const
{
    return QString::fromUtf8(DecodeToBytes(text));
}

QString TCustomEncoder::EncodeText(const QString &text) const
{
    return EncodeBytes(text.toUtf8());
}

QString TCustomEncoder::EncodeBytes(const QByteArray &bytes) const
{
    return EncodeBuffer(bytes.constData(), bytes.size());
}
