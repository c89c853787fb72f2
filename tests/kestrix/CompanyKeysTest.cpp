#include "CompanyCreator.h"
#include "StandInServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A connection of another program, which writes what it is told, committed at once.
class RawConnection
{
public:
    explicit RawConnection(const QString &path, const QString &name = QStringLiteral("raw-connection"))
        : m_name(name)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        m_db.setDatabaseName(path);
        m_db.setUserName(QStringLiteral("PWJFAN"));
        m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        EXPECT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The error's text; empty when the statement went through.
    QString exec(const QString &sql)
    {
        m_db.transaction();
        QSqlQuery query(m_db);
        if (!query.exec(sql)) {
            m_db.rollback();
            return query.lastError().databaseText();
        }
        m_db.commit();
        return {};
    }
    // Runs sql in a transaction left open until release().
    void hold(const QString &sql)
    {
        m_db.transaction();
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    void release() { m_db.commit(); }
    QStringList column(const QString &sql)
    {
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        QStringList values;
        while (query.next())
            values << query.value(0).toString().trimmed();
        return values;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

struct Old
{
    const char *name;
    std::vector<const char *> copies; // rows stored before the keys, one number held twice each
    QStringList notices;
};

const Old olds[] = {
    {"WithoutCopies", {}, {}},
    {"WithCopies",
     {"INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-1')",
      "INSERT INTO GL_CB (DOCKEY, DOCNO, DOCTYPE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-2', 'PM')"},
     {QStringLiteral("GL_CB: DOCNO 'OLD-2', DOCTYPE 'PM' is stored 2 times; no further record can take it"),
      QStringLiteral("SL_IV: DOCNO 'OLD-1' is stored 2 times; no further record can take it")}},
};

class OldCompany : public ::testing::TestWithParam<Old>
{
};

const QString keyNames = QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'KX_NO_' ORDER BY 1");

// A company as companies were made before numbers had keys: a new one without them.
struct OldFiles
{
    OldFiles()
    {
        qputenv("KX_DCF_PASSPHRASE", "kestrix keys phrase");
        location.path = QDir(dir.path()).filePath(QStringLiteral("OLD.FDB"));
        NewCompany newCompany;
        newCompany.companyName = QStringLiteral("Old Company");
        newCompany.password = QStringLiteral("secret");
        CompanyCreator::create(location, newCompany);
        dcf = QDir(dir.path()).filePath(QStringLiteral("Old.DCF"));
        CompanyCreator::listInDcf(dcf, dir.path(), QString(), QStringLiteral("OLD.FDB"), newCompany, location);
        RawConnection raw(location.path);
        keys = raw.column(keyNames);
        for (const QString &name : std::as_const(keys))
            EXPECT_EQ(raw.exec(QStringLiteral("DROP INDEX ") + name), QString());
    }
    QStringList open() const
    {
        StandInServer server;
        server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), dcf, QStringLiteral("OLD.FDB"));
        return server.companyNotices();
    }

    QTemporaryDir dir;
    DatabaseLocation location;
    QString dcf;
    QStringList keys; // those a company is made with
};

// A company made before its numbers had keys gets them when it is opened, and says which numbers
// it holds twice already; no new copy of any number can be stored from then on.
TEST_P(OldCompany, IsGivenItsKeysWhenOpened)
{
    const OldFiles old;
    ASSERT_FALSE(old.keys.isEmpty());
    const DatabaseLocation &location = old.location;
    {
        RawConnection raw(location.path);
        for (const char *copy : GetParam().copies) {
            ASSERT_EQ(raw.exec(QLatin1String(copy)), QString());
            ASSERT_EQ(raw.exec(QLatin1String(copy)), QString());
        }
    }
    const QStringList made = old.keys;
    EXPECT_EQ(old.open(), GetParam().notices);
    RawConnection raw(location.path);
    EXPECT_EQ(raw.column(keyNames), made);
    const struct
    {
        const char *sql;
        bool stored;
    } writes[] = {
        {"INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'NEW-1')", true},
        {"INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'NEW-1')", false},
        {"INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-1')", GetParam().copies.empty()},
        {"INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-1')", false},
        {"INSERT INTO GL_CB (DOCKEY, DOCNO, DOCTYPE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-2', 'PM')", GetParam().copies.empty()},
        {"INSERT INTO GL_CB (DOCKEY, DOCNO, DOCTYPE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'OLD-2', 'OR')", true},
        {"INSERT INTO AP_PI (DOCKEY, DOCNO, CODE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'NEW-2', 'S1')", true},
        {"INSERT INTO AP_PI (DOCKEY, DOCNO, CODE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'NEW-2', 'S2')", true},
        {"INSERT INTO AP_PI (DOCKEY, DOCNO, CODE) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'NEW-2', 'S1')", false},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.sql);
        const QString error = raw.exec(QLatin1String(write.sql));
        if (write.stored)
            EXPECT_EQ(error, QString());
        else
            EXPECT_TRUE(error.contains(QLatin1String("unique"), Qt::CaseInsensitive)) << error.toStdString();
    }
}

// A table another program is writing to when the company is opened gets its key at a later open:
// the open does not wait for that program, and says what it could not add.
TEST(OldCompanyInUse, GetsTheKeyOfABusyTableAtTheNextOpen)
{
    const OldFiles old;
    RawConnection writer(old.location.path, QStringLiteral("writer"));
    writer.hold(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO) VALUES (GEN_ID(GEN_KESTRIX_KEY, 1), 'BUSY-1')"));
    const QStringList notices = old.open();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QLatin1String("SL_IV: the key that keeps DOCNO to one record could not be added: ")))
        << notices.first().toStdString();
    EXPECT_EQ(RawConnection(old.location.path).column(keyNames), QStringList(old.keys).filter(QRegularExpression(QStringLiteral("^(?!KX_NO_SL_IV$)"))));
    writer.release();
    EXPECT_EQ(old.open(), QStringList());
    EXPECT_EQ(RawConnection(old.location.path).column(keyNames), old.keys);
}

INSTANTIATE_TEST_SUITE_P(Companies, OldCompany, ::testing::ValuesIn(olds), [](const auto &info) { return std::string(info.param.name); });

} // namespace
