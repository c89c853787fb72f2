#pragma once

#include "DbConnection.h"
#include "DbFieldValues.h"
#include "DbPosting.h"
#include "FirebirdServer.h"
#include "TestCompany.h"

#include "CompanyCreator.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The two ways the direct window reaches a company: the embedded database file, and a Firebird
// server on 127.0.0.1.
enum class Connection { Embedded, Server };

inline std::string connectionName(const ::testing::TestParamInfo<Connection> &info)
{
    return info.param == Connection::Embedded ? "Embedded" : "Server";
}

// A company on the machine's Firebird server, made by the first test that needs it.
class ServedCompany
{
public:
    ServedCompany()
    {
        FirebirdServer::openToServer(dir.path());
        location.server = QStringLiteral("127.0.0.1");
        location.path = dir.filePath(QStringLiteral("POSTING.FDB"));
        location.password = FirebirdServer::usersPassword();
        const QString errors = FirebirdServer::createUsers(dir.filePath(QStringLiteral("SCRATCH.FDB")), location.user, location.password);
        if (!errors.isEmpty())
            throw AppError(errors);
        NewCompany newCompany;
        newCompany.companyName = QStringLiteral("Posting Company");
        newCompany.password = QStringLiteral("secret");
        CompanyCreator::create(location, newCompany);
    }
    ~ServedCompany() { FirebirdServer::dropDatabase(location.path); }

    QTemporaryDir dir{QStringLiteral("/tmp/kx-dbpost-server-XXXXXX")};
    DatabaseLocation location;
};

// The direct window's own connections to the embedded test company and to the served one, kept
// for the whole program and closed (the served company dropped) before the application ends.
class PostingCompanies : public ::testing::Environment
{
public:
    static PostingCompanies &instance()
    {
        static PostingCompanies *companies = static_cast<PostingCompanies *>(::testing::AddGlobalTestEnvironment(new PostingCompanies));
        return *companies;
    }

    // An invalid database when the server is not there.
    QSqlDatabase open(Connection connection)
    {
        std::unique_ptr<DbConnection> &open = connection == Connection::Embedded ? m_embedded : m_served;
        if (!open) {
            DatabaseLocation location = TestCompany::shared().location();
            if (connection == Connection::Server) {
                if (!FirebirdServer::available())
                    return {};
                m_company = std::make_unique<ServedCompany>();
                location = m_company->location;
            }
            CompanyDatabase::useProjectFirebirdConfig();
            open = std::make_unique<DbConnection>();
            open->open(location.server, location.path, location.password);
        }
        return open->db();
    }

    void TearDown() override
    {
        m_embedded.reset();
        m_served.reset();
        m_company.reset();
    }

private:
    std::unique_ptr<DbConnection> m_embedded;
    std::unique_ptr<DbConnection> m_served;
    std::unique_ptr<ServedCompany> m_company;
};

inline const bool postingCompaniesRegistered = (PostingCompanies::instance(), true);

inline QSqlDatabase openCompany(Connection connection)
{
    return PostingCompanies::instance().open(connection);
}

// Runs SQL outside any posting; a refusal fails the test.
inline void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

// The rows a query returns, columns joined by "|", rows by "\n", NULL read as "<null>".
inline QString readBack(QSqlDatabase db, const QString &sql)
{
    db.transaction();
    QSqlQuery query(db);
    QStringList rows;
    if (!query.exec(sql)) {
        db.rollback();
        return QStringLiteral("refused: ") + query.lastError().text();
    }
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i)
            cells << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    query.finish();
    db.commit();
    return rows.join(QLatin1Char('\n'));
}

// Loaded rows as the direct window holds them: the file's columns, each mapped onto the target
// field of the same name, then the control columns; every row marked, as verification leaves it.
class LoadedRows
{
public:
    LoadedRows(const QStringList &columns, const QList<QStringList> &values)
    {
        target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
        target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
        target.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
        target.createDataSet();
        for (const QString &column : columns)
            target.appendRecord({column, column, QVariant()});
        for (const QString &column : columns)
            rows.addField(column, FieldType::WideString, 10000);
        rows.addField(QStringLiteral("Checked"), FieldType::String, 1);
        rows.addField(QStringLiteral("DocKey"), FieldType::Integer);
        rows.addField(QStringLiteral("ARAPCoCode"), FieldType::String, 30);
        rows.createDataSet();
        // Verification finds a supplier by its own code: the company is the row's CODE.
        const int code = columns.indexOf(QStringLiteral("CODE"));
        for (const QStringList &row : values) {
            QVariantList record;
            for (const QString &cell : row)
                record << cell;
            while (record.size() < columns.size())
                record << QString();
            record << QStringLiteral("T") << QVariant() << (code >= 0 ? QVariant(row.value(code)) : QVariant());
            rows.appendRecord(record);
        }
    }

    DbPostContext context(QSqlDatabase db)
    {
        DbPostContext context;
        context.db = db;
        context.rows = &rows;
        context.fieldValue = [this](const QString &name) { return GetFieldValues(target, rows, name); };
        context.buildNo = 823;
        context.askDelete = [this] {
            ++questions;
            return deleteAnswer;
        };
        context.log = [this](const QString &line) { logLines << line; };
        return context;
    }

    void setCell(int row, const QString &field, const QVariant &value) { rows.setCell(row, rows.fieldIndex(field), value); }

    MemTable target;
    MemTable rows;
    bool deleteAnswer = false;
    int questions = 0;
    QStringList logLines;
};
