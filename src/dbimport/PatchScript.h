#pragma once

#include <QList>
#include <QString>

class InstallConfig;

// The running-key scrambler of patch scripts. Its three 16-bit values must equal those of the
// tool that writes the scripts; they are installation settings (PatchStartKey, PatchMultiplier,
// PatchAddend), 0 unless set, which is how the shipped scripts are written.
struct PatchCipher
{
    static inline const QString StartKeyKey = QStringLiteral("PatchStartKey");
    static inline const QString MultiplierKey = QStringLiteral("PatchMultiplier");
    static inline const QString AddendKey = QStringLiteral("PatchAddend");

    quint16 startKey = 0;
    quint16 multiplier = 0;
    quint16 addend = 0;

    // Decimal or 0x-hexadecimal values; throws AppError naming a value that is not one.
    static PatchCipher fromInstallation(const InstallConfig &config);
};

// The script text of a patch script's Data: hexadecimal digits, two a byte (a trailing single
// digit is ignored), deciphered and read as UTF-8. The empty text when a pair is not hexadecimal.
QString DecodePatchText(const QString &scrambled, const PatchCipher &cipher);

struct ScriptStatement
{
    QString text; // without its terminator, trimmed
    int line = 0; // where it starts, from 1
};

// Splits a Firebird script into the statements a connection runs one at a time. The terminator is
// ";" until a "SET TERM <new> <current>" changes it (the SET TERM lines themselves are not
// statements); a terminator inside a quoted text, a quoted name or a comment does not end a
// statement; statements that are only comments are dropped; a last statement without its
// terminator still counts. Throws AppError for a quote or block comment left open at the end.
QList<ScriptStatement> SplitScript(const QString &script);
