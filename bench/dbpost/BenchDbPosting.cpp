// The direct database posting of item price rows against its floor: the same INSERTs prepared
// once and run in one transaction on the same embedded company database, values bound with their
// own types. Both sides read the same loaded rows; each runs twice, alternately, and the better
// time of each counts.
// Usage: bench_db_posting [rows]

#include "CompanyCreator.h"
#include "DbConnection.h"
#include "DbFieldValues.h"
#include "DbPosting.h"

#include "AppError.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The order is a contract: load() fills the records by position and prepared() reads the columns
// by index 0 to 8, so a column moved or inserted here has to be moved in both.
const QStringList kColumns{QStringLiteral("CODE"), QStringLiteral("COMPANY"), QStringLiteral("PRICETAG"), QStringLiteral("UOM"), QStringLiteral("QTY"),
                           QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT"), QStringLiteral("DATEFROM"), QStringLiteral("NOTE")};

// Fills the two tables that the timed sides work on. target maps each column to the column of the
// same name with no default value; rows holds the data as text, as an import would, with Checked
// after the nine columns.
void load(MemTable &target, MemTable &rows, int count)
{
    target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    target.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    target.createDataSet();
    for (const QString &column : kColumns)
        target.appendRecord({column, column, QVariant()});
    for (const QString &column : kColumns)
        rows.addField(column, FieldType::WideString, 100);
    rows.addField(QStringLiteral("Checked"), FieldType::String, 1);
    rows.createDataSet();
    // The remainders vary the rows in a repeatable way. Row 30 gets ITEM-30, company 300-A30
    // (every third row has one), quantity 1, stock value 30.50, date 3/7/2025 and no note, since
    // only every seventh row has one. Days stop at 28, so each date exists in its month.
    for (int i = 0; i < count; ++i)
        rows.appendRecord({QStringLiteral("ITEM-%1").arg(i % 5000), i % 3 ? QString() : QStringLiteral("300-A%1").arg(i % 100), QString(), QStringLiteral("UNIT"),
                           QString::number(1 + i % 10), QStringLiteral("%1.50").arg(i % 1000), QString(), QStringLiteral("%1/%2/2025").arg(1 + i % 28).arg(1 + i % 12),
                           i % 7 ? QString() : QStringLiteral("note %1").arg(i), QStringLiteral("T")});
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// An empty text becomes a null that still carries the string type, so the column receives NULL and
// not an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The floor: one prepared INSERT, values bound with the column's own types, one transaction.
void prepared(QSqlDatabase &db, MemTable &rows)
{
    // All rows share this transaction, so the floor pays for one commit however many rows there
    // are.
    db.transaction();
    QSqlQuery query(db);
    // gen_id with step 1 draws a new number for DTLKEY; with step 0 it reads the generator without
    // using one up. The nine placeholders follow the order of kColumns, while TAGTYPE and DATETO
    // are fixed in the statement.
    if (!query.prepare(QStringLiteral("INSERT INTO ST_ITEM_PRICE (DTLKEY, CODE, TAGTYPE, COMPANY, SEQ, PRICETAG, UOM, QTY, STOCKVALUE, DISCOUNT, DATEFROM, DATETO, NOTE) "
                                      "VALUES (gen_id(ST_ITEM_PRICE, 1), ?, 'C', ?, gen_id(ST_ITEM_PRICE, 0), ?, ?, ?, ?, ?, ?, NULL, ?)")))
        throw AppError(query.lastError().text());
    for (rows.first(); !rows.eof(); rows.next()) {
        query.bindValue(0, rows.asString(0));
        query.bindValue(1, textOrNull(rows.asString(1)));
        query.bindValue(2, textOrNull(rows.asString(2)));
        query.bindValue(3, rows.asString(3));
        query.bindValue(4, rows.asString(4).toDouble());
        query.bindValue(5, rows.asString(5).toDouble());
        query.bindValue(6, rows.asString(6));
        // The pattern has to match the text load() writes, day first and without leading zeros:
        // "3/7/2025" is 3 July.
        query.bindValue(7, QDate::fromString(rows.asString(7), QStringLiteral("d/M/yyyy")));
        query.bindValue(8, textOrNull(rows.asString(8)));
        // A failing row ends the pass with an exception before the commit is reached, and main
        // then prints the error and returns 1.
        if (!query.exec())
            throw AppError(query.lastError().text());
    }
    query.finish();
    db.commit();
}

// Runs the measured side through DbPosting. The callbacks hold references to target, rows and the
// local counter, so the context must not outlive this call. The tag type is the same 'C' that
// prepared() writes as a literal.
void posting(QSqlDatabase &db, MemTable &target, MemTable &rows)
{
    DbPostContext context;
    context.db = db;
    context.rows = &rows;
    context.fieldValue = [&](const QString &name) { return GetFieldValues(target, rows, name); };
    context.tagType = QStringLiteral("C");
    context.buildNo = 823;
    qsizetype logged = 0;
    context.log = [&](const QString &line) { logged += line.size(); };
    context.progress = [](int, int) {};
    DbPosting::post(QStringLiteral("ST_ITEM_PRICE"), context);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    try {
        QTemporaryDir dir;
        DatabaseLocation location;
        location.path = dir.filePath(QStringLiteral("BENCH.FDB"));
        NewCompany company;
        company.companyName = QStringLiteral("Bench Company");
        company.password = QStringLiteral("secret");
        CompanyCreator::create(location, company);
        DbConnection connection;
        connection.open(QString(), location.path, QString());

        MemTable target;
        MemTable rows;
        load(target, rows, count);
        // Both bests start far above any likely time in seconds, so the first round replaces them.
        double floor = 1e9;
        double post = 1e9;
        // Nothing here empties ST_ITEM_PRICE between passes, so the second round's inserts go into
        // a table that already has rows. Taking turns keeps either side from having all its passes
        // on the emptier table.
        for (int round = 0; round < 2; ++round) {
            floor = std::min(floor, timed([&] { prepared(connection.db(), rows); }));
            post = std::min(post, timed([&] { posting(connection.db(), target, rows); }));
        }
        // A posting of 3.0 s against a floor of 2.0 s prints a ratio of 1.50. The target is only
        // printed: a higher ratio does not change the exit code.
        std::printf("%d price rows: posting %.2f s (%.0f/s), prepared INSERTs in one transaction %.2f s (%.0f/s), ratio %.2f (target at most 2)\n", count,
                    post, count / post, floor, count / floor, post / floor);
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
