#pragma once

#include <QString>
#include <QStringList>

class KxServer;
class MemTable;

// Finds the customer or supplier that a point or deposit row names: by code, second company
// name, registration number (by the Kestrix build), tax number, business nature, remark, or a
// whole line of the company's note.
namespace CompanyLookup {

// The company's columns a key is looked for in, in the order they are tried.
QStringList LookupFields(int buildNo);

// companyTable: "AR_CUSTOMER" or "AP_SUPPLIER". Empty when nothing names a company.
QString GetCompanyCode(KxServer &server, int buildNo, const QString &companyTable, const QString &key);

// The visible lines of a note, each trimmed; rich text is read as the text it shows.
QStringList NoteToLines(const QString &note);

// The Code of the first row of the answer (fields Code, Note) one of whose note lines equals the
// key without regard to case; empty when none.
QString FindCodeByNote(MemTable &answer, const QString &key);

} // namespace CompanyLookup
