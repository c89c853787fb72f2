#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class CompanyDatabase;
class MemTable;
class StandInBizObject;

// Reading and writing a business object's record in the company database.
namespace RecordIo {

// Loads the record whose column equals value into the object's data sets; returns its key.
// Raises "Record not found" when there is none.
QVariant load(StandInBizObject &object, const QString &column, const QVariant &value);

// Writes the record (insert when new, otherwise update and rebuild the detail rows) inside the
// caller's transaction; draws the keys still missing. Returns the record's key.
QVariant write(StandInBizObject &object);

// Removes the record and its detail rows.
void remove(StandInBizObject &object, const QVariant &key);

// The record as one table with the detail sets nested ("sds…").
std::unique_ptr<MemTable> asNestedTable(StandInBizObject &object);

} // namespace RecordIo
