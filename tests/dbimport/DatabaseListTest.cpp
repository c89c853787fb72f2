/*
 * Checks that a company list written with one pass phrase is read back with its server, folder,
 * entries and plain passwords, and that it fills a table from them. A helper writes the list
 * through the XML classes, so each test starts from a real file. Other tests load that file
 * without the phrase, or load something that is not a list, to separate what is tolerated from
 * what is an error.
 */
#include "DatabaseList.h"

#include "AppError.h"
#include "MemTable.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPhrase = QStringLiteral("list test phrase");

// A list of two companies on a server, the second without a database password, with nodes
// between its entries that are not entries.
QString writeList(const QTemporaryDir &dir)
{
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(kPhrase);
    group->SetServer(QStringLiteral("db.example"));
    group->SetFolder(QStringLiteral("D:\\Data"));
    const IXMLDatabaseTypePtr first = group->Add();
    first->SetDatabase(QStringLiteral("ACC-0001.FDB"));
    first->SetCompanyName(QStringLiteral("First Sdn Bhd"));
    first->SetRemark(QStringLiteral("Main"));
    first->SetDBUsername(QStringLiteral("PWJFAN"));
    first->SetDBPassword(QStringLiteral("s3cret"));
    // This entry gets neither user name nor password, so loading must give an empty password and
    // not fail on the absent value.
    const IXMLDatabaseTypePtr second = group->Add();
    second->SetDatabase(QStringLiteral("ACC-0002.FDB"));
    second->SetCompanyName(QStringLiteral("Second \"Quoted\" & Co"));
    QDomDocument document = group->OwnerDocument();
    // The extra element goes in front of the first child and the comment after the last one. A
    // loader that took child nodes by position, or counted them all, would return wrong entries or
    // more than two.
    group->Node().insertBefore(document.createElement(QStringLiteral("Note")), group->Node().firstChild());
    group->Node().appendChild(document.createComment(QStringLiteral("kept by hand")));
    const QString path = dir.filePath(QStringLiteral("Kestrix.DCF"));
    TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, path);
    return path;
}

TEST(DatabaseList, EntriesByTheListsOwnCountWithPasswordsInPlainText)
{
    QTemporaryDir dir;
    const DatabaseList list = DatabaseList::load(writeList(dir), kPhrase);
    EXPECT_EQ(list.server, QStringLiteral("db.example"));
    EXPECT_EQ(list.folder, QStringLiteral("D:\\Data"));
    ASSERT_EQ(list.entries.size(), 2);
    EXPECT_EQ(list.entries[0].database, QStringLiteral("ACC-0001.FDB"));
    EXPECT_EQ(list.entries[0].dbPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(list.entries[1].companyName, QStringLiteral("Second \"Quoted\" & Co"));
    EXPECT_EQ(list.entries[1].dbPassword, QString());

    MemTable cdsDCF;
    DatabaseList::defineTable(cdsDCF);
    list.fill(cdsDCF);
    list.fill(cdsDCF); // filled afresh, not appended
    ASSERT_EQ(cdsDCF.recordCount(), 2);
    // fill() must leave the table on its first record; the DBUN check below reads the current
    // record and relies on that.
    EXPECT_EQ(cdsDCF.recNo(), 1);
    EXPECT_EQ(cdsDCF.fieldNames(), QStringList({QStringLiteral("Database"), QStringLiteral("CompanyName"), QStringLiteral("Remark"),
                                                QStringLiteral("DBUN"), QStringLiteral("DBPW")}));
    EXPECT_EQ(cdsDCF.asString(QStringLiteral("DBUN")), QStringLiteral("PWJFAN"));

    // Without the installation's pass phrase the companies are still listed.
    const DatabaseList withoutPhrase = DatabaseList::load(writeList(dir), QString());
    ASSERT_EQ(withoutPhrase.entries.size(), 2);
    EXPECT_EQ(withoutPhrase.entries[0].dbPassword, QString());
}

TEST(DatabaseList, AFileThatIsNoListIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.DCF"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Other/>");
    // Closing writes the buffered text to disk; before that, load() could find an empty file and
    // be refused for the wrong reason.
    file.close();
    // The content is well-formed XML, so it is the root element that must lead to the refusal. A
    // file that does not exist ends in the same kind of error.
    EXPECT_THROW(DatabaseList::load(path, kPhrase), AppError);
    EXPECT_THROW(DatabaseList::load(dir.filePath(QStringLiteral("missing.DCF")), kPhrase), AppError);
}

} // namespace
