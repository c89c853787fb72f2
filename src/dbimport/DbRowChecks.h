#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class MemTable;

// The checks "&3. Verify" makes of one loaded row against the company database, by target table.
// Every value a row brings is bound as a parameter; the tables and columns named are this file's
// own, and a table a row names (the document type of a service-tax row) is read only when the
// database lists it.
class DbRowChecks
{
public:
    struct Context
    {
        QSqlDatabase db;
        QString bizType;
        QString tagType;   // "C" customer price tags, else supplier ones
        int buildNo = 0;
        QString optionPath; // BankCode
        QStringList targets; // the mapping list's target fields, in its order
        // The value of a target for the current row (GetFieldValues) and its mapped cell, untrimmed.
        std::function<QString(const QString &target)> fieldValue;
        std::function<QString(const QString &target)> mappedCell;
    };

    struct Result
    {
        QStringList messages;
        bool hasSupplierCode = false; // AP_SUPPLIERBANKACC: supplierCode is the row's ARAPCoCode
        QString supplierCode;
        bool hasDocKey = false;       // SST_TR: docKey is the row's DocKey
        qint64 docKey = 0;
    };

    explicit DbRowChecks(Context context);

    // The checks of the context's table for the current row, in their order; every failing check
    // adds its message. Then every target whose value is the must-map marker adds
    // "<target> - Mapping Field can't be empty".
    Result check();

    // One column compared with one value; a number column never equals a value that is no number.
    struct Equals
    {
        QString column;
        QString value;
        bool number = false;
    };
    // Whether table holds a row where every condition holds.
    bool VerifyRecord(const QString &table, const QList<Equals> &conditions);
    // The supplier whose code, registration numbers or tax number is value; trimmed, "" when none.
    QString GetCompanyCode(const QString &value);
    // The key of the customer document docNo in the table of docType; 0 when none is found.
    qint64 GetDocKey(const QString &docType, const QString &docNo, bool *found = nullptr);
    // Whether code is one of the lines of the option BankCode, without regard to case.
    bool VerifyBankCode(const QString &code) const;

    // Creates the generator named after the table unless the database has it already.
    static void CheckGenerator(QSqlDatabase db, const QString &bizType);
    // The customer document table of a document type ("AR_" + type), "" for a type that is not
    // letters, digits and underscores.
    static QString docTable(const QString &docType);
    // The target table's columns in the table's order, from the database's own catalogue;
    // AppError when the database has no such table.
    static QStringList targetColumns(QSqlDatabase db, const QString &table);
    // Whether the database has a table or view of that name.
    static bool tableExists(QSqlDatabase db, const QString &table);

private:
    QString value(const QString &target) const { return m_context.fieldValue(target); }

    Context m_context;
};
