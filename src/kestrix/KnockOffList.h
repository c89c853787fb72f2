#pragma once

#include "Catalog.h"

#include <vector>

class StandInBizObject;

// The knock-off rows ("cdsKnockOff") the server lists for a payment, contra, refund or credit
// note: one row per open document of the header's customer or supplier.
namespace KnockOffList {

std::vector<ColumnDef> columns(const Catalog &catalog, const DataSetDef &dataSet);

// Rebuilds the rows from the header CODE; an opened record shows its saved amounts.
void fill(StandInBizObject &object);

// "AR" or "AP" for objects with knock-offs, empty otherwise.
QString ledger(const StandInBizObject &object);
// Whether the object's knock-offs use up the unapplied amount of credit notes and payments
// (refunds) rather than what invoices and debit notes have outstanding.
bool isRefund(const StandInBizObject &object);
// The document types the object's knock-offs may name ("IV", "DN"; a refund "CN", "PM"; a
// supplier's "PI", "SD" and "SC", "SP"); none for objects without knock-offs.
QStringList targetTypes(const StandInBizObject &object);

} // namespace KnockOffList
