#pragma once

#include "DocumentPostingFixture.h"
#include "KxServer.h"

// Payments and credit notes against open documents of the stand-in: invoices and credit notes
// saved through Kestrix's own business objects, and what Kestrix then holds of their knock-offs.
class KnockOffFixture : public DocumentPostingFixture
{
protected:
    // A saved document of one line of that amount ("AR_IV", "AR_CN", ...), for the customer.
    void saveDocument(const QString &bizType, const QString &customer, const QString &docNo, const QString &date,
                      const QString &amount)
    {
        std::shared_ptr<KxBizObject> biz = host.server().BizObjects().Find(bizType);
        biz->New();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Code")).SetAsString(customer);
        main.FindField(QStringLiteral("DocNo")).SetAsString(docNo);
        main.FindField(QStringLiteral("DocDate")).SetAsString(date);
        main.FindField(QStringLiteral("Description")).SetAsString(QStringLiteral("Test"));
        KxDataSet &lines = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
        lines.Append();
        const QString account = bizType == QLatin1String("AR_CN")   ? QStringLiteral("510-000")
                                : bizType == QLatin1String("AP_PI") ? QStringLiteral("610-000")
                                : bizType == QLatin1String("AP_SC") ? QStringLiteral("612-000")
                                                                    : QStringLiteral("500-000");
        lines.FindField(QStringLiteral("Account")).SetAsString(account);
        lines.FindField(QStringLiteral("Amount")).SetAsString(amount);
        lines.Post();
        biz->Save();
        biz->Close();
    }
    // What the invoice (of that table) has outstanding, as a whole number.
    QString outstanding(const QString &docNo, const QString &table = QStringLiteral("AR_IV"))
    {
        return host.sqlValue(QStringLiteral("SELECT CAST(OUTSTANDING AS INTEGER) FROM %1 WHERE DOCNO = '%2'").arg(table, docNo));
    }
    // What the document of that table and number knocked off, as "<DocNo> <amount>" in Kestrix's
    // order of the open documents.
    QStringList knockedOff(const QString &table, const QString &docNo)
    {
        return host.sql(QStringLiteral("SELECT K.DOCNO || ' ' || CAST(K.KOAMT AS INTEGER) FROM %1_KNOCKOFF K JOIN %2 P ON P.DOCKEY = K.FROMDOCKEY "
                                       "WHERE P.DOCNO = '%3' ORDER BY K.DOCNO")
                            .arg(table.left(2), table, docNo));
    }
};
