/*
 * Lets two writers save into one company at the same moment and checks what the tables hold
 * afterwards. Each case makes its customer or supplier and its item first, then hands together() a
 * login and a save; together() runs one thread per writer and returns what each stored and what it
 * was refused. The same numbers must be stored once, or once per supplier, while different or
 * newly drawn numbers must all go through. The checks take the login as a parameter, so they run
 * on the embedded company and on one behind a Firebird server alike.
 */
#include "FirebirdServer.h"
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "ServedCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

using namespace KxTest;

namespace {

// What one writer did: the numbers it stored and the refusals it got.
struct Outcome
{
    QStringList stored;
    QStringList refusals;
};

// Saves one record of a writer; returns the number stored.
using Save = std::function<QString(KxServer &server, int writer, int record)>;

using Login = std::function<std::unique_ptr<StandInServer>()>;

// The default login: every call hands the caller a server of its own on the shared test company.
std::unique_ptr<StandInServer> embedded()
{
    return TestCompany::shared().server();
}

// Writers, each logged in on its own connection in its own thread, save records 0 .. count-1 at
// the same moment, as two unattended runs of the same file do.
std::vector<Outcome> together(int writers, int count, const Login &login, const Save &save)
{
    // Sized before any thread starts, so the elements never move. Each writer fills just its own
    // element and the caller reads them after the joins, which is why no lock is needed.
    std::vector<Outcome> outcomes(static_cast<size_t>(writers));
    std::latch ready(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer's number is captured by value because the loop goes on changing w; the rest
        // may be captured by reference, as all threads are joined before this function returns.
        threads.emplace_back([&, w] {
            Outcome &outcome = outcomes[size_t(w)];
            std::unique_ptr<StandInServer> server;
            try {
                server = login();
            } catch (const AppError &error) {
                // A failed login is kept as a refusal and leaves server null. The thread must
                // still go on to the latch, or the other writers would wait there forever.
                outcome.refusals << error.message();
            }
            // Logging in takes a varying time; waiting here for the last writer makes the first
            // saves really collide.
            ready.arrive_and_wait();
            for (int record = 0; server && record < count; ++record) {
                try {
                    // A number counts as stored when save returns. After a refusal the writer goes
                    // on with its next record, so one collision does not end the race.
                    outcome.stored << save(*server, w, record);
                } catch (const AppError &error) {
                    outcome.refusals << error.message();
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return outcomes;
}

QString number(const QString &prefix, int record)
{
    // Pads to two digits, so record 7 with prefix "N1-" gives "N1-07". The counts used with it
    // stay below 100, which keeps all numbers equally long.
    return prefix + QString::number(record).rightJustified(2, QLatin1Char('0'));
}

// One kind of record whose number must be unique, with the way to save it and the places to look
// for it afterwards.
struct Kind
{
    const char *name;
    const char *bizType;
    const char *column;          // the number's column
    // Saving one record can also fill a ledger table, such as AR_IV for an SL_IV invoice; a number
    // must not be doubled there either.
    std::vector<const char *> tables; // each holds every number once
    // Saves the record numbered docNo; party: the customer or supplier made for the case.
    std::function<void(KxServer &, const QString &docNo, const QString &party, const QString &item)> save;
    bool supplier; // the party is a supplier
};

// The last two parameters are unused; they are there to fit Kind::save.
void saveAgent(KxServer &server, const QString &code, const QString &, const QString &)
{
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    agent->Save();
}

// The type comes first so that bind_front can fix it, which leaves the parameters Kind::save asks
// for.
void saveDocument(const QString &bizType, KxServer &server, const QString &docNo, const QString &party, const QString &item)
{
    Postings::document(server, bizType, party, {{item, 1, 10}}, docNo);
}

void savePayment(KxServer &server, const QString &docNo, const QString &customer, const QString &)
{
    auto pm = Postings::newRecord(server, QStringLiteral("AR_PM"), docNo, QStringLiteral("20/01/2025"), customer);
    set(Postings::mainSet(*pm), QStringLiteral("DocAmt"), QStringLiteral("10"));
    pm->Save();
}

// The served test picks its kind by position, kinds[1], so the invoices have to stay second.
const Kind kinds[] = {
    {"MasterCodes", "AGENT", "CODE", {"AGENT"}, saveAgent, false},
    {"Documents", "SL_IV", "DOCNO", {"SL_IV", "AR_IV"}, std::bind_front(saveDocument, QStringLiteral("SL_IV")), false},
    {"Payments", "AR_PM", "DOCNO", {"AR_PM", "GL_CB"}, savePayment, false},
    {"SupplierDocuments", "PH_PI", "DOCNO", {"PH_PI", "AP_PI"}, std::bind_front(saveDocument, QStringLiteral("PH_PI")), true},
};

// Two writers save the same numbers of a kind at once: each number is stored once, by one
// writer; the other is refused as a number already stored is.
void storedOnce(const Kind &kind, const Login &login)
{
    // This login prepares the records and counts at the end; the writers each get another one.
    auto server = login();
    const QString party = kind.supplier ? Postings::supplier(*server) : Postings::customer(*server);
    const QString item = Postings::item(*server);
    // The prefix is new for every run, so the counts below see nothing but the numbers of this
    // race.
    const QString prefix = TestCompany::uniqueCode(QStringLiteral("N")) + QLatin1Char('-');
    // Two writers with 40 numbers each make 80 attempts, of which 40 must be stored and 40
    // refused.
    constexpr int count = 40;
    const auto outcomes = together(2, count, login, [&](KxServer &writer, int, int record) {
        const QString docNo = number(prefix, record);
        kind.save(writer, docNo, party, item);
        return docNo;
    });

    QStringList stored;
    for (const Outcome &outcome : outcomes) {
        stored << outcome.stored;
        for (const QString &refusal : outcome.refusals) {
            // The refusal has to name object, column and number, as in "SL_IV: DOCNO 'N1-07'
            // already exists". A bare database message about a lock or a key would fail here.
            const QString lead = QStringLiteral("%1: %2 '%3").arg(QLatin1String(kind.bizType), QLatin1String(kind.column), prefix);
            EXPECT_TRUE(refusal.startsWith(lead) && refusal.contains(QLatin1String("' already exists"))) << refusal.toStdString();
        }
    }
    stored.sort();
    EXPECT_EQ(stored.size(), count);
    // removeDuplicates returns how many entries it took out; 0 means that no number was reported
    // as stored by both writers.
    EXPECT_EQ(stored.removeDuplicates(), 0);
    for (const char *table : kind.tables) {
        SCOPED_TRACE(table);
        // Gives rows and distinct numbers in one text. Expected is "40/40"; one number stored
        // twice would show as "41/40".
        const QString counts = QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT %1) FROM %2 WHERE %1 STARTING WITH '%3'")
                                   .arg(QLatin1String(kind.column), QLatin1String(table), prefix);
        EXPECT_EQ(scalar(*server, counts), QStringLiteral("%1/%1").arg(count));
    }
}

class SameNumbers : public ::testing::TestWithParam<Kind>
{
};

TEST_P(SameNumbers, AreStoredOnceAndTheSecondWriterIsRefused)
{
    storedOnce(GetParam(), embedded);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SameNumbers, ::testing::ValuesIn(kinds), [](const auto &info) { return std::string(info.param.name); });

// A supplier's own numbers are per supplier: two suppliers' writers store the same numbers each.
TEST(SameNumbers, OfTwoSuppliersAreStoredForEach)
{
    auto server = TestCompany::shared().server();
    // The writer's index picks the supplier, so both writers use the same 20 numbers but never for
    // the same supplier.
    const QString suppliers[] = {Postings::supplier(*server), Postings::supplier(*server)};
    const QString item = Postings::item(*server);
    const QString prefix = TestCompany::uniqueCode(QStringLiteral("N")) + QLatin1Char('-');
    constexpr int count = 20;
    const auto outcomes = together(2, count, embedded, [&](KxServer &connection, int writer, int record) {
        saveDocument(QStringLiteral("PH_PI"), connection, number(prefix, record), suppliers[writer], item);
        return number(prefix, record);
    });
    for (const Outcome &outcome : outcomes)
        EXPECT_EQ(outcome.refusals, QStringList());
    // Both sets are in the table: 2 * 20 = 40 rows under one prefix.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM AP_PI WHERE DOCNO STARTING WITH '%1'").arg(prefix)), QString::number(2 * count));
}

// Writers storing different invoices of one item at once store them all: each Save moves the
// item's balance, and a Save that meets another writer's move runs again rather than being refused.
TEST(OneItem, WritersStoringDifferentDocumentsAtOnceStoreThemAll)
{
    auto server = TestCompany::shared().server();
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString prefix = TestCompany::uniqueCode(QStringLiteral("B"));
    const QString balance = QStringLiteral("SELECT BALSQTY FROM ST_ITEM WHERE CODE = '%1'").arg(item);
    const double before = scalar(*server, balance).toDouble();
    constexpr int count = 30;
    const auto outcomes = together(2, count, embedded, [&](KxServer &writer, int w, int record) {
        // The writer's digit follows the dash, so the numbers cannot meet: writer 0 stores "-07"
        // as its record 7 and writer 1 stores "-17".
        const QString docNo = QStringLiteral("%1-%2%3").arg(prefix).arg(w).arg(record);
        saveDocument(QStringLiteral("SL_IV"), writer, docNo, customer, item);
        return docNo;
    });
    for (const Outcome &outcome : outcomes) {
        EXPECT_EQ(outcome.refusals, QStringList());
        EXPECT_EQ(outcome.stored.size(), count);
    }
    // Each invoice takes 1 from the balance, so 60 of them lower it by 60. Had one writer
    // overwritten the other's move, the balance would end up higher.
    EXPECT_DOUBLE_EQ(scalar(*server, balance).toDouble(), before - 2 * count);
}

struct Drawn
{
    const char *name;
    const char *bizType;
    const char *table;
    const char *column;
    // An underscore stands for exactly one character: "IV-_____" is "IV-" with five more.
    const char *pattern; // what a drawn number looks like (LIKE)
};

// As with the kinds, the served test relies on the invoices being drawn[0].
const Drawn drawn[] = {
    {"Invoices", "SL_IV", "SL_IV", "DOCNO", "IV-_____"},
    {"Customers", "AR_CUSTOMER", "AR_CUSTOMER", "CODE", "300-Q___"},
};

// Writers saving "<<New>>" at the same moment draw different numbers, and none is refused.
void drawnApart(const Drawn &kind, const Login &login)
{
    auto server = login();
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 LIKE '%3'").arg(QLatin1String(kind.table), QLatin1String(kind.column), QLatin1String(kind.pattern));
    // The shared company may already hold numbers of this pattern, so the rows are compared with
    // this count and not with zero.
    const int before = scalar(*server, countSql).toInt();
    constexpr int count = 25;
    const auto outcomes = together(2, count, login, [&](KxServer &writer, int, int) {
        // Both branches return the number that the Save put in the place of "<<New>>", not the
        // text that was passed in.
        if (QLatin1String(kind.bizType) == QLatin1String("SL_IV"))
            return Postings::document(writer, QStringLiteral("SL_IV"), customer, {{item, 1, 10}}, QStringLiteral("<<New>>"));
        auto record = writer.BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
        record->New();
        KxDataSet &main = Postings::mainSet(*record);
        set(main, QStringLiteral("Code"), QStringLiteral("<<New>>"));
        set(main, QStringLiteral("CompanyName"), QStringLiteral("Quick Writers"));
        record->Save();
        return get(main, QStringLiteral("Code"));
    });
    QStringList stored;
    for (const Outcome &outcome : outcomes) {
        EXPECT_EQ(outcome.refusals, QStringList());
        stored << outcome.stored;
    }
    EXPECT_EQ(stored.size(), 2 * count);
    EXPECT_EQ(stored.removeDuplicates(), 0);
    // Counting in the table confirms what the writers reported: 2 * 25 = 50 more rows than before,
    // each matching the pattern.
    EXPECT_EQ(scalar(*server, countSql).toInt(), before + 2 * count);
}

class NewNumbers : public ::testing::TestWithParam<Drawn>
{
};

TEST_P(NewNumbers, DrawnAtOnceAreAllDifferent)
{
    drawnApart(GetParam(), embedded);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewNumbers, ::testing::ValuesIn(drawn), [](const auto &info) { return std::string(info.param.name); });

// The same through a Firebird server on 127.0.0.1.
TEST_F(FirebirdServer, WritersOfAServedCompanyStoreEachNumberOnce)
{
    // Without a server the test is reported as skipped, so the suite still runs on a machine that
    // has none.
    if (!available())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (firebird3.0-server)";
    const ServedCompany company(QStringLiteral("WRITERS.FDB"), QStringLiteral("Served Writers"));
    ASSERT_TRUE(company.error().isEmpty()) << company.error().toStdString();
    // The login refers to company, which therefore has to outlive both checks below.
    const Login served = [&] { return company.server(); };
    storedOnce(kinds[1], served);
    drawnApart(drawn[0], served);
}

} // namespace
