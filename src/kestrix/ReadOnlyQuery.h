#pragma once

#include <QByteArray>
#include <QString>

class CompanyDatabase;

// The SELECT texts callers write (DBManager.Execute, a business object's Select).
namespace ReadOnlyQuery {

// Runs sql as the company's read-only user in its read-only transaction, and returns its
// rows as a data packet. Fixed-length texts come without their padding blanks.
QByteArray packet(CompanyDatabase &db, const QString &sql);

} // namespace ReadOnlyQuery
