// Posting through the Kestrix stand-in against the floor of the same work done directly: INSERTs
// prepared once for the connection and committed per record (FbDirect), on the same embedded
// company database: agents and three-line sales invoices, paired in alternating chunks, on a
// company that does not force its writes to disk and on one that does (as made).
// Invoices have three floors: the first names a few columns of each row; the second stores what the
// stand-in stores for the same invoice (the lines' PRINTABLE, TAXINCLUSIVE, tax, local amounts,
// unit rate and base quantity, the customer's name, terms and due date on the header and summary
// row, the summary row's LOCALDOCAMT, CANCELLED and PAYMENTAMT, and the item's balance as well),
// the least a hand-written poster would write for the same record; the bench checks that its rows equal the stand-in's but for keys and numbers.
// The third is the second after the one lookup the stand-in sends before it writes (the number
// free, the customer, item and unit there, and the customer's name, terms and terms' days and the
// unit's rate the invoice takes), so that what the stand-in's own code costs shows apart from what
// its refusals and lookups cost the database.
// Usage: bench_kestrix [agents] [invoices]   (without forced writes; with them, a tenth of each)

#include "BenchCompany.h"
#include "FbDirect.h"
#include "Paired.h"

#include "AppError.h"
#include "Catalog.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <cstdio>

namespace {

void set(KxDataSet &dataSet, const char *field, const QString &text)
{
    dataSet.FindField(QLatin1String(field)).SetAsString(text);
}

void report(const QString &what, int count, const Paired &paired)
{
    std::printf("%-48s stand-in %9.1f/s   prepared once %9.1f/s   ratio %.2f (median of pairs; totals %.2f)\n", qPrintable(what),
                count / paired.first, count / paired.second, paired.medianRatio, paired.first / paired.second);
}

// The columns of a table that two postings of the same record store alike (not keys, numbers or
// blobs), as a SELECT list.
QString comparedColumns(const QString &table)
{
    QStringList names;
    for (const ColumnDef &column : Catalog::builtIn().table(table)->columns) {
        static const QStringList own = {QStringLiteral("DOCKEY"), QStringLiteral("DTLKEY"), QStringLiteral("DOCNO")};
        if (!own.contains(column.name.toUpper()) && !column.sqlType.startsWith(QLatin1String("BLOB"), Qt::CaseInsensitive))
            names << column.name;
    }
    return names.join(QStringLiteral(", "));
}

// Throws unless the rows written under the two document number prefixes hold the same values.
void requireSameRows(FbDirect &direct, const QString &table, const QString &documents, const QString &a, const QString &b)
{
    const QString columns = comparedColumns(table);
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, table, documents);
    const int alone = direct.select(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3").arg(columns, table, documents.arg(a)));
    const int together = direct.select(select.arg(a) + QStringLiteral(" UNION ") + select.arg(b));
    if (alone == 0 || alone != together)
        throw AppError(QStringLiteral("%1: the rows of %2 and %3 differ (%4 kinds of row, %5 together)").arg(table, a, b).arg(alone).arg(together));
}

void measure(int agents, int invoices, bool forcedWrites)
{
    BenchCompany company;
    const DatabaseLocation &location = company.location;
    StandInServer &server = company.kestrix;
    if (!forcedWrites) {
        // Set with no other connection open, so that every later one takes it.
        server.logout();
        FbDirect::setForcedWrites(location.path, false);
        server.attach(location);
    }

    // The rows the invoices refer to.
    auto customer = server.BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    customer->New();
    set(customer->DataSets().Find(QStringLiteral("MainDataSet")), "Code", QStringLiteral("300-B001"));
    set(customer->DataSets().Find(QStringLiteral("MainDataSet")), "CompanyName", QStringLiteral("Bench Customer"));
    set(customer->DataSets().Find(QStringLiteral("MainDataSet")), "CreditTerm", QStringLiteral("30 Days"));
    customer->Save();
    auto item = server.BizObjects().Find(QStringLiteral("ST_ITEM"));
    item->New();
    set(item->DataSets().Find(QStringLiteral("MainDataSet")), "Code", QStringLiteral("BENCH-ITEM"));
    item->Save();

    FbDirect direct(location.path, location.user);
    const int agentInsert = direct.prepare(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, ?, ?)"));
    const int headInsert = direct.prepare(
        QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, LOCALDOCAMT, CANCELLED) VALUES (?, ?, ?, ?, ?, ?, 'F')"));
    const int lineInsert = direct.prepare(
        QStringLiteral("INSERT INTO SL_IVDTL (DTLKEY, DOCKEY, SEQ, ITEMCODE, QTY, UOM, UNITPRICE, AMOUNT, TRANSFERABLE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'T')"));
    const int ledgerInsert = direct.prepare(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, OUTSTANDING) VALUES (?, ?, ?, ?, ?, ?)"));
    const int fullLineInsert = direct.prepare(QStringLiteral(
        "INSERT INTO SL_IVDTL (DTLKEY, DOCKEY, SEQ, ITEMCODE, QTY, UOM, UNITPRICE, AMOUNT, TRANSFERABLE, PRINTABLE, TAXINCLUSIVE, TAXAMT, TAXABLEAMT, LOCALAMOUNT, LOCALTAXAMT, "
        "RATE, SQTY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'T', 'T', 0, 0, ?, ?, 0, ?, ?)"));
    const int fullHeadInsert = direct.prepare(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, LOCALDOCAMT, CANCELLED, COMPANYNAME, TERMS, DUEDATE) "
                                                             "VALUES (?, ?, ?, ?, ?, ?, 'F', ?, ?, ?)"));
    const int fullLedgerInsert = direct.prepare(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, LOCALDOCAMT, CANCELLED, OUTSTANDING, PAYMENTAMT, "
                                                               "COMPANYNAME, TERMS, DUEDATE) VALUES (?, ?, ?, ?, ?, ?, 'F', ?, 0, ?, ?, ?)"));
    // The item balance the invoice's lines take off.
    const int balanceUpdate = direct.prepare(QStringLiteral("UPDATE ST_ITEM SET BALSQTY = COALESCE(BALSQTY, 0) - ?, BALSUOMQTY = COALESCE(BALSUOMQTY, 0) - ? WHERE CODE = ?"));

    // What the stand-in asks before it writes an invoice, in one statement: its number free in both
    // tables, its item there, its customer with the name, terms and terms' days the invoice takes,
    // and the rate of the item's unit.
    const int lookup = direct.prepare(QStringLiteral(
        "SELECT CASE WHEN EXISTS(SELECT 1 FROM SL_IV WHERE DOCNO = ?) THEN 1 END, CASE WHEN EXISTS(SELECT 1 FROM AR_IV WHERE DOCNO = ?) THEN 1 END, "
        "CASE WHEN EXISTS(SELECT 1 FROM ST_ITEM WHERE CODE = ?) THEN 1 END, c.COMPANYNAME, c.CREDITTERM, t.TERMDAYS, u.RATE "
        "FROM AR_CUSTOMER c LEFT JOIN TERMS t ON t.CODE = c.CREDITTERM LEFT JOIN ST_ITEM_UOM u ON u.CODE = ? AND u.UOM = ? WHERE c.CODE = ?"));
    qint64 fullKey = 1500000000;
    const auto fullInvoices = [&](const QString &prefix, int first, int count, bool looked) {
        for (int i = first; i < first + count; ++i) {
            direct.begin();
            const QString docKey = QString::number(++fullKey);
            const QString docNo = prefix + QString::number(i);
            const QDate date(2025, 1, 15);
            QString name = QStringLiteral("Bench Customer");
            QString terms = QStringLiteral("30 Days");
            int days = 30;
            double rate = 1;
            if (looked) {
                const QStringList found = direct.firstRow(lookup, {docNo, docNo, QStringLiteral("BENCH-ITEM"), QStringLiteral("BENCH-ITEM"),
                                                                   QStringLiteral("UNIT"), QStringLiteral("300-B001")});
                if (found.size() != 7 || !found[0].isNull() || !found[1].isNull() || found[2] != QLatin1String("1") || found[6].isNull())
                    throw AppError(QStringLiteral("The lookup before %1 refuses it").arg(docNo));
                name = found[3];
                terms = found[4];
                days = found[5].toInt();
                rate = found[6].toDouble();
            }
            const QString dateText = date.toString(Qt::ISODate);
            const QString due = date.addDays(days).toString(Qt::ISODate);
            direct.execute(fullHeadInsert, {docKey, docNo, dateText, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60"), name, terms, due});
            const QString sqty = QString::number(2 * rate);
            for (int l = 0; l < 3; ++l)
                direct.execute(fullLineInsert, {QString::number(++fullKey), docKey, QString::number(l + 1), QStringLiteral("BENCH-ITEM"), QStringLiteral("2"),
                                                QStringLiteral("UNIT"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("20"),
                                                QString::number(rate), sqty});
            const QString moved = QString::number(6 * rate);
            direct.execute(balanceUpdate, {moved, moved, QStringLiteral("BENCH-ITEM")});
            direct.execute(fullLedgerInsert, {docKey, docNo, dateText, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("60"),
                                              name, terms, due});
            direct.commit();
        }
    };

    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    KxDataSet &agentMain = agent->DataSets().Find(QStringLiteral("MainDataSet"));
    const Paired agentTimes = alternate(
        agents, 100,
        [&](int first, int count) {
            for (int i = first; i < first + count; ++i) {
                agent->New();
                set(agentMain, "Code", QStringLiteral("A%1").arg(i));
                set(agentMain, "Description", QStringLiteral("Agent number %1").arg(i));
                set(agentMain, "IsActive", QStringLiteral("T"));
                agent->Save();
                agent->Close();
            }
        },
        [&](int first, int count) {
            for (int i = first; i < first + count; ++i) {
                direct.begin();
                direct.execute(agentInsert, {QStringLiteral("D%1").arg(i), QStringLiteral("Agent number %1").arg(i), QStringLiteral("T")});
                direct.commit();
            }
        });

    auto iv = server.BizObjects().Find(QStringLiteral("SL_IV"));
    KxDataSet &ivMain = iv->DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    qint64 key = 1000000000;
    const std::vector<Paired> invoiceTimes = alternate(
        invoices, 50,
        [&](int first, int count) {
            for (int i = first; i < first + count; ++i) {
                iv->New();
                set(ivMain, "DocNo", QStringLiteral("IV-S%1").arg(i));
                set(ivMain, "DocDate", QStringLiteral("15/01/2025"));
                set(ivMain, "Code", QStringLiteral("300-B001"));
                for (int l = 0; l < 3; ++l) {
                    lines.Append();
                    set(lines, "ItemCode", QStringLiteral("BENCH-ITEM"));
                    set(lines, "Qty", QStringLiteral("2"));
                    set(lines, "UOM", QStringLiteral("UNIT"));
                    set(lines, "UnitPrice", QStringLiteral("10"));
                    set(lines, "Amount", QStringLiteral("20"));
                    lines.Post();
                }
                iv->Save();
                iv->Close();
            }
        },
        {[&](int first, int count) {
             for (int i = first; i < first + count; ++i) {
                 direct.begin();
                 const QString docKey = QString::number(++key);
                 const QString docNo = QStringLiteral("IV-D%1").arg(i);
                 const QString date = QStringLiteral("2025-01-15");
                 direct.execute(headInsert, {docKey, docNo, date, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60")});
                 for (int l = 0; l < 3; ++l)
                     direct.execute(lineInsert, {QString::number(++key), docKey, QString::number(l + 1), QStringLiteral("BENCH-ITEM"), QStringLiteral("2"),
                                                 QStringLiteral("UNIT"), QStringLiteral("10"), QStringLiteral("20")});
                 direct.execute(ledgerInsert, {docKey, docNo, date, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60")});
                 direct.commit();
             }
         },
         [&](int first, int count) { fullInvoices(QStringLiteral("IV-H"), first, count, false); },
         [&](int first, int count) { fullInvoices(QStringLiteral("IV-L"), first, count, true); }});
    // Both sides must have done the whole work for the figures to mean anything.
    direct.beginReadOnly();
    const int standInAgents = direct.select(QStringLiteral("SELECT 1 FROM AGENT WHERE CODE STARTING WITH 'A'"));
    const int directAgents = direct.select(QStringLiteral("SELECT 1 FROM AGENT WHERE CODE STARTING WITH 'D'"));
    const int standInLines = direct.select(QStringLiteral("SELECT 1 FROM SL_IVDTL d JOIN SL_IV h ON h.DOCKEY = d.DOCKEY WHERE h.DOCNO STARTING WITH 'IV-S'"));
    const int directLines = direct.select(QStringLiteral("SELECT 1 FROM SL_IVDTL d JOIN SL_IV h ON h.DOCKEY = d.DOCKEY WHERE h.DOCNO STARTING WITH 'IV-D'"));
    const int fullLines = direct.select(QStringLiteral("SELECT 1 FROM SL_IVDTL d JOIN SL_IV h ON h.DOCKEY = d.DOCKEY WHERE h.DOCNO STARTING WITH 'IV-H'"));
    const int lookedLines = direct.select(QStringLiteral("SELECT 1 FROM SL_IVDTL d JOIN SL_IV h ON h.DOCKEY = d.DOCKEY WHERE h.DOCNO STARTING WITH 'IV-L'"));
    const QString byNumber = QStringLiteral("DOCNO STARTING WITH '%1'");
    requireSameRows(direct, QStringLiteral("SL_IV"), byNumber, QStringLiteral("IV-S"), QStringLiteral("IV-H"));
    requireSameRows(direct, QStringLiteral("AR_IV"), byNumber, QStringLiteral("IV-S"), QStringLiteral("IV-H"));
    requireSameRows(direct, QStringLiteral("SL_IVDTL"), QStringLiteral("DOCKEY IN (SELECT DOCKEY FROM SL_IV WHERE DOCNO STARTING WITH '%1')"),
                    QStringLiteral("IV-S"), QStringLiteral("IV-H"));
    direct.commit();
    if (fullLines != 3 * invoices || lookedLines != 3 * invoices)
        throw AppError(QStringLiteral("Written: %1 and %2 invoice lines by the floors that store the same columns").arg(fullLines).arg(lookedLines));
    if (standInAgents != agents || directAgents != agents || standInLines != 3 * invoices || directLines != 3 * invoices)
        throw AppError(QStringLiteral("Written: %1 and %2 agents, %3 and %4 invoice lines").arg(standInAgents).arg(directAgents).arg(standInLines).arg(directLines));

    const QString syncs = forcedWrites ? QStringLiteral("with forced writes") : QStringLiteral("without forced writes");
    report(QStringLiteral("agents, ") + syncs, agents, agentTimes);
    report(QStringLiteral("three-line sales invoices, ") + syncs, invoices, invoiceTimes[0]);
    report(QStringLiteral("  against INSERTs storing the same columns"), invoices, invoiceTimes[1]);
    report(QStringLiteral("  against the same after the same lookup"), invoices, invoiceTimes[2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int agents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 1000;
    try {
        measure(agents, invoices, false);
        measure(std::max(agents / 10, 1), std::max(invoices / 10, 1), true);
        std::printf("target: ratio at most 1.50 without forced writes\n");
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
