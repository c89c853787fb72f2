#pragma once

#include <QString>

// The constants of the stored-password scrambler. Every password in every option file was
// scrambled with these values: changing one makes all stored passwords unreadable.
// The scrambler keeps passwords out of plain sight in the option file; it is not encryption.
namespace OptionScrambler {
inline constexpr quint16 StartValue = 48213;
inline constexpr quint16 Multiplier = 52845;
inline constexpr quint16 Key = 22719;
} // namespace OptionScrambler

// Two upper-case hexadecimal digits per scrambled UTF-8 byte of the text.
QString ScrambleOptionText(const QString &plainText, quint16 key = OptionScrambler::Key);

// The text back; the empty text when a pair of characters is not two hexadecimal digits (either
// case; a last single character is ignored). Bytes that are not UTF-8 become U+FFFD.
QString UnscrambleOptionText(const QString &scrambledText, quint16 key = OptionScrambler::Key);
