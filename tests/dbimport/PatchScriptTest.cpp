/*
 * Checks the steps that turn a patch file's text into executable statements: reading the cipher
 * settings from the installation file, decoding the hexadecimal text with them, and splitting the
 * script at its terminators. No database is involved; the results are compared as text. One test
 * takes the shipped account script through loading, decoding and splitting in a row, against its
 * source in the tree.
 */
#include "PatchScript.h"
#include "PatchTestKit.h"

#include "AppError.h"
#include "DataPacket.h"
#include "InstallConfig.h"
#include "MemTable.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString statementsOf(const QString &script)
{
    QStringList parts;
    for (const ScriptStatement &statement : SplitScript(script))
        parts << QStringLiteral("%1:%2").arg(statement.line).arg(statement.text);
    return parts.join(QStringLiteral(" | "));
}

TEST(PatchScriptSplit, Cases)
{
    struct Case
    {
        const char *name;
        const char *script;
        const char *statements; // "line:text | line:text"
    };
    const Case cases[] = {
        {"plain statements", "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\n", "1:CREATE TABLE T (A INTEGER) | 2:INSERT INTO T VALUES (1)"},
        {"last one without a terminator", "DELETE FROM T;\n  UPDATE T SET A = 2  \n", "1:DELETE FROM T | 2:UPDATE T SET A = 2"},
        {"blank and empty statements dropped", ";;\n  ;\nSELECT 1 FROM RDB$DATABASE;;", "3:SELECT 1 FROM RDB$DATABASE"},
        {"terminator inside a text", "INSERT INTO T (S) VALUES ('a;b');", "1:INSERT INTO T (S) VALUES ('a;b')"},
        {"doubled quote inside a text", "INSERT INTO T (S) VALUES ('it''s; fine');X;", "1:INSERT INTO T (S) VALUES ('it''s; fine') | 1:X"},
        {"terminator inside a quoted name", "SELECT \"A;B\" FROM T;", "1:SELECT \"A;B\" FROM T"},
        {"text over lines", "INSERT INTO T VALUES ('one;\ntwo');\nX;", "1:INSERT INTO T VALUES ('one;\ntwo') | 3:X"},
        {"line comment with a terminator", "-- first; still a comment\nX;", "2:X"},
        {"quote inside a line comment", "-- it's a note\nX;", "2:X"},
        {"block comment with a terminator", "/* a; b\n c; */ X;\nY;", "2:X | 3:Y"},
        {"only comments", "-- nothing\n/* at all; */\n", ""},
        {"comment inside a statement kept", "SELECT 1 /* ; */ FROM T;", "1:SELECT 1 /* ; */ FROM T"},
        {"SET TERM and a block", "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN INSERT INTO T VALUES (1); END^\nSET TERM ; ^\nX;",
         "2:EXECUTE BLOCK AS BEGIN INSERT INTO T VALUES (1); END | 4:X"},
        {"SET TERM in lower case, longer terminator", "set term !! ;\nA; B!!\nset term ; !!\nC;", "2:A; B | 4:C"},
        {"SET TERM after a comment", "/* a block follows */ SET TERM ^ ;\nA; B^", "2:A; B"},
        {"old terminator inside a text after SET TERM", "SET TERM ^ ;\nSELECT '^' FROM T^", "2:SELECT '^' FROM T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statementsOf(QString::fromUtf8(c.script)), QString::fromUtf8(c.statements));
    }
}

TEST(PatchScriptSplit, RefusesWhatIsLeftOpen)
{
    const struct
    {
        const char *script;
        const char *message;
    } cases[] = {
        {"X;\nINSERT INTO T VALUES ('open;\n", "quoted text that starts on line 2"},
        {"SELECT \"open FROM T;", "quoted text that starts on line 1"},
        {"X;\n\n/* never closed; Y;", "comment that starts on line 3"},
        {"SET TERM ;", "SET TERM on line 1 names no terminator"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        try {
            SplitScript(QString::fromUtf8(c.script));
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
        }
    }
}

TEST(PatchScriptDecode, Cases)
{
    const PatchCipher none;
    PatchCipher keyed;
    // With this key "5375" decodes to "AB": 0x53 xor 0x12, the high byte of the start key, is
    // 0x41. The second byte needs 0x37 to become 0x42, so the key has to move on after each byte.
    keyed.startKey = 0x1234;
    keyed.multiplier = 3;
    keyed.addend = 5;
    const struct
    {
        const char *name;
        QString scrambled;
        PatchCipher cipher;
        QString plain;
    } cases[] = {
        {"no cipher", QStringLiteral("53454C454354"), none, QStringLiteral("SELECT")},
        {"lower-case digits", QStringLiteral("c3a9"), none, QStringLiteral("é")},
        {"a running key", QStringLiteral("5375"), keyed, QStringLiteral("AB")},
        {"a trailing single digit ignored", QStringLiteral("41424"), none, QStringLiteral("AB")},
        {"empty", QString(), keyed, QString()},
        {"a pair that is not hexadecimal", QStringLiteral("41G2"), none, QString()},
        {"a sign is not a digit", QStringLiteral("41+1"), none, QString()},
        {"a blank between pairs", QStringLiteral("41 42"), none, QString()},
        {"an invalid pair at the end", QStringLiteral("4142ZZ"), keyed, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One bad pair empties the whole result: "4142ZZ" does not give "AB". A single digit left
        // over at the end is merely dropped, so "41424" does. The case "41+1" is there because
        // common number parsers accept "+1".
        EXPECT_EQ(DecodePatchText(c.scrambled, c.cipher), c.plain);
    }
    // What the producer scrambles with a key comes back whole, with every byte of UTF-8.
    const QString script = QStringLiteral("UPDATE T SET S = 'Ünïcödé ✓';\n");
    EXPECT_EQ(DecodePatchText(PatchTestKit::scramble(script, keyed), keyed), script);
    // Without the key the text must come out different, which shows that the round trip above
    // really depends on the cipher.
    EXPECT_NE(DecodePatchText(PatchTestKit::scramble(script, keyed), none), script);
}

// The delete script the account window ships decodes, with the installation's default cipher, to
// its source, and splits into its block and its commit.
TEST(PatchScriptDecode, TheShippedAccountDeleteScript)
{
    MemTable packet;
    DataPacket::loadFromFile(packet, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Common/Patch-DelGLAcc.sql2")));
    packet.first();
    QTemporaryDir dir;
    // The new folder holds no Install.ini, so the cipher consists of the built-in defaults, which
    // the shipped file has to match.
    const PatchCipher cipher = PatchCipher::fromInstallation(InstallConfig(dir.filePath(QStringLiteral("Install.ini"))));
    const QString script = DecodePatchText(packet.asString(QStringLiteral("Data")), cipher);
    QFile source(QDir(TestPaths::sourceDir()).filePath(QStringLiteral("src/masters/Common/DelGLAcc.sql")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The comparison is exact, so a change to DelGLAcc.sql also needs the shipped .sql2 file to be
    // produced again.
    EXPECT_EQ(script, QString::fromUtf8(source.readAll()));

    const QList<ScriptStatement> statements = SplitScript(script);
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements.at(0).text.startsWith(QStringLiteral("EXECUTE BLOCK")));
    EXPECT_TRUE(statements.at(0).text.endsWith(QStringLiteral("END")));
    // Semicolons, line breaks and indentation within the block come through the splitting
    // unchanged.
    EXPECT_TRUE(statements.at(0).text.contains(QStringLiteral("A.CODE);\n    DELETED = ROW_COUNT;")));
    EXPECT_EQ(statements.at(1).text, QStringLiteral("COMMIT"));
}

TEST(PatchCipherSettings, ReadFromTheInstallation)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Install.ini"));
    // Truncating drops the lines of the previous call, so each bad value stands alone in the file.
    const auto write = [&](const QByteArray &lines) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Installation]\n" + lines);
    };
    // Covers decimal, hexadecimal and blanks around the equals sign. 4660 is 0x1234, and 65535 is
    // the largest value a 16-bit setting can hold.
    write("PatchStartKey=4660\nPatchMultiplier=0x0003\nPatchAddend = 65535\n");
    const PatchCipher cipher = PatchCipher::fromInstallation(InstallConfig(ini));
    EXPECT_EQ(cipher.startKey, 0x1234);
    EXPECT_EQ(cipher.multiplier, 3);
    EXPECT_EQ(cipher.addend, 0xFFFF);

    // One above the range, one below zero and one with a digit that is not hexadecimal: each is
    // refused with an error and not cut down to fit or replaced by a default.
    for (const QByteArray &bad : {QByteArray("PatchStartKey=65536\n"), QByteArray("PatchMultiplier=-1\n"), QByteArray("PatchAddend=0xG1\n")}) {
        SCOPED_TRACE(bad.toStdString());
        write(bad);
        EXPECT_THROW(PatchCipher::fromInstallation(InstallConfig(ini)), AppError);
    }
}

} // namespace
