/*
 * Creates customers, suppliers, stock items and documents through the server's business objects
 * and hands back the code or number that identifies each. Each builder finds a business object,
 * calls New, fills the main data set and any detail rows, then saves and closes. newRecord is the
 * exception: it returns the record still open and unsaved, and document builds on it by adding
 * lines before it saves. Codes come from TestCompany::uniqueCode, so tests that share the company
 * do not collide.
 */
#include "Postings.h"

#include "KxTestHelpers.h"
#include "TestCompany.h"

using namespace KxTest;

namespace Postings {

QString customer(KxServer &server, const QString &name)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("C"));
    auto biz = server.BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("CompanyName"), name);
    biz->Save();
    biz->Close();
    return code;
}

QString supplier(KxServer &server)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("S"));
    auto biz = server.BizObjects().Find(QStringLiteral("AP_SUPPLIER"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("CompanyName"), QStringLiteral("Supplier"));
    biz->Save();
    biz->Close();
    return code;
}

// Each entry of bom becomes one row numbered from 1 with a quantity of 2, so {"A", "B"} gives Seq
// 1 for A and Seq 2 for B. The parts should be existing item codes, as nothing here creates them.
QString item(KxServer &server, const QStringList &bom)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("ITEM"));
    auto biz = server.BizObjects().Find(QStringLiteral("ST_ITEM"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("Description"), QStringLiteral("Item ") + code);
    KxDataSet &bomSet = biz->DataSets().Find(QStringLiteral("cdsBOM"));
    int seq = 1;
    for (const QString &part : bom) {
        bomSet.Append();
        set(bomSet, QStringLiteral("Seq"), QString::number(seq++));
        set(bomSet, QStringLiteral("SubCode"), part);
        set(bomSet, QStringLiteral("Qty"), QStringLiteral("2"));
        set(bomSet, QStringLiteral("UOM"), QStringLiteral("UNIT"));
        bomSet.Post();
    }
    biz->Save();
    biz->Close();
    return code;
}

std::shared_ptr<KxBizObject> newRecord(KxServer &server, const QString &bizType, const QString &docNo, const QString &date, const QString &code)
{
    auto biz = server.BizObjects().Find(bizType);
    biz->New();
    KxDataSet &main = mainSet(*biz);
    set(main, QStringLiteral("DocNo"), docNo);
    set(main, QStringLiteral("DocDate"), date);
    // With an empty code the field is not written at all, so whatever New put there stays.
    if (!code.isEmpty())
        set(main, QStringLiteral("Code"), code);
    return biz;
}

KxDataSet &mainSet(KxBizObject &record)
{
    return record.DataSets().Find(QStringLiteral("MainDataSet"));
}

QString document(KxServer &server, const QString &bizType, const QString &code, const QList<Line> &lines, const QString &docNo)
{
    // The generated number starts with the last two characters of the type: SL_IV gives a number
    // beginning with "IV-".
    const QString number = docNo.isEmpty() ? TestCompany::uniqueCode(bizType.right(2) + QLatin1Char('-')) : docNo;
    auto biz = newRecord(server, bizType, number, QStringLiteral("15/01/2025"), code);
    KxDataSet &main = mainSet(*biz);
    KxDataSet &detail = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Amounts are written with two decimals, so 10 becomes "10.00". Tax is written only when the
    // line names one, which leaves the field as Append set it otherwise.
    for (const Line &line : lines) {
        detail.Append();
        set(detail, QStringLiteral("ItemCode"), line.item);
        set(detail, QStringLiteral("Qty"), QString::number(line.qty));
        set(detail, QStringLiteral("UOM"), QStringLiteral("UNIT"));
        set(detail, QStringLiteral("Amount"), QString::number(line.amount, 'f', 2));
        if (!line.tax.isEmpty())
            set(detail, QStringLiteral("Tax"), line.tax);
        detail.Post();
    }
    biz->Save();
    // The number is read back between Save and Close: the caller may have passed a placeholder
    // such as "<<New>>", so the text given is not certain to be the one stored, and the data set
    // is still open here.
    const QString saved = get(main, QStringLiteral("DocNo"));
    biz->Close();
    return saved;
}

} // namespace Postings
