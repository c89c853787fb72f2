/*
 * Creates a company database from nothing and enters it in a company list file. The file and its
 * schema are made by an external isql process; after that a normal connection adds the starting
 * rows: profile, first user, accounts, payment methods, taxes, terms and defaults. Creating and
 * listing are separate calls that share the same location and company data. Later rows refer to
 * earlier ones by key or code, so the order in which they are inserted and the codes they use
 * belong together.
 */
#include "CompanyCreator.h"

#include "Catalog.h"
#include "CompanyDirectory.h"
#include "NumberKeys.h"
#include "UserCheck.h"

#include "AppError.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Doubles the quotes inside and adds the outer ones, so O'Brien becomes 'O''Brien'. Needed for the
// isql script, where values cannot be bound as parameters.
QString sqlText(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The QIBASE driver cannot create a database; Firebird's own isql does (KX_ISQL names another),
// with the whole schema in one transaction: a commit per statement would cost seconds.
void createFile(const DatabaseLocation &location, const NewCompany &newCompany)
{
    // Firebird takes a remote database as server:path and a local one as the bare path.
    const QString target = location.server.isEmpty() ? location.path : location.server + QLatin1Char(':') + location.path;
    QString statement = QStringLiteral("CREATE DATABASE %1 USER %2").arg(sqlText(target), sqlText(location.user));
    if (!location.password.isEmpty())
        statement += QStringLiteral(" PASSWORD %1").arg(sqlText(location.password));
    statement += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\nSET AUTODDL OFF;\n");
    statement += Catalog::builtInSchema();
    // The older layout keeps the profile in a view of constants, so the name and remark are
    // written into its definition here. RDB$DATABASE has exactly one row, which gives the view
    // exactly one row as well.
    if (newCompany.legacyProfile) {
        statement += QStringLiteral("DROP TABLE SY_PROFILE;\nCREATE VIEW PROFILE (COMPANYNAME, REMARK) AS SELECT CAST(%1 AS VARCHAR(100)), "
                                    "CAST(%2 AS VARCHAR(200)) FROM RDB$DATABASE;\n")
                         .arg(sqlText(newCompany.companyName), sqlText(newCompany.remark));
    }
    statement += QStringLiteral("\nCOMMIT;\n");
    QProcess isql;
    const QString program = qEnvironmentVariable("KX_ISQL", QStringLiteral("isql-fb"));
    isql.start(program, {QStringLiteral("-q")});
    if (!isql.waitForStarted())
        throw AppError(QStringLiteral("Cannot start %1").arg(program));
    isql.write(statement.toUtf8());
    // Ends isql's input. Without it the process would go on waiting for statements after the last
    // one.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    const QString errors = QString::fromLocal8Bit(isql.readAllStandardError()).trimmed();
    // Text on the error stream counts as a failure even with exit code 0, so a statement that was
    // refused along the way is not overlooked.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !errors.isEmpty())
        throw AppError(QStringLiteral("Cannot create database %1: %2").arg(location.path, errors));
}

// Adds all starting rows inside one scope and commits at the very end; an exception on the way
// skips the commit.
void seed(CompanyDatabase &db, const NewCompany &newCompany)
{
    CompanyDatabase::Scope scope(db);
    // In the legacy layout SY_PROFILE has been dropped and the view already carries these values.
    if (!newCompany.legacyProfile)
        db.run(QStringLiteral("INSERT INTO SY_PROFILE (COMPANYNAME, REMARK) VALUES (?, ?)"), {newCompany.companyName, newCompany.remark});
    db.setSetting(QStringLiteral("BUILDNO"), QString::number(newCompany.buildNo));
    UserCheck::addUser(db, newCompany.user, newCompany.password);

    // One root per account type, then the accounts (and below, the terms) that the import
    // windows' default values name.
    static const char *const accTypes[] = {"AP", "CA", "CL", "CO", "CP", "EO", "EP", "FA", "IV",
                                           "LT", "OA", "OI", "OL", "RE", "RV", "SA", "SL", "TX"};
    qint64 key = 0;
    QHash<QString, qint64> roots;
    for (const char *type : accTypes) {
        key = db.drawKeys(QStringLiteral("GEN_KESTRIX_KEY"));
        // Remembered by type so that the accounts below can find their parent. AP, for example,
        // gets the code _AP_ and parent -1, the mark of a root.
        roots.insert(QLatin1String(type), key);
        db.run(QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE, SPECIALACCTYPE) VALUES (?, -1, ?, ?, ?, ' ')"),
               {key, QStringLiteral("_%1_").arg(QLatin1String(type)), QStringLiteral("%1 accounts").arg(QLatin1String(type)), QLatin1String(type)});
    }
    struct Account
    {
        const char *code, *description, *type, *special;
    };
    // Each type used here must also be in accTypes: a type without a root would get 0 as its
    // parent key. The codes are repeated in the payment methods, stock group and stock record
    // below, so a change to one has to be made there too.
    static const Account accounts[] = {{"300-000", "Trade Debtors", "CA", "DC"}, {"400-000", "Trade Creditors", "CL", "CC"},
                                       {"310-000", "Bank", "CA", "BA"},          {"320-000", "Cash In Hand", "CA", "CH"},
                                       {"500-000", "Sales", "SA", " "},          {"510-000", "Sales Return", "SA", " "},
                                       {"610-000", "Purchase", "CO", " "},       {"612-000", "Purchase Return", "CO", " "},
                                       {"900-000", "General Expenses", "EP", " "}, {"210-000", "Customer Deposit", "CL", "DP"},
                                       {"330-000", "Stock", "CA", "BS"},         {"620-000", "Opening Stock", "CO", "OS"},
                                       {"630-000", "Closing Stock", "CO", "CS"}};
    for (const Account &a : accounts) {
        db.run(QStringLiteral("INSERT INTO GL_ACC (DOCKEY, PARENT, CODE, DESCRIPTION, ACCTYPE, SPECIALACCTYPE) VALUES (?, ?, ?, ?, ?, ?)"),
               {db.drawKeys(QStringLiteral("GEN_KESTRIX_KEY")), roots.value(QLatin1String(a.type)), QLatin1String(a.code),
                QLatin1String(a.description), QLatin1String(a.type), QLatin1String(a.special)});
    }
    // Both methods take the code of an account inserted above, 320-000 for cash and 310-000 for
    // bank.
    db.run(QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('320-000', 'CASH', 'Cash')"));
    db.run(QStringLiteral("INSERT INTO PMMETHOD (CODE, JOURNAL, DESCRIPTION) VALUES ('310-000', 'BANK', 'Bank')"));
    db.run(QStringLiteral("INSERT INTO TAX (CODE, DESCRIPTION, TAXRATE) VALUES ('SR', 'Standard rate', '6%')"));
    db.run(QStringLiteral("INSERT INTO TAX (CODE, DESCRIPTION, TAXRATE) VALUES ('ZR', 'Zero rate', '0%')"));
    // A table name cannot be a bound parameter, so it is put into the text; that is fine for this
    // fixed list. SHIPPER has its own statement further down because it also needs a drawn key.
    for (const char *table : {"AGENT", "AREA", "PROJECT", "ST_LOCATION", "COMPANYCATEGORY", "CURRENCY", "TERMS"})
        db.run(QStringLiteral("INSERT INTO %1 (CODE, DESCRIPTION) VALUES ('----', '----')").arg(QLatin1String(table)));
    db.run(QStringLiteral("INSERT INTO TERMS (CODE, DESCRIPTION, TERMDAYS) VALUES ('C.O.D.', 'Cash on delivery', 0)"));
    db.run(QStringLiteral("INSERT INTO TERMS (CODE, DESCRIPTION, TERMDAYS) VALUES ('30 Days', '30 days', 30)"));
    db.run(QStringLiteral("INSERT INTO SHIPPER (AUTOKEY, CODE, DESCRIPTION) VALUES (?, '----', '----')"), {db.drawKeys(QStringLiteral("GEN_KESTRIX_KEY"))});
    // The stock group stock items are posted with when none is given, and the stock-value record
    // of the stock accounts above, which the stock-value journal fills and never creates.
    db.run(QStringLiteral("INSERT INTO ST_GROUP (CODE, DESCRIPTION, SALES, CASHSALES, SALESRETURNED, PURCHASE, CASHPURCHASE, PURCHASERETURNED, ISACTIVE) "
                          "VALUES ('DEFAULT', 'Default', '500-000', '500-000', '510-000', '610-000', '610-000', '612-000', 'T')"));
    db.run(QStringLiteral("INSERT INTO GL_STOCK (DOCKEY, OPENINGSTOCK, CLOSINGSTOCK, BALANCESTOCK, DESCRIPTION) VALUES (?, '620-000', '630-000', '330-000', 'Stock value')"),
           {db.drawKeys(QStringLiteral("GEN_KESTRIX_KEY"))});
    scope.commit();
}

} // namespace

namespace CompanyCreator {

void create(const DatabaseLocation &location, const NewCompany &newCompany)
{
    // Only a local path can be checked from here; with a server named, the path belongs to that
    // machine and the check is skipped.
    if (location.server.isEmpty() && QFileInfo::exists(location.path))
        throw AppError(QStringLiteral("Database %1 exists already").arg(location.path));
    CompanyDatabase::useProjectFirebirdConfig();
    // The database has to exist before the connection on the next line can open it, and the number
    // keys are dealt with before seed() adds rows.
    createFile(location, newCompany);
    CompanyDatabase db(location);
    NumberKeys::protect(db, Catalog::builtIn());
    seed(db, newCompany);
}

// Adds the company to the list file or updates its entry, starting a new group when the file does
// not exist yet.
void listInDcf(const QString &dcfPath, const QString &folder, const QString &server, const QString &dbName,
               const NewCompany &newCompany, const DatabaseLocation &location)
{
    const QString phrase = CompanyDirectory::passPhrase();
    const IXMLDatabaseGroupTypePtr group = QFileInfo::exists(dcfPath) ? TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(dcfPath, phrase)
                                                                      : TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(phrase);
    // These group values are set for a new file only, so an existing list keeps its own server,
    // folder and user. 3050 is Firebird's standard port.
    if (!QFileInfo::exists(dcfPath)) {
        group->SetServer(server);
        group->SetFolder(folder);
        group->SetDBUsername(location.user);
        group->SetPortNo(3050);
    }
    // An entry with the same database name, whatever its case, is reused, so listing a company
    // twice updates it instead of adding a duplicate.
    IXMLDatabaseTypePtr entry;
    for (int i = 0; i < group->Count() && !entry; ++i) {
        if (group->Items(i)->Database().compare(dbName, Qt::CaseInsensitive) == 0)
            entry = group->Items(i);
    }
    if (!entry)
        entry = group->Add();
    entry->SetDatabase(dbName);
    entry->SetCompanyName(newCompany.companyName);
    entry->SetRemark(newCompany.remark);
    entry->SetVersion(1);
    entry->SetDBUsername(location.user);
    // With an empty pass phrase the password is left out of the entry.
    if (!phrase.isEmpty())
        entry->SetDBPassword(location.password);
    TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, dcfPath);
}

} // namespace CompanyCreator
