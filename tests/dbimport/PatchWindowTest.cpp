/*
 * Drives the direct database window in patch mode, from a pasted link to the changed row in the
 * database. Both tests open a window through patchWindow and connect it to the embedded company.
 * To hand it a patch, publish puts a signed archive on the test HTTP server and returns its URL
 * for the link box. One generated key ties the two ends together: SetUp writes its public half to
 * Install.ini and publish signs with the private half. Results are read from the message boxes,
 * the host's log, the patch folder and, over a separate connection, the table itself.
 */
#include "DbWindowFixture.h"
#include "PatchTestKit.h"

#include "HttpTestServer.h"
#include "TestCompany.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The direct database window opened in patch mode on the embedded test company.
class PatchWindowTest : public DbWindowTest
{
protected:
    void SetUp() override
    {
        DbWindowTest::SetUp();
        // This is an application-wide setting: a proxy configured on the machine would otherwise
        // stand between the patch download and the test server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QFile ini(path(QStringLiteral("Install.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Base64 holds ASCII only, so toLatin1 loses nothing. The file is flushed and closed when
        // ini goes out of scope, which is before a test body runs.
        ini.write("[Installation]\nPatchPublicKey=" + PatchTestKit::publicKeyText(key.get()).toLatin1() + "\n");
    }

    std::unique_ptr<TfmDB> patchWindow()
    {
        auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Patch.."), QStringLiteral("APatch"));
        w->patchFolder = documents.path();
        return w;
    }

    // The signature covers the archive's bytes and is served at the archive's own URL plus ".sig":
    // "fix.zip" gives /fix.zip and /fix.zip.sig.
    QString publish(const QString &name, const QString &script)
    {
        const QByteArray archive = PatchTestKit::zipOf(QDir(built.path()).filePath(name), {{QStringLiteral("fix.sql2"), PatchTestKit::scriptFile(script)}});
        server.put(QStringLiteral("/") + name, archive);
        server.put(QStringLiteral("/") + name + QStringLiteral(".sig"), PatchTestKit::sign(key.get(), archive));
        return server.url(QStringLiteral("/") + name).toString();
    }

    // Reads over a connection of its own, so it sees the patch's row only if the patch was
    // committed.
    static QString method(const QString &code)
    {
        DbConnection reading;
        reading.open(QString(), TestCompany::shared().location().path, QString());
        return DbTest::scalar(reading, QStringLiteral("SELECT DESCRIPTION FROM PMMETHOD WHERE CODE = '%1'").arg(code));
    }

    PatchTestKit::Key key = PatchTestKit::makeKey();
    HttpTestServer server;
    // Kept apart from built, so that the archives publish writes do not appear when a test lists
    // the patch folder.
    QTemporaryDir documents;
    QTemporaryDir built;
};

TEST_F(PatchWindowTest, AGoodConnectionTestShowsThePatchPanelInsteadOfTheNextPage)
{
    auto w = patchWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Patch.."));
    EXPECT_TRUE(w->pnlPatch->isHidden());
    EXPECT_FALSE(w->btnExePatch->isEnabled());
    EXPECT_EQ(w->btnExePatch->text(), QStringLiteral("&1. Execute..."));
    EXPECT_EQ(w->edLink->placeholderText(), QStringLiteral("Paste the Patch Link here (*.zip)"));

    connectTo(*w, TestCompany::shared().dcfPath(), TestCompany::shared().dbName());
    ASSERT_TRUE(w->connected());
    EXPECT_FALSE(w->pnlPatch->isHidden());
    EXPECT_FALSE(w->btnNext->isEnabled());
    // Called directly, because the disabled button would swallow a click; the window itself has to
    // stay on page 0.
    w->nextPage();
    EXPECT_EQ(w->activePage(), 0);

    // The button follows the link, blanks counting as none.
    for (const auto &[text, enabled] : {std::pair{"   ", false}, std::pair{" x.zip ", true}, std::pair{"", false}}) {
        w->edLink->setText(QString::fromLatin1(text));
        EXPECT_EQ(w->btnExePatch->isEnabled(), enabled) << text;
    }

    // The import windows keep their next page and never show the panel.
    auto plain = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    connectTo(*plain, TestCompany::shared().dcfPath(), TestCompany::shared().dbName());
    EXPECT_TRUE(plain->pnlPatch->isHidden());
    EXPECT_TRUE(plain->btnNext->isEnabled());
}

TEST_F(PatchWindowTest, ExecuteRunsThePatchOnTheWindowsConnection)
{
    auto w = patchWindow();
    connectTo(*w, TestCompany::shared().dcfPath(), TestCompany::shared().dbName());
    ASSERT_TRUE(w->connected());

    // The button is disabled while the link is empty, so the handler is called directly to reach
    // its own check.
    w->btnExePatchClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Patch Link is empty...")});

    w->edLink->setText(publish(QStringLiteral("fix.zip"), QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('PW-1', 'BANK', 'patched');")));
    boxes.clear();
    QTest::mouseClick(w->btnExePatch, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Patch done...")});
    EXPECT_EQ(method(QStringLiteral("PW-1")), QStringLiteral("patched"));
    EXPECT_TRUE(host.log.contains(QStringLiteral("** RESPONSE Status Code : 200")));

    // A link the server does not have: the no-script message.
    w->edLink->setText(server.url(QStringLiteral("/missing.zip")).toString());
    boxes.clear();
    w->btnExePatch->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("The patch archive holds no patch script (*.sql2) to run.")});
    EXPECT_TRUE(host.log.contains(QStringLiteral("** RESPONSE Status Code : 404")));

    // A signature that does not hold: the error box alone.
    server.put(QStringLiteral("/fix.zip.sig"), "forged");
    // Only the signature was replaced: /fix.zip still serves the archive that ran above, so the
    // refusal comes from the signature alone.
    w->edLink->setText(server.url(QStringLiteral("/fix.zip")).toString());
    boxes.clear();
    w->btnExePatch->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.at(0).contains(QStringLiteral("failed its integrity check"))) << boxes.at(0).toStdString();
    EXPECT_EQ(QDir(documents.path()).entryList(QDir::Files), QStringList());
}

} // namespace
