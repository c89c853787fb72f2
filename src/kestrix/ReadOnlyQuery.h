#pragma once

#include <QByteArray>
#include <QString>

class CompanyDatabase;

// The SELECT texts callers write (DBManager.Execute, a business object's Select).
namespace ReadOnlyQuery {

// Runs sql as the company's read-only user in its read-only transaction, and returns its
// rows as a data packet. Fixed-length texts come without their padding blanks. A text whose
// filter holds literals runs as the statement kept for its shape (SelectShape), with the literals
// as its values; the answer, rows or error, is the one the text as written gives.
QByteArray packet(CompanyDatabase &db, const QString &sql);

// The same, the text prepared as written.
QByteArray packetAsWritten(CompanyDatabase &db, const QString &sql);

} // namespace ReadOnlyQuery
