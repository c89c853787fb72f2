// Posts 1,000 sales invoices of 10 lines each through the document poster (PostToAcc) after the
// document verification, and saves the same invoices bare through the business object (New, the
// header, the lines, Save) for the rate the poster is measured against. Prints both and their
// ratio.
//   bench_document_posting [INVOICES] [LINES]   (1000 and 10 by default)

#include "CompanyDatabase.h"
#include "DocumentFieldRules.h"
#include "DocumentKinds.h"
#include "DocumentList.h"
#include "DocumentLookups.h"
#include "DocumentMapping.h"
#include "DocumentPosting.h"
#include "DocumentVerifier.h"
#include "ImportTestHost.h"
#include "KxBizObject.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Both the bare saving and the imported rows use this same text, so the date is no difference
// between the two sides.
const QString kDate = QStringLiteral("15/03/2026");

// Runs one statement in a scope of its own and commits it, so the master records are in place
// before any invoice names them. If the statement throws, the commit is not reached.
void exec(ImportTestHost &host, const QString &statement)
{
    CompanyDatabase &db = host.server().database();
    CompanyDatabase::Scope scope(db);
    db.run(statement);
    scope.commit();
}

// Pads the number to six digits: prefix W and 7 give "W000007". The prefix keeps the batches
// apart, so their document numbers cannot collide and the W invoices can be counted alone.
QString number(const QString &prefix, int i)
{
    return prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The same invoices saved straight through the business object: the stand-in's own rate.
qint64 postBare(ImportTestHost &host, const QString &prefix, int invoices, int lines, const QString &customer, const QString &item)
{
    QElapsedTimer timer;
    timer.start();
    // The object and its two data sets are looked up once and used for all invoices. biz has to
    // stay in scope, since main and detail are references obtained through it.
    auto biz = host.server().BizObjects().Find(QStringLiteral("SL_IV"));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &detail = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
    for (int i = 0; i < invoices; ++i) {
        biz->New();
        main.FindField(QStringLiteral("DOCNO")).SetAsString(number(prefix, i));
        main.FindField(QStringLiteral("DOCDATE")).SetAsString(kDate);
        main.FindField(QStringLiteral("CODE")).SetAsString(customer);
        // The header is posted before the first line is appended; each line is then posted by
        // itself, and Save comes once, after the last line.
        main.Post();
        for (int line = 0; line < lines; ++line) {
            detail.Append();
            detail.FindField(QStringLiteral("ITEMCODE")).SetAsString(item);
            detail.FindField(QStringLiteral("UOM")).SetAsString(QStringLiteral("UNIT"));
            // Quantities run from 1 to the number of lines at a price of 10, the same values the
            // import rows carry. Ten lines make 55 units, or 550 an invoice.
            detail.FindField(QStringLiteral("QTY")).SetAsString(QString::number(line + 1));
            detail.FindField(QStringLiteral("UNITPRICE")).SetAsString(QStringLiteral("10"));
            detail.Post();
        }
        biz->Save();
        biz->Close();
    }
    return timer.elapsed();
}

// Writes the source column into the MappedField of each named target. The result of locate is not
// looked at, so each target must already be in the list, which is why main appends the fields
// first.
void map(MemTable &list, const QList<QPair<QString, QString>> &pairs)
{
    for (const auto &[target, column] : pairs) {
        list.locate(QStringLiteral("TargetField"), target, MemTable::CaseInsensitive);
        list.edit();
        list.setValue(QStringLiteral("MappedField"), column);
        list.post();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int invoices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int lines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10;
    try {
        ImportTestHost host;
        const QString bizType = QStringLiteral("SL_IV");
        // Set before the services and the build number are taken from the host for the lookups,
        // with the same type the verifier and the poster work on.
        host.bizType = bizType;
        const QString customer = QStringLiteral("BENCHC");
        const QString item = QStringLiteral("BENCHITEM");
        // The customer, the item and its base unit must exist before the first bare batch, because
        // every invoice in all three batches refers to them.
        exec(host, QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Customer')").arg(customer));
        exec(host, QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) VALUES (990001, '%1', 'Item')").arg(item));
        exec(host, QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'UNIT', 1, 1)").arg(item));

        const DocumentKind &kind = *DocumentKinds::find(bizType);
        MemTable cdsTarget, cdsTarget2, cdsData, cdsDocNo;
        DocumentMapping::defineList(cdsTarget);
        DocumentMapping::defineList(cdsTarget2);
        auto biz = host.server().BizObjects().Find(kind.businessObject);
        // The lists are built in a fixed order: the fields of the header and detail data sets less
        // their exclusion lists ('M' and 'D'), the transfer rows, the default values, and last the
        // mapping, which edits rows added by the earlier steps.
        DocumentMapping::appendHostFields(cdsTarget, biz->DataSets().Find(QStringLiteral("MainDataSet")),
                                          DocumentFieldRules::PrepareExclList(bizType, QLatin1Char('M')));
        DocumentMapping::appendHostFields(cdsTarget2, biz->DataSets().Find(kind.detailDataSet),
                                          DocumentFieldRules::PrepareExclList(bizType, QLatin1Char('D')));
        DocumentMapping::appendTransferRows(cdsTarget2);
        DocumentFieldRules::SetDefaultValue(bizType, cdsTarget, cdsTarget2);
        map(cdsTarget, {{QStringLiteral("DOCNO"), QStringLiteral("DOCNO")}, {QStringLiteral("DOCDATE"), QStringLiteral("DOCDATE")},
                        {QStringLiteral("CODE"), QStringLiteral("CODE")}});
        map(cdsTarget2, {{QStringLiteral("ITEMCODE"), QStringLiteral("ITEM")}, {QStringLiteral("QTY"), QStringLiteral("QTY")},
                         {QStringLiteral("UNITPRICE"), QStringLiteral("PRICE")}});

        // These are the source names used in the mapping above, so ITEM feeds ITEMCODE and PRICE
        // feeds UNITPRICE. A name changed in one place has to change in the other.
        for (const char *column : {"DOCNO", "DOCDATE", "CODE", "ITEM", "QTY", "PRICE"})
            cdsData.addField(QLatin1String(column), FieldType::WideString, 100);
        // Checked has to come straight after the six data columns: the records below give seven
        // values by position, and the last one, "T", is meant for it. The fields after it get no
        // value there.
        cdsData.addField(QStringLiteral("Checked"), FieldType::String, 1);
        cdsData.addField(QStringLiteral("Status"), FieldType::Memo);
        cdsData.addField(QStringLiteral("Action"), FieldType::String, 2);
        cdsData.addField(QStringLiteral("_ItemCode"), FieldType::WideString, 30);
        cdsData.addField(QStringLiteral("_UOM"), FieldType::WideString, 10);
        cdsData.addField(QStringLiteral("_CoCode"), FieldType::WideString, 10);
        cdsData.addField(QStringLiteral("_FromDocKey"), FieldType::Integer);
        cdsData.addField(QStringLiteral("_FromDtlKey"), FieldType::Integer);
        cdsData.addField(QStringLiteral("_OSQty"), FieldType::FMTBcd, 4);
        cdsData.createDataSet();
        // One row is one invoice line. The lines of an invoice stand together and repeat its
        // number, date and customer, so 1,000 invoices of 10 lines make 10,000 rows.
        for (int i = 0; i < invoices; ++i) {
            for (int line = 0; line < lines; ++line)
                cdsData.appendRecord({number(QStringLiteral("W"), i), kDate, customer, item, QString::number(line + 1), QStringLiteral("10"),
                                      QStringLiteral("T")});
        }
        DocumentList::define(cdsDocNo);

        // Bare saving is timed once before and once after the poster, and the mean is used. If
        // saving slows down as the company fills, say from 900 to 1,100 ms, the poster is compared
        // with 1,000 ms, about the rate at its own point in the run.
        const qint64 bareBefore = postBare(host, QStringLiteral("B"), invoices, lines, customer, item);
        QElapsedTimer timer;
        timer.start();
        DocumentLookups lookups(host.services(), bizType, host.buildNo);
        const DocumentSwitches switches;
        DocumentVerifier verifier(host.services(), lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        verifier.VerifyV1();
        // restart() returns the time so far and starts again from zero, so this figure covers
        // building the lookups and the verifier as well as the verification, and the next covers
        // building the poster and posting.
        const qint64 verifyMs = timer.restart();
        DocumentPosting poster(host.services(), host.server(), kind, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        const DocumentPostOutcome outcome = poster.PostToAcc();
        const qint64 postMs = timer.restart();
        const qint64 bareAfter = postBare(host, QStringLiteral("C"), invoices, lines, customer, item);
        const qint64 bareMs = (bareBefore + bareAfter) / 2;

        // Counted in the database and not taken from the poster's own report. Only the W invoices
        // match; the bare ones start with B and C.
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO STARTING WITH 'W'")).toInt();
        const int written = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                                         "WHERE M.DOCNO STARTING WITH 'W'"))
                                .toInt();
        std::printf("invoices             %d of %d lines (posted %d, lines %d)\n", invoices, lines, posted, written);
        std::printf("verify               %8lld ms\n", static_cast<long long>(verifyMs));
        std::printf("post                 %8lld ms\n", static_cast<long long>(postMs));
        std::printf("bare saving          %8lld ms  (before %lld ms, after %lld ms)\n", static_cast<long long>(bareMs),
                    static_cast<long long>(bareBefore), static_cast<long long>(bareAfter));
        // The verification is not part of this ratio. The lower bound of 1 ms avoids a division by
        // zero when a very small run saves in less than a millisecond.
        std::printf("post / bare          %8.2f (target <= 2.00)\n", double(postMs) / qMax<qint64>(1, bareMs));
        // Success needs three figures to agree: the poster's own count, the invoices found and the
        // lines found, which is 1,000, 1,000 and 10,000 by default. Missing the speed target does
        // not make the run fail.
        return (outcome.posted == invoices && posted == invoices && written == invoices * lines) ? 0 : 1;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
