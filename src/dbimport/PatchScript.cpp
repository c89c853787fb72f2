/*
 * Turns a patch script's scrambled hexadecimal text back into SQL and cuts that SQL into single
 * statements, each with the line it starts on. The three cipher values come from the installation
 * settings; DecodePatchText runs the key over the bytes, and SplitScript hands the text to a
 * one-pass Splitter. Settings out of range and unclosed quotes or comments throw AppError, while
 * text that is not hexadecimal only gives an empty string.
 */
#include "PatchScript.h"

#include "AppError.h"
#include "InstallConfig.h"

#include <QRegularExpression>

namespace {

quint16 cipherValue(const InstallConfig &config, const QString &key)
{
    // A blank setting counts as 0. "0x1F" loses its prefix and is read in base 16, giving 31;
    // "65536" is a valid number but is refused here, as the cast below would cut it to 0.
    const QString text = config.Value(key).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const uint value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || value > 0xFFFF)
        throw AppError(QStringLiteral("The installation setting %1 must be a whole number from 0 to 65535, not \"%2\".").arg(key, text));
    return quint16(value);
}

// Knows capitals only, so DecodePatchText upper-cases its input first; -1 marks any other
// character.
int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Walks a script once, keeping the terminator that SET TERM sets.
class Splitter
{
public:
    explicit Splitter(const QString &script) : m_s(script) {}

    QList<ScriptStatement> run()
    {
        const qsizetype n = m_s.size();
        while (m_i < n) {
            const QChar c = m_s.at(m_i);
            if (c == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
                while (m_i < n && m_s.at(m_i) != QLatin1Char('\n'))
                    ++m_i;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                skipBlockComment();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                markCode();
                skipQuoted(c);
            } else if (QStringView(m_s).sliced(m_i).startsWith(m_terminator)) {
                // SET TERM changes the terminator that ends it.
                const qsizetype ending = m_terminator.size();
                // The statement ends before the terminator. Its length was taken beforehand
                // because finish may replace m_terminator, and m_i must step over the old one.
                finish(m_i);
                m_i += ending;
            } else {
                if (c == QLatin1Char('\n'))
                    ++m_line;
                else if (!c.isSpace())
                    markCode();
                ++m_i;
            }
        }
        finish(n);
        return m_statements;
    }

private:
    QChar peek(qsizetype ahead) const
    {
        return m_i + ahead < m_s.size() ? m_s.at(m_i + ahead) : QChar();
    }

    void markCode()
    {
        // Only the first code character counts. Blanks and comments before it never get here, so a
        // piece made only of them leaves m_codeStart at -1 and finish drops it.
        if (m_codeStart >= 0)
            return;
        m_codeStart = m_i;
        m_codeLine = m_line;
    }

    void skipBlockComment()
    {
        const int opened = m_line;
        const qsizetype end = m_s.indexOf(QLatin1String("*/"), m_i + 2);
        if (end < 0)
            throw AppError(QStringLiteral("The script ends inside the comment that starts on line %1.").arg(opened));
        m_line += int(QStringView(m_s).sliced(m_i, end - m_i).count(QLatin1Char('\n')));
        m_i = end + 2;
    }

    // A quote inside is written twice.
    void skipQuoted(QChar quote)
    {
        const int opened = m_line;
        for (++m_i; m_i < m_s.size(); ++m_i) {
            const QChar c = m_s.at(m_i);
            if (c == QLatin1Char('\n'))
                ++m_line;
            if (c != quote)
                continue;
            // In 'it''s' the second quote is followed by a third, so both are skipped and the text
            // runs on to the last one.
            if (peek(1) == quote) {
                ++m_i;
                continue;
            }
            ++m_i;
            return;
        }
        throw AppError(QStringLiteral("The script ends inside the quoted text that starts on line %1.").arg(opened));
    }

    void finish(qsizetype end)
    {
        if (m_codeStart >= 0) {
            const QString text = m_s.mid(m_codeStart, end - m_codeStart).trimmed();
            // "SET TERM ^ ;" arrives here as "SET TERM ^", since the old terminator has already
            // been cut off, and captures "^".
            static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM(?:\\s+(\\S+))?\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = setTerm.match(text);
            if (!match.hasMatch()) {
                m_statements.append({text, m_codeLine});
            } else if (match.captured(1).isEmpty()) {
                throw AppError(QStringLiteral("SET TERM on line %1 names no terminator.").arg(m_codeLine));
            } else {
                m_terminator = match.captured(1);
            }
        }
        m_codeStart = -1;
    }

    // A reference, so the script must outlive the splitter; SplitScript uses it within a single
    // expression.
    const QString &m_s;
    QString m_terminator = QStringLiteral(";");
    QList<ScriptStatement> m_statements;
    qsizetype m_i = 0;
    qsizetype m_codeStart = -1;
    int m_line = 1;
    int m_codeLine = 1;
};

} // namespace

PatchCipher PatchCipher::fromInstallation(const InstallConfig &config)
{
    PatchCipher cipher;
    cipher.startKey = cipherValue(config, StartKeyKey);
    cipher.multiplier = cipherValue(config, MultiplierKey);
    cipher.addend = cipherValue(config, AddendKey);
    return cipher;
}

QString DecodePatchText(const QString &scrambled, const PatchCipher &cipher)
{
    const QString digits = scrambled.toUpper();
    QByteArray plain;
    plain.reserve(digits.size() / 2);
    quint16 key = cipher.startKey;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexDigit(digits.at(i));
        const int low = hexDigit(digits.at(i + 1));
        if (high < 0 || low < 0)
            return {};
        const quint8 enciphered = quint8(high * 16 + low);
        plain.append(char(enciphered ^ quint8(key >> 8)));
        // The key is fed by the enciphered byte, not the plain one, and keeps its low 16 bits.
        // With key 0x1234, multiplier 3 and addend 5, the pair 5A gives 0x5A ^ 0x12 = 0x48, "H",
        // and the next key is (90 + 4660) * 3 + 5 = 14255, or 0x37AF.
        key = quint16((uint(enciphered) + key) * cipher.multiplier + cipher.addend);
    }
    return QString::fromUtf8(plain);
}

QList<ScriptStatement> SplitScript(const QString &script)
{
    return Splitter(script).run();
}
