/*
 * Hides text by XORing its UTF-8 bytes with the high byte of a running 16-bit state, and restores
 * it. Each scrambled byte feeds the next state, so both directions must pass nextState the same
 * byte.
 */
#include "OptionScrambler.h"

#include "AppError.h"
#include "TEncoder_Base16.h"

namespace {

quint16 nextState(quint8 scrambledByte, quint16 state, quint16 key)
{
    return quint16((scrambledByte + state) * OptionScrambler::Multiplier + key);
}

} // namespace

QString ScrambleOptionText(const QString &plainText, quint16 key)
{
    QByteArray bytes = plainText.toUtf8();
    quint16 state = OptionScrambler::StartValue;
    for (char &c : bytes) {
        // StartValue 48213 is 0xBC55, so the first byte is XORed with 0xBC: "A" (0x41) becomes
        // 0xFD, stored as "FD".
        const quint8 out = quint8(c) ^ quint8(state >> 8);
        c = char(out);
        state = nextState(out, state, key);
    }
    return TEncoder_Base16::New()->EncodeBytes(bytes);
}

QString UnscrambleOptionText(const QString &scrambledText, quint16 key)
{
    QByteArray bytes;
    try {
        bytes = TEncoder_Base16::New()->DecodeToBytes(scrambledText);
    } catch (const AppError &) {
        return {};
    }
    quint16 state = OptionScrambler::StartValue;
    for (char &c : bytes) {
        const quint8 in = quint8(c);
        c = char(in ^ quint8(state >> 8));
        state = nextState(in, state, key);
    }
    return QString::fromUtf8(bytes);
}
