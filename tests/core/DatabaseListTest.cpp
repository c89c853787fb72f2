/*
 * Checks the database list, an XML document whose DatabaseGroup root carries server settings and
 * whose child entries each describe one database. Groups come from a fixture file, from an
 * existing document or from nothing, and the accessors then read and write attributes of the
 * underlying DOM nodes directly. Database passwords pass through the cipher under the pass phrase
 * given when the group is made, while the file's own password is kept as a hash. The tests also
 * fix what happens with absent attributes, foreign XML content, unusable files and a missing
 * phrase.
 */
#include "AppError.h"
#include "THash_Password.h"
#include "TXMLDatabaseGroupType_Encrypt.h"
#include "TestPaths.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The pass phrase the fixture's passwords were enciphered under (by the openssl command-line tool).
const QString kPassPhrase = QStringLiteral("Uk0dsCYps0WUoATmi4AEk6QNPXD1yhLcVjE2FNH7QLs=");

// Fixtures are looked up under core/. Passing an empty QString as the phrase loads a group that
// cannot handle database passwords, which is different from leaving the argument out.
IXMLDatabaseGroupTypePtr loadFixture(const QString &name, const QString &passPhrase = kPassPhrase)
{
    return TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(TestPaths::fixture(QStringLiteral("core/") + name), passPhrase);
}

TEST(DatabaseList, ReadsRootAttributesAndEntriesInFileOrder)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    EXPECT_EQ(group->Server(), QStringLiteral("db-host"));
    EXPECT_EQ(group->Folder(), QStringLiteral("/var/lib/kestrix/data"));
    EXPECT_EQ(group->PortNo(), 3050);
    EXPECT_EQ(group->Description(), QStringLiteral("Head office"));
    EXPECT_EQ(group->DBEngine(), QStringLiteral("Firebird"));
    EXPECT_EQ(group->DBUsername(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(group->ServerMacAddress(), QStringLiteral("00-11-22-33-44-55"));

    // A comment and an unknown element sit between the entries: they are no entries.
    ASSERT_EQ(group->Count(), 3);
    // Makes sure that the fixture really holds other nodes besides the entries; without them the
    // count of 3 above would prove nothing.
    EXPECT_GT(group->Node().childNodes().count(), 3);
    EXPECT_EQ(group->Items(0)->CompanyName(), QStringLiteral("Alpha & Sons"));
    EXPECT_EQ(group->Items(0)->Database(), QStringLiteral("ALPHA.FDB"));
    EXPECT_EQ(group->Items(0)->Version(), 812);
    EXPECT_EQ(group->Items(0)->Remark(), QStringLiteral("Main"));
    EXPECT_EQ(group->Items(1)->Database(), QStringLiteral("BETA.FDB"));
    EXPECT_EQ(group->Items(1)->DBUsername(), QStringLiteral("BETAUSER"));
    EXPECT_EQ(group->Items(2)->Database(), QStringLiteral("GAMMA.FDB"));
}

TEST(DatabaseList, ProtectedVariantDeciphersEveryPassword)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    EXPECT_EQ(group->DBPassword(), QStringLiteral("Secret#1"));
    EXPECT_EQ(group->Items(0)->DBPassword(), QStringLiteral("Secret#1"));
    // Two different inputs read as empty: entry 1 stores a cipher text with nothing behind its
    // prefix, entry 2 has no password attribute at all.
    EXPECT_EQ(group->Items(1)->DBPassword(), QString()); // an enciphered empty password
    EXPECT_EQ(group->Items(2)->DBPassword(), QString()); // absent
    // The file's own password is a hash and reads as it is stored.
    EXPECT_TRUE(THash_Password::IsValid(group->DCFPassword(), QStringLiteral("Pässwörd")));
}

// Reading an absent attribute adds it to the node with an empty value, so a getter changes the
// document. That is why the first hasAttribute check has to come before Remark is read.
TEST(DatabaseList, AbsentAttributesReadEmptyAndAreThenHeldEmpty)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    const IXMLDatabaseTypePtr beta = group->Items(1);
    EXPECT_FALSE(beta->Node().hasAttribute(QStringLiteral("Remark")));
    EXPECT_EQ(beta->Remark(), QString());
    EXPECT_EQ(beta->Logo(), QString());
    EXPECT_TRUE(beta->Node().hasAttribute(QStringLiteral("Remark")));
    // Names are matched with their case: the entry's attribute "remark" is not its Remark.
    EXPECT_EQ(beta->Node().attribute(QStringLiteral("remark")), QStringLiteral("lower-case name"));
    EXPECT_EQ(group->Items(0)->Node().attribute(QStringLiteral("Region")), QStringLiteral("north"));
}

// Version and PortNo have no default value: an absent attribute reads as an empty text, which
// fails the integer conversion just as letters do. The message quotes the offending text, so ''
// points to a missing or empty attribute.
TEST(DatabaseList, IntegerAttributesThatAreNotIntegersFail)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    const struct
    {
        const char *name;
        int entry;
        const char *message;
    } cases[] = {
        {"absent Version", 1, "'' is not a valid integer value"},
        {"Version of letters", 2, "'abc' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            group->Items(c.entry)->Version();
            // FAIL returns from the whole test function, so the cases after a missing error do not
            // run.
            FAIL() << "no error";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    const IXMLDatabaseGroupTypePtr empty = loadFixture(QStringLiteral("empty-group.dcf"));
    EXPECT_THROW(empty->PortNo(), AppError);
}

TEST(DatabaseList, ItemsOutsideTheListFail)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    // Indexes start at 0, so with three entries 3 is the first one past the end.
    EXPECT_THROW(group->Items(3), AppError);
    EXPECT_THROW(group->Items(-1), AppError);
    EXPECT_EQ(loadFixture(QStringLiteral("empty-group.dcf"))->Count(), 0);
}

TEST(DatabaseList, RefusesFilesItCannotUse)
{
    // The message parts tell apart the stages at which loading can stop: opening the file, parsing
    // it, meeting a document type declaration, and finding a root element that is no
    // DatabaseGroup.
    const struct
    {
        const char *name;
        const char *file;
        const char *messagePart;
    } cases[] = {
        {"missing file", "no-such.dcf", "Cannot open"},
        {"not well-formed", "broken.dcf", "Line: 4"},
        {"document type declaration", "doctype.dcf", "document type declaration"},
        {"other root element", "wrong-root.dcf", "Interface not supported"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadFixture(QString::fromUtf8(c.file));
            FAIL() << "no error";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
    }
}

TEST(DatabaseList, EmptyFileNameGivesAnEmptyGroup)
{
    // An empty name means that no file is wanted and gives a new group with its root element,
    // whereas a name that does not exist is an error.
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(QString(), kPassPhrase);
    EXPECT_EQ(group->Count(), 0);
    EXPECT_EQ(group->Node().tagName(), QStringLiteral("DatabaseGroup"));
}

// The phrase is needed when a password is read or written, not at load time, so a list can still
// be shown without it.
TEST(DatabaseList, WithoutPassPhraseOnlyThePasswordsAreRefused)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"), QString());
    EXPECT_EQ(group->Items(0)->Database(), QStringLiteral("ALPHA.FDB"));
    EXPECT_EQ(group->Server(), QStringLiteral("db-host"));
    try {
        group->Items(0)->DBPassword();
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("pass phrase")));
        // The fixture's cipher text begins with these characters; the error must not repeat the
        // stored password.
        EXPECT_FALSE(e.message().contains(QStringLiteral("gy/u8")));
    }
    EXPECT_THROW(group->Items(0)->SetDBPassword(QStringLiteral("x")), AppError);
    EXPECT_THROW(group->SetDBPassword(QStringLiteral("x")), AppError);
}

TEST(DatabaseList, WrittenPasswordsAreStoredEncipheredAndReadBackPlain)
{
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(kPassPhrase);
    const IXMLDatabaseTypePtr added = group->Add();
    // Insert(0) puts its entry in front, so the one added earlier moves to index 1. Both handles
    // stay tied to their nodes, not to an index, and can still be used.
    const IXMLDatabaseTypePtr first = group->Insert(0);
    added->SetDatabase(QStringLiteral("B.FDB"));
    first->SetDatabase(QStringLiteral("A.FDB"));
    ASSERT_EQ(group->Count(), 2);
    EXPECT_EQ(group->Items(0)->Database(), QStringLiteral("A.FDB"));

    const QString password = QStringLiteral("mot de passe é"); // 15 UTF-8 bytes
    added->SetDBPassword(password);
    const QString stored = added->Node().attribute(QStringLiteral("DBPassword"));
    // 32 prefix bytes and 15 text bytes make 47, and (47 + 2) / 3 = 16 groups of 4 give 64
    // characters. The é counts as two bytes, so counting characters would be wrong.
    EXPECT_EQ(stored.size(), 4 * ((32 + 15 + 2) / 3));
    EXPECT_NE(stored, password);
    EXPECT_EQ(group->Items(1)->DBPassword(), password);

    first->SetDBPassword(QString());
    // An empty password is enciphered like any other: the prefix alone takes 44 characters. The
    // attribute therefore does not become empty.
    EXPECT_EQ(first->Node().attribute(QStringLiteral("DBPassword")).size(), 44);
    EXPECT_EQ(first->DBPassword(), QString());

    group->SetDBPassword(password);
    EXPECT_EQ(group->DBPassword(), password);
}

TEST(DatabaseList, DcfPasswordIsStoredAsANewHashEachTime)
{
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(kPassPhrase);
    group->SetDCFPassword(QStringLiteral("owner"));
    const QString first = group->DCFPassword();
    group->SetDCFPassword(QStringLiteral("owner"));
    const QString second = group->DCFPassword();
    EXPECT_EQ(first.size(), 108);
    // The same password gives a new hash each time, so a password must be verified with IsValid
    // and not by comparing stored texts.
    EXPECT_NE(first, second);
    EXPECT_TRUE(THash_Password::IsValid(first, QStringLiteral("owner")));
    EXPECT_TRUE(THash_Password::IsValid(second, QStringLiteral("owner")));
    // An empty password is not hashed but stored as empty, which removes the protection mark
    // instead of producing a 108-character text.
    group->SetDCFPassword(QString());
    EXPECT_EQ(group->DCFPassword(), QString());
}

TEST(DatabaseList, CollectionOperationsTouchOnlyEntries)
{
    const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
    // Taken before anything is removed: the comment and the unknown element must still be there
    // after Clear, which rules out emptying the node as a whole.
    const int otherChildren = group->Node().childNodes().count() - group->Count();
    group->Delete(0);
    EXPECT_EQ(group->Items(0)->Database(), QStringLiteral("BETA.FDB"));
    // After Delete(0) the list is BETA, GAMMA, so Items(1) is GAMMA, and the 1 returned is the
    // index it had.
    EXPECT_EQ(group->Remove(group->Items(1)), 1);
    EXPECT_EQ(group->Count(), 1);
    group->Clear();
    EXPECT_EQ(group->Count(), 0);
    EXPECT_EQ(group->Node().childNodes().count(), otherChildren);
}

TEST(DatabaseList, SavedFileLoadsAgainWithItsUnknownAttributes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.dcf"));
    {
        // The group lives only in this block, so the checks below can see nothing but what was
        // written to the file.
        const IXMLDatabaseGroupTypePtr group = loadFixture(QStringLiteral("several.dcf"));
        group->Items(1)->SetDBPassword(QStringLiteral("new one"));
        TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, path);
    }
    const IXMLDatabaseGroupTypePtr again = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(path, kPassPhrase);
    ASSERT_EQ(again->Count(), 3);
    EXPECT_EQ(again->Items(1)->DBPassword(), QStringLiteral("new one"));
    EXPECT_EQ(again->Items(0)->DBPassword(), QStringLiteral("Secret#1"));
    // The group has no accessor for Colour in these tests; it must still survive loading and
    // saving, or rewriting a list would drop settings that other programs put there.
    EXPECT_EQ(again->Node().attribute(QStringLiteral("Colour")), QStringLiteral("blue"));
}

TEST(DatabaseList, GetDatabaseGroupGivesAnEmptyDocumentItsRoot)
{
    QDomDocument doc;
    // The group works on the caller's document and not on a copy, so the new root and the added
    // entry show up in doc itself.
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::GetDatabaseGroup(doc, kPassPhrase);
    group->Add()->SetCompanyName(QStringLiteral("New Co"));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("DatabaseGroup"));
    EXPECT_EQ(doc.documentElement().firstChildElement().attribute(QStringLiteral("CompanyName")), QStringLiteral("New Co"));
}

} // namespace
