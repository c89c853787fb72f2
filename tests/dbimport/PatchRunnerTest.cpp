/*
 * Drives a patch run from end to end, with a local HTTP server as the publisher and a test company
 * as the database. A test publishes a zip and its signature, and run fetches the archive, then the
 * signature, checks it, unpacks into the Documents folder and executes the scripts at the
 * archive's root in name order. Results are read from four places: the database, the names left in
 * Documents, the log lines and the requests the server saw. What stays in Documents differs with
 * the step at which a run stops, so those lists are part of the checks.
 */
#include "PatchRunner.h"
#include "PatchTestKit.h"

#include "AppError.h"
#include "DbConnection.h"
#include "DbTestCompany.h"
#include "HttpTestServer.h"
#include "TestCompany.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using PatchTestKit::Entries;
using PatchTestKit::scriptFile;

// Gives each test a fresh key pair, server, folder and log. A test that needs other settings
// changes them before it calls runner(), which hands them over at that moment.
class PatchRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Requests to the local server must go straight to it, even where the machine has a system
        // proxy configured.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        connection.open(QString(), TestCompany::shared().location().path, QString());
        QDir(work.path()).mkpath(QStringLiteral("Documents"));
        // Documents sits one level below work, so an entry that climbs out with "../" would land
        // in work, where the escape test looks for it.
        settings.folder = work.filePath(QStringLiteral("Documents"));
        settings.publicKey = PatchTestKit::publicKeyText(key.get());
        // Small limits keep the failure tests quick, and their messages repeat them: 1200 ms is
        // "1.2 seconds", 2000 ms is "2 seconds" and 1 << 20 bytes is "1 MB".
        settings.limits = {1200, 2000, qint64(1) << 20};
    }

    // The archive of the entries at /patches/<name>, with the signature of the signer (the
    // trusted key unless another is given) beside it.
    QUrl publish(const QString &name, const Entries &entries, EVP_PKEY *signer = nullptr)
    {
        // The zip is built outside the Documents folder, so it does not show up in documentsFiles.
        // The signature covers the whole file, byte for byte as it is served.
        const QByteArray archive = PatchTestKit::zipOf(QDir(built.path()).filePath(name), entries);
        return publishBytes(name, archive, PatchTestKit::sign(signer ? signer : key.get(), archive));
    }
    QUrl publishBytes(const QString &name, const QByteArray &archive, const QByteArray &signature)
    {
        const QString path = QStringLiteral("/patches/") + name;
        server.put(path, archive);
        // The runner looks for the signature at the archive's own address with .sig added.
        server.put(path + QStringLiteral(".sig"), signature);
        return server.url(path);
    }

    // Each call makes a new runner on the same connection. Its log callback captures this fixture,
    // so a runner must not outlive the test; the lines of several runs collect in one log.
    PatchRunner runner()
    {
        return PatchRunner(connection.db(), settings, [this](const QString &line) { log << line; });
    }

    QString documents(const QString &name) const { return QDir(settings.folder).filePath(name); }
    // Lists one level, sorted by name, with folders included, so an unpacked subfolder appears as
    // a single name and its contents need a check of their own.
    QStringList documentsFiles() const
    {
        return QDir(settings.folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString scalar(const QString &statement) { return DbTest::scalar(connection, statement); }
    // The name is compared exactly as stored, and Firebird stores unquoted names in upper case, so
    // callers pass it in upper case.
    bool tableExists(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'").arg(table)) == QLatin1String("1");
    }
    // Without a matching row this compares equal to an empty string. The rows of insertMethod
    // carry the description "by a patch", which is how a test tells a script that ran from one
    // that did not.
    QString method(const QString &code)
    {
        return scalar(QStringLiteral("SELECT DESCRIPTION FROM PMMETHOD WHERE CODE = '%1'").arg(code));
    }
    static QString insertMethod(const QString &code)
    {
        return QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('%1', 'BANK', 'by a patch');\n").arg(code);
    }

    // The message of the AppError the call throws, or a failure.
    template <class Call>
    static QString errorOf(Call call)
    {
        try {
            call();
        } catch (const AppError &error) {
            return error.message();
        }
        // The function returns a value, so a fatal assertion cannot be used here. The failure is
        // recorded and the caller goes on with an empty message.
        ADD_FAILURE() << "no error";
        return {};
    }

    QTemporaryDir work;
    QTemporaryDir built;
    HttpTestServer server;
    DbConnection connection;
    // The trusted key pair is generated anew for each test. SetUp puts its public half into the
    // settings, and publish signs with it unless told otherwise.
    PatchTestKit::Key key = PatchTestKit::makeKey();
    PatchRunner::Settings settings;
    QStringList log;
};

TEST_F(PatchRunnerTest, AppliesASignedArchiveToTheCompany)
{
    // A script that lies in the folder before the run shows that the runner executes what the
    // archive brought and not whatever it finds there.
    QFile earlier(documents(QStringLiteral("earlier.sql2")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(scriptFile(insertMethod(QStringLiteral("PR-EARLY"))));
    earlier.close();
    // The second script fills the table the first one makes: they run by name, not by entry order.
    const QUrl link = publish(QStringLiteral("update.zip"),
                              {{QStringLiteral("20-fill.sql2"), scriptFile(QStringLiteral("SET TERM ^ ;\n"
                                                                                          "EXECUTE BLOCK AS\n"
                                                                                          "DECLARE VARIABLE I INTEGER = 1;\n"
                                                                                          "BEGIN\n"
                                                                                          "  WHILE (:I <= 3) DO\n"
                                                                                          "  BEGIN\n"
                                                                                          "    INSERT INTO PATCH_NOTE (ID, S) VALUES (:I, 'row;' || :I);\n"
                                                                                          "    I = I + 1;\n"
                                                                                          "  END\n"
                                                                                          "END^\n"
                                                                                          "SET TERM ; ^\n"
                                                                                          "COMMIT;\n"))},
                               {QStringLiteral("10-make.sql2"), scriptFile(QStringLiteral("/* the table; */\nCREATE TABLE PATCH_NOTE (ID INTEGER NOT NULL, S VARCHAR(40));\n"))},
                               {QStringLiteral("sub/30-nested.sql2"), scriptFile(insertMethod(QStringLiteral("PR-NESTED")))},
                               {QStringLiteral("notes.txt"), QByteArray("read me")}});

    // The semicolons in the block, in the text 'row;' and in the comment of 10-make would each
    // break a statement apart if the splitter took them for terminators.
    EXPECT_EQ(runner().run(link.toString()), PatchRunner::Outcome::Done);

    // The loop runs for I = 1, 2 and 3, which gives row;1 to row;3. Had 20-fill run first, it
    // would have failed for want of the table.
    EXPECT_EQ(DbTest::column(connection, QStringLiteral("SELECT S FROM PATCH_NOTE ORDER BY ID")),
              (QStringList{QStringLiteral("row;1"), QStringLiteral("row;2"), QStringLiteral("row;3")}));
    // The nested script is unpacked, as the file check below shows, but a script in a subfolder is
    // not executed.
    EXPECT_EQ(method(QStringLiteral("PR-NESTED")), QString());
    EXPECT_EQ(method(QStringLiteral("PR-EARLY")), QString());
    // The scripts that ran are gone, the rest of the archive and the earlier file stay.
    EXPECT_EQ(documentsFiles(), (QStringList{QStringLiteral("earlier.sql2"), QStringLiteral("notes.txt"), QStringLiteral("sub")}));
    EXPECT_TRUE(QFileInfo::exists(documents(QStringLiteral("sub/30-nested.sql2"))));
    // The download is stored as _Patch.zip whatever the link calls it, and it is gone again after
    // a successful run. Just the first four lines are compared, so later log lines may change
    // freely.
    EXPECT_EQ(log.mid(0, 4), (QStringList{QStringLiteral("Filename...") + documents(QStringLiteral("_Patch.zip")), QStringLiteral("===="),
                                          QStringLiteral("** RESPONSE Status Code : 200"), QStringLiteral("** RESPONSE Status Text : OK")}));
    // One request each, the archive before its signature.
    EXPECT_EQ(server.requests, (QStringList{QStringLiteral("/patches/update.zip"), QStringLiteral("/patches/update.zip.sig")}));
}

TEST_F(PatchRunnerTest, RunsTheSameLinkAgainAndTakesABareNameFromThePublisher)
{
    // The table has no key, so a second run adds a second row instead of failing, and the count
    // tells how often the script ran.
    DbTest::exec(connection, QStringLiteral("CREATE TABLE PATCH_RUNS (N INTEGER)"));
    publish(QStringLiteral("again.zip"), {{QStringLiteral("count.sql2"), scriptFile(QStringLiteral("INSERT INTO PATCH_RUNS VALUES (1);"))}});
    // The publisher's folder has no slash at its end. The bare name is trimmed and joined to it,
    // so "  again.zip " becomes /patches/again.zip.
    settings.downloadUrl = server.url(QStringLiteral("/patches")).toString();

    EXPECT_EQ(runner().run(QStringLiteral("  again.zip ")), PatchRunner::Outcome::Done);
    EXPECT_EQ(runner().run(server.url(QStringLiteral("/patches/again.zip")).toString()), PatchRunner::Outcome::Done);

    // No record of earlier patches holds the second run back: the same archive is fetched, checked
    // and executed again.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PATCH_RUNS")), QStringLiteral("2"));
    EXPECT_EQ(server.requests.count(QStringLiteral("/patches/again.zip.sig")), 2);
}

// Packed with LZMA and signed with an RSA key.
TEST_F(PatchRunnerTest, TakesLzmaEntriesAndRsaSignatures)
{
    const PatchTestKit::Key rsa = PatchTestKit::makeKey("RSA");
    // The fixture's own key is given as bare text; here the same kind of text stands between PEM
    // header and footer lines, so both forms of the setting are covered.
    settings.publicKey = QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + PatchTestKit::publicKeyText(rsa.get())
                         + QStringLiteral("\n-----END PUBLIC KEY-----\n");
    QFile fixture(TestPaths::fixture(QStringLiteral("dbimport/patch-lzma.zip")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray archive = fixture.readAll();
    // The key is made during the test, so the stored archive has to be signed here and cannot
    // bring a signature file along.
    const QUrl link = publishBytes(QStringLiteral("packed.zip"), archive, PatchTestKit::sign(rsa.get(), archive));

    EXPECT_EQ(runner().run(link.toString()), PatchRunner::Outcome::Done);

    EXPECT_EQ(method(QStringLiteral("LZ-PATCH")), QStringLiteral("Packed patch"));
    EXPECT_EQ(documentsFiles(), QStringList{QStringLiteral("readme.txt")});
}

TEST_F(PatchRunnerTest, RefusesAnArchiveWhoseSignatureDoesNotHold)
{
    // A valid key pair of the same kind as the trusted one, but unknown to the settings.
    const PatchTestKit::Key stranger = PatchTestKit::makeKey();
    const Entries entries = {{QStringLiteral("bad.sql2"), scriptFile(QStringLiteral("CREATE TABLE PATCH_REFUSED (A INTEGER);"))}};
    const QByteArray archive = PatchTestKit::zipOf(QDir(built.path()).filePath(QStringLiteral("bad.zip")), entries);
    QByteArray tampered = archive;
    // Flips the lowest bit of the middle byte, so the length stays the same and one bit differs.
    // The first case serves this copy with the signature made over the untouched archive.
    tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 0x01);
    const struct
    {
        const char *name;
        QByteArray served;
        QByteArray signature;
        bool withSignature;
        const char *why;
    } cases[] = {
        {"a byte changed after signing", tampered, PatchTestKit::sign(key.get(), archive), true, "does not match"},
        {"signed by another key", archive, PatchTestKit::sign(stranger.get(), archive), true, "does not match"},
        {"an empty signature", archive, QByteArray(), true, "does not match"},
        {"no signature beside it", archive, QByteArray(), false, "cannot be fetched (404 Not Found)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl link = publishBytes(QStringLiteral("bad.zip"), c.served, c.signature);
        // publishBytes serves a signature in every case, even an empty one, so the case without
        // any has to take it away again to get a 404.
        if (!c.withSignature)
            server.remove(QStringLiteral("/patches/bad.zip.sig"));
        const QString message = errorOf([&] { runner().run(link.toString()); });
        EXPECT_TRUE(message.contains(QStringLiteral("failed its integrity check"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.why))) << message.toStdString();
        // A failed check removes the download too, unlike an archive that passes the check and
        // cannot be unpacked.
        EXPECT_EQ(documentsFiles(), QStringList());
        EXPECT_FALSE(tableExists(QStringLiteral("PATCH_REFUSED")));
    }
}

TEST_F(PatchRunnerTest, RefusesAnArchiveWithAnEntryOutsideItsFolder)
{
    // The ways out are a plain parent step, a parent step behind a folder (sub/../../ ends one
    // level above Documents), an absolute path and a parent step with a backslash.
    for (const QString &escaping : {QStringLiteral("../escape.sql2"), QStringLiteral("sub/../../escape.sql2"),
                                    QStringLiteral("/tmp/kx-patch-escape.sql2"), QStringLiteral("..\\escape.sql2")}) {
        SCOPED_TRACE(escaping.toStdString());
        // The harmless entry comes first in the archive, so an unpacker that checked names one by
        // one while writing would already have left ok.sql2 behind. The signature is good, so the
        // refusal comes from the entry name alone.
        const QUrl link = publish(QStringLiteral("escape.zip"), {{QStringLiteral("ok.sql2"), scriptFile(insertMethod(QStringLiteral("PR-ESCAPE")))},
                                                                 {escaping, scriptFile(insertMethod(QStringLiteral("PR-ESCAPE2")))}});
        const QString message = errorOf([&] { runner().run(link.toString()); });
        EXPECT_TRUE(message.contains(QStringLiteral("would be written outside"))) << message.toStdString();
        // Refused whole: not even the harmless entry was written.
        EXPECT_EQ(documentsFiles(), QStringList{QStringLiteral("_Patch.zip")});
        // This is where "../escape.sql2" leads when resolved from Documents.
        EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("escape.sql2"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kx-patch-escape.sql2")));
        EXPECT_EQ(method(QStringLiteral("PR-ESCAPE")), QString());
    }
}

TEST_F(PatchRunnerTest, AnAnswerOtherThan200RunsNothing)
{
    server.put(QStringLiteral("/patches/gone.zip"), "moved away", 404, "Not Found");
    EXPECT_EQ(runner().run(server.url(QStringLiteral("/patches/gone.zip")).toString()), PatchRunner::Outcome::NoScripts);
    EXPECT_TRUE(log.contains(QStringLiteral("** RESPONSE Status Code : 404")));
    EXPECT_TRUE(log.contains(QStringLiteral("** RESPONSE Status Text : Not Found")));
    EXPECT_EQ(documentsFiles(), QStringList());
    // After a 404 the signature is not asked for, and the body "moved away" is not kept as a
    // download.
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/patches/gone.zip")});

    // A signed archive without a script at its root holds nothing to run either.
    const QUrl link = publish(QStringLiteral("empty.zip"), {{QStringLiteral("deep/x.sql2"), scriptFile(QStringLiteral("X;"))}});
    // NoScripts covers both outcomes: nothing was fetched, or nothing at the root could be run.
    // The nested "X;" is no valid SQL, so executing it would end in an error instead.
    EXPECT_EQ(runner().run(link.toString()), PatchRunner::Outcome::NoScripts);
}

TEST_F(PatchRunnerTest, AFailingStatementRollsItsScriptBackAndStopsThePatch)
{
    // The second script has a good statement before the bad one, which makes a rollback visible;
    // the third shows whether the run goes on after the failure.
    const QUrl link = publish(QStringLiteral("failing.zip"),
                              {{QStringLiteral("1.sql2"), scriptFile(insertMethod(QStringLiteral("RB-1")))},
                               {QStringLiteral("2.sql2"), scriptFile(insertMethod(QStringLiteral("RB-2")) + QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1);\n"))},
                               {QStringLiteral("3.sql2"), scriptFile(insertMethod(QStringLiteral("RB-3")))}});

    const QString message = errorOf([&] { runner().run(link.toString()); });

    EXPECT_TRUE(message.contains(QStringLiteral("2.sql2 was rolled back"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("line 2"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"))) << message.toStdString();
    // The database's own message has to reach the user along with the script name, the line and
    // the statement.
    EXPECT_TRUE(message.contains(QStringLiteral("Table unknown"))) << message.toStdString();
    EXPECT_EQ(method(QStringLiteral("RB-1")), QStringLiteral("by a patch"));
    // The insert of RB-2 succeeded before the next statement failed, so its absence shows that the
    // whole script was undone. RB-1 stays because its script was finished before.
    EXPECT_EQ(method(QStringLiteral("RB-2")), QString());
    EXPECT_EQ(method(QStringLiteral("RB-3")), QString());
    // The script that failed is deleted like the one that succeeded; just the script that was not
    // reached is left.
    EXPECT_EQ(documentsFiles(), QStringList{QStringLiteral("3.sql2")});
    // The connection goes on: a later script runs.
    runner().ExeScript(insertMethod(QStringLiteral("RB-4")));
    EXPECT_EQ(method(QStringLiteral("RB-4")), QStringLiteral("by a patch"));
}

TEST_F(PatchRunnerTest, ScriptFilesThatCannotRun)
{
    // A packet without Data stops the run before it; the files after it stay.
    QUrl link = publish(QStringLiteral("nodata.zip"),
                        {{QStringLiteral("a.sql2"), QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                                               "<FIELD attrname=\"Other\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS>"
                                                               "</METADATA><ROWDATA><ROW Other=\"x\"/></ROWDATA></DATAPACKET>")},
                         {QStringLiteral("b.sql2"), scriptFile(insertMethod(QStringLiteral("NS-B")))}});
    EXPECT_TRUE(errorOf([&] { runner().run(link.toString()); }).contains(QStringLiteral("has no field Data")));
    // Unlike a script whose SQL fails, a file whose packet cannot be used stays in the folder.
    EXPECT_EQ(documentsFiles(), (QStringList{QStringLiteral("a.sql2"), QStringLiteral("b.sql2")}));
    EXPECT_EQ(method(QStringLiteral("NS-B")), QString());
    // The leftovers of the first part would otherwise show up in the file lists below. The folder
    // is made again because the runner is to write into it.
    QDir(settings.folder).removeRecursively();
    QDir().mkpath(settings.folder);

    // Text that is not hexadecimal runs nothing and the run goes on.
    link = publish(QStringLiteral("nohex.zip"),
                   {{QStringLiteral("a.sql2"), QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                                          "<FIELD attrname=\"Data\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS>"
                                                          "</METADATA><ROWDATA><ROW Data=\"NOT HEX\"/></ROWDATA></DATAPACKET>")},
                    {QStringLiteral("b.sql2"), scriptFile(insertMethod(QStringLiteral("NH-B")))}});
    // A text that does not decode yields no statements, so a.sql2 counts as run, is deleted with
    // the others and does not change the outcome.
    EXPECT_EQ(runner().run(link.toString()), PatchRunner::Outcome::Done);
    EXPECT_EQ(method(QStringLiteral("NH-B")), QStringLiteral("by a patch"));
    EXPECT_EQ(documentsFiles(), QStringList());

    // A signed file that is not an archive: the unpacking error, the download stays.
    const QByteArray junk("this is not a zip archive");
    // The junk is signed with the trusted key so that it passes the signature check and reaches
    // the unpacking step.
    link = publishBytes(QStringLiteral("junk.zip"), junk, PatchTestKit::sign(key.get(), junk));
    EXPECT_TRUE(errorOf([&] { runner().run(link.toString()); }).startsWith(QStringLiteral("The patch archive cannot be unpacked: ")));
    EXPECT_EQ(documentsFiles(), QStringList{QStringLiteral("_Patch.zip")});
}

TEST_F(PatchRunnerTest, RequestsThatGetNoAnswer)
{
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it is refused at once instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    // The two stalls hit different limits: slow.zip gives no answer at all and runs into the 1200
    // ms, while halted.zip starts its answer and then falls silent for the 2000 ms.
    server.stall(QStringLiteral("/slow.zip"));
    server.stallAfterStart(QStringLiteral("/halted.zip"));
    // 2 << 20 is 2097152 bytes, twice the limit of 1048576 set in SetUp.
    server.put(QStringLiteral("/big.zip"), QByteArray(2 << 20, 'x'));
    const struct
    {
        const char *name;
        QString link;
        const char *why;
    } cases[] = {
        {"a server that never answers", server.url(QStringLiteral("/slow.zip")).toString(), "did not answer within 1.2 seconds"},
        {"a body that stops coming", server.url(QStringLiteral("/halted.zip")).toString(), "nothing came for 2 seconds"},
        {"a refused connection", QStringLiteral("http://127.0.0.1:%1/x.zip").arg(closedPort), "failed"},
        {"a body beyond the limit", server.url(QStringLiteral("/big.zip")).toString(), "larger than 1 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf([&] { runner().run(c.link); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.why))) << message.toStdString();
        // The download file stays until the next run overwrites it; nothing was unpacked.
        EXPECT_EQ(documentsFiles(), QStringList{QStringLiteral("_Patch.zip")});
    }
}

TEST_F(PatchRunnerTest, RefusesBeforeFetchingAnything)
{
    // Each row spoils one thing. The first three keep the good key, so the link must be what is
    // refused; the last two have a proper link, so it must be the key.
    const struct
    {
        const char *name;
        QString link;
        QString publicKey;
        const char *why;
    } cases[] = {
        {"an ftp link", QStringLiteral("ftp://127.0.0.1/p.zip"), settings.publicKey, "not an http or https address"},
        {"a local file", QStringLiteral("file:///etc/passwd"), settings.publicKey, "not an http or https address"},
        {"a bare name without a publisher", QStringLiteral("p.zip"), settings.publicKey, "names no folder of patches (PatchUrl)"},
        {"no key of the publisher", server.url(QStringLiteral("/p.zip")).toString(), QString(), "No key for checking patch signatures"},
        {"a key that is not one", server.url(QStringLiteral("/p.zip")).toString(), QStringLiteral("bm90IGEga2V5"), "is not a public key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows took their copies of the good key before the loop, so overwriting the setting
        // here does not disturb later cases.
        settings.publicKey = c.publicKey;
        const QString message = errorOf([&] { runner().run(c.link); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.why))) << message.toStdString();
    }
    // Both the link and the key are checked before any request, so the server has seen nothing,
    // not even for the rows that point at it.
    EXPECT_EQ(server.requests, QStringList());
    EXPECT_EQ(documentsFiles(), QStringList());
}

// The account window's delete script runs through the runner as the patch mode runs it.
TEST_F(PatchRunnerTest, RunsTheShippedAccountDeleteScript)
{
    // The accounts form a small tree: PR-ROOT holds PR-MID and PR-USED, and PR-MID holds PR-LEAF.
    // The customer added below takes PR-USED as its control account.
    DbTest::exec(connection, QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE) VALUES (880001, -1, 'PR-ROOT', 'Root', 'CA')"));
    DbTest::exec(connection, QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE) VALUES (880002, 880001, 'PR-MID', 'Middle', 'CA')"));
    DbTest::exec(connection, QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE) VALUES (880003, 880002, 'PR-LEAF', 'Leaf', 'CA')"));
    DbTest::exec(connection, QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE) VALUES (880004, 880001, 'PR-USED', 'Used', 'CA')"));
    DbTest::exec(connection, QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME, CONTROLACCOUNT) VALUES ('PR-CUST', 'Customer', 'PR-USED')"));
    // The script is read from the Common folder beside the test program, so that folder must be in
    // place before the test runs.
    QFile shipped(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Common/Patch-DelGLAcc.sql2")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QUrl link = publish(QStringLiteral("gl.zip"), {{QStringLiteral("Patch-DelGLAcc.sql2"), shipped.readAll()}});

    EXPECT_EQ(runner().run(link.toString()), PatchRunner::Outcome::Done);

    // PR-LEAF and PR-MID are gone. PR-USED stays because the customer refers to it, and PR-ROOT
    // stays as its parent.
    EXPECT_EQ(DbTest::column(connection, QStringLiteral("SELECT CODE FROM GL_ACC WHERE CODE STARTING WITH 'PR-' ORDER BY CODE")),
              (QStringList{QStringLiteral("PR-ROOT"), QStringLiteral("PR-USED")}));
    // The script holds a block and a COMMIT, yet the log speaks of one statement, so the COMMIT is
    // not counted.
    EXPECT_TRUE(log.contains(QStringLiteral("Patch script Patch-DelGLAcc.sql2 done: 1 statement run.")));
}

} // namespace
