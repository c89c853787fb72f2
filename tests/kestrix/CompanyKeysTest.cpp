#include "CompanyCreator.h"
#include "StandInServer.h"

#include <QDir>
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
    explicit RawConnection(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("raw-connection"));
        m_db.setDatabaseName(path);
        m_db.setUserName(QStringLiteral("PWJFAN"));
        m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        EXPECT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw-connection"));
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

// A company made before its numbers had keys gets them when it is opened, and says which numbers
// it holds twice already; no new copy of any number can be stored from then on.
TEST_P(OldCompany, IsGivenItsKeysWhenOpened)
{
    qputenv("KX_DCF_PASSPHRASE", "kestrix keys phrase");
    QTemporaryDir dir;
    DatabaseLocation location;
    location.path = QDir(dir.path()).filePath(QStringLiteral("OLD.FDB"));
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Old Company");
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(location, newCompany);
    const QString dcf = QDir(dir.path()).filePath(QStringLiteral("Old.DCF"));
    CompanyCreator::listInDcf(dcf, dir.path(), QString(), QStringLiteral("OLD.FDB"), newCompany, location);
    const QString keyNames = QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'KX_NO_' ORDER BY 1");
    QStringList made;
    {
        RawConnection raw(location.path);
        made = raw.column(keyNames);
        ASSERT_FALSE(made.isEmpty());
        for (const QString &name : made)
            ASSERT_EQ(raw.exec(QStringLiteral("DROP INDEX ") + name), QString());
        for (const char *copy : GetParam().copies) {
            ASSERT_EQ(raw.exec(QLatin1String(copy)), QString());
            ASSERT_EQ(raw.exec(QLatin1String(copy)), QString());
        }
    }

    {
        StandInServer server;
        server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), dcf, QStringLiteral("OLD.FDB"));
        EXPECT_EQ(server.companyNotices(), GetParam().notices);
    }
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

INSTANTIATE_TEST_SUITE_P(Companies, OldCompany, ::testing::ValuesIn(olds), [](const auto &info) { return std::string(info.param.name); });

} // namespace
