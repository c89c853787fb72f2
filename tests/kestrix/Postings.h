#pragma once

#include "KxServer.h"

#include <QString>
#include <QStringList>

#include <memory>

// Records the behaviour tests build on, posted through the interface as the windows post them.
namespace Postings {

QString customer(KxServer &server, const QString &name = QStringLiteral("Customer"));
QString supplier(KxServer &server);
// A stock item with its base unit "UNIT" (and optionally bill-of-material lines: item codes).
QString item(KxServer &server, const QStringList &bom = {});

struct Line
{
    Line(const QString &item, double qty, double amount, const QString &tax = QString())
        : item(item), qty(qty), amount(amount), tax(tax)
    {
    }
    QString item;
    double qty;
    double amount;
    QString tax;
};

// A new record of bizType opened as the windows open one: its number, its date (dd/MM/yyyy) and
// its company code (none when empty) written in that order; not saved.
std::shared_ptr<KxBizObject> newRecord(KxServer &server, const QString &bizType, const QString &docNo, const QString &date,
                                       const QString &code = QString());
// The record's main data set.
KxDataSet &mainSet(KxBizObject &record);

// A document of bizType (SL_IV, SL_DO, ...) for code; returns its DOCNO. docNo may be "<<New>>".
QString document(KxServer &server, const QString &bizType, const QString &code, const QList<Line> &lines,
                 const QString &docNo = QString());

} // namespace Postings
