/*
 * Checks one loaded row against the company database and collects a message for each rule it
 * breaks. check() picks the rules by table and builds them from a few lookups: whether a record
 * exists, which supplier a value names, and which key a document has. A row that breaks a rule
 * yields a message, while a statement the database refuses raises AppError and ends the check.
 * Loaded values are bound as parameters, and only table and column names are put into the SQL
 * text. The static helpers also prepare a table's generator and list its columns.
 */
#include "DbRowChecks.h"

#include "DbDates.h"
#include "DbTargetRules.h"

#include "AppError.h"
#include "OptionStore.h"
#include "TextUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A bound text is compared as a long text, so that the driver neither cuts it to the column's
// length (a long code would match the key it starts with) nor turns it into something else.
constexpr int kLongestText = 8000;
// The width has to match kLongestText: longer texts are turned away before a query is built, so
// the cast is not given more than it can hold.
const QString kTextParameter = QStringLiteral("CAST(? AS VARCHAR(8000))");
// Compares by value and not by spelling, so a loaded 10.0 finds a stored 10.
const QString kNumberParameter = QStringLiteral("CAST(? AS DOUBLE PRECISION)");

// CheckGenerator puts a name from this list into a statement's text, so the list must hold fixed
// names only. A new posting table has to be added here as well, or CheckGenerator refuses it.
const QStringList kTables = {QStringLiteral("AP_SUPPLIERBANKACC"), QStringLiteral("AR_CUSTOMERBRANCH"), QStringLiteral("ST_ITEM_BOM"),
                             QStringLiteral("ST_ITEM_UOM"),        QStringLiteral("ST_ITEM_PRICE"),     QStringLiteral("ST_ITEM_ALT"),
                             QStringLiteral("ST_ITEM_CATEGORY"),   QStringLiteral("GL_BUDGET"),         QStringLiteral("SST_TR")};

// Prefers the database's own words and falls back on Qt's text when the driver gives none.
QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

void execute(QSqlQuery &query, const QString &statement)
{
    if (!query.exec())
        throw AppError(QStringLiteral("%1\n%2").arg(errorText(query.lastError()), CutValue(statement)));
}

// Forward-only has to be set before the query is executed. A table or column the database does not
// know already fails at prepare, so callers get AppError here and not from execute.
QSqlQuery prepared(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw AppError(QStringLiteral("%1\n%2").arg(errorText(query.lastError()), CutValue(statement)));
    return query;
}

// Reads a decimal point whatever the user's locale is. A blank or unreadable text gives nullopt,
// which keeps it apart from a real 0.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

DbRowChecks::DbRowChecks(Context context)
    : m_context(std::move(context))
{
}

// True when at least one record meets all the conditions. The list must not be empty, since the
// statement would then end in a bare WHERE. Table and column names go into the text as they are,
// so callers pass fixed names. A number that cannot be read or a text that is too long matches no
// record and gives false without a query.
bool DbRowChecks::VerifyRecord(const QString &table, const QList<Equals> &conditions)
{
    QStringList where;
    QVariantList values;
    for (const Equals &condition : conditions) {
        if (condition.number) {
            const std::optional<double> parsed = number(condition.value);
            if (!parsed)
                return false;
            where << condition.column + QStringLiteral(" = ") + kNumberParameter;
            values << *parsed;
        } else {
            if (condition.value.size() > kLongestText)
                return false;
            where << condition.column + QStringLiteral(" = ") + kTextParameter;
            values << condition.value;
        }
    }
    // CODE and a numeric SEQ give WHERE CODE = CAST(? AS VARCHAR(8000)) AND SEQ = CAST(? AS DOUBLE
    // PRECISION). The values were gathered in the same pass as the conditions, so binding them in
    // order fits the placeholders.
    const QString statement = QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND ")));
    QSqlQuery query = prepared(m_context.db, statement);
    for (const QVariant &bound : std::as_const(values))
        query.addBindValue(bound);
    execute(query, statement);
    return query.next();
}

// Tries one column after another and stops at the first that matches, so a supplier's own code
// wins over another supplier's registration or tax number. Build 781 looks in CODE, REGISTERNO and
// GSTNO; build 782 in CODE, BRN, BRN2 and GSTNO. Returns "" when none matches.
QString DbRowChecks::GetCompanyCode(const QString &value)
{
    QStringList columns = {QStringLiteral("CODE")};
    if (m_context.buildNo <= 781)
        columns << QStringLiteral("REGISTERNO");
    else
        columns << QStringLiteral("BRN") << QStringLiteral("BRN2");
    columns << QStringLiteral("GSTNO");
    if (value.size() > kLongestText)
        return {};
    for (const QString &column : std::as_const(columns)) {
        const QString statement = QStringLiteral("SELECT CODE FROM AP_SUPPLIER WHERE %1 = %2").arg(column, kTextParameter);
        QSqlQuery query = prepared(m_context.db, statement);
        query.addBindValue(value);
        execute(query, statement);
        if (query.next())
            return query.value(0).toString().trimmed();
    }
    return {};
}

// The type comes from loaded data and becomes part of a table name, which cannot be bound, so only
// letters, digits and underscores pass. " IV " gives AR_IV, while "IV-1" or a blank gives "".
QString DbRowChecks::docTable(const QString &docType)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QString type = docType.trimmed();
    return word.match(type).hasMatch() ? QStringLiteral("AR_") + type : QString();
}

// Firebird stores names written without quotes in capitals, hence the upper-casing before the
// comparison.
bool DbRowChecks::tableExists(QSqlDatabase db, const QString &table)
{
    const QString statement = QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    QSqlQuery query = prepared(db, statement);
    query.addBindValue(table.toUpper());
    execute(query, statement);
    return query.next();
}

// Returns 0 when there is no such document, so `found` is what tells a miss from a key; it may be
// null when the caller does not care.
qint64 DbRowChecks::GetDocKey(const QString &docType, const QString &docNo, bool *found)
{
    if (found)
        *found = false;
    const QString table = docTable(docType);
    // Asking for the table first turns an unknown document type into "not found". Selecting from a
    // missing table would raise AppError instead.
    if (table.isEmpty() || docNo.size() > kLongestText || !tableExists(m_context.db, table))
        return 0;
    const QString statement = QStringLiteral("SELECT FIRST 1 DOCKEY FROM %1 WHERE DOCNO = %2").arg(table.toUpper(), kTextParameter);
    QSqlQuery query = prepared(m_context.db, statement);
    query.addBindValue(docNo);
    execute(query, statement);
    if (!query.next())
        return 0;
    if (found)
        *found = true;
    return query.value(0).toLongLong();
}

// The option holds one code per line, with either kind of line ending. Empty lines are skipped, so
// an empty code does not match them. The whole line is compared without trimming, apart from
// letter case.
bool DbRowChecks::VerifyBankCode(const QString &code) const
{
    const QStringList lines = ReadOption(m_context.optionPath, QStringLiteral("BankCode")).split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString &line : lines) {
        if (!line.isEmpty() && line.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Creates the generator a table's keys are drawn from when the database has none of that name, and
// changes nothing when it exists.
void DbRowChecks::CheckGenerator(QSqlDatabase db, const QString &bizType)
{
    // The generator is named after the table, which is one of the window's own.
    const QString name = bizType.toUpper();
    if (!kTables.contains(name))
        throw AppError(QStringLiteral("%1 is not a table the direct database window writes").arg(CutValue(bizType)));
    // The system flag may be NULL on a user's generator, and a plain <> 1 would drop those rows,
    // hence the second condition.
    const QString lookup =
        QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG IS NULL) AND RDB$GENERATOR_NAME = ?");
    QSqlQuery query = prepared(db, lookup);
    query.addBindValue(name);
    execute(query, lookup);
    if (query.next())
        return;
    // A name cannot be bound in this statement, so it goes into the text after the check against
    // kTables. The quotes keep its case, so it has to be in capitals for an unquoted gen_id to
    // find it.
    const QString create = QStringLiteral("CREATE GENERATOR \"%1\"").arg(name);
    QSqlQuery creating = prepared(db, create);
    execute(creating, create);
}

QStringList DbRowChecks::targetColumns(QSqlDatabase db, const QString &table)
{
    // Firebird pads the names in its system tables with blanks, which TRIM takes off. The order is
    // that of the table's columns.
    const QString statement =
        QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION");
    QSqlQuery query = prepared(db, statement);
    query.addBindValue(table.toUpper());
    execute(query, statement);
    QStringList columns;
    while (query.next())
        columns << query.value(0).toString();
    // A table always has columns, so an empty list means the name is unknown.
    if (columns.isEmpty())
        throw AppError(QStringLiteral("Table unknown: %1").arg(CutValue(table)));
    return columns;
}

// The table name is compared with exact case, so it has to arrive in capitals; otherwise no
// table's rules apply and only the marker check at the end runs. All the rules of a branch are
// tried, so one row can return several messages.
DbRowChecks::Result DbRowChecks::check()
{
    Result result;
    const QString table = m_context.bizType;
    // Takes the condition that must hold and adds the message when it does not. Duplicate checks
    // therefore pass the negated VerifyRecord.
    const auto fail = [&result](bool passed, const QString &message) {
        if (!passed)
            result.messages << message;
    };
    const auto codeUom = [](const QString &code, const QString &uom) {
        return QList<Equals>{{QStringLiteral("CODE"), code}, {QStringLiteral("UOM"), uom}};
    };
    const auto code = [](const QString &value) { return QList<Equals>{{QStringLiteral("CODE"), value}}; };

    if (table == QLatin1String("ST_ITEM_BOM")) {
        fail(VerifyRecord(QStringLiteral("ST_ITEM"), code(value(QStringLiteral("Code")))), QStringLiteral("Invalid BOM Item Code"));
        fail(VerifyRecord(QStringLiteral("ST_ITEM_UOM"), codeUom(value(QStringLiteral("SubCode")), value(QStringLiteral("UOM")))),
             QStringLiteral("Invalid Sub Code/UOM"));
        // Uses the build limit above which posting writes the mapped SEQ. SEQ is compared as a
        // number, so 1 and 1.0 count as the same position.
        if (m_context.buildNo > 822)
            fail(!VerifyRecord(QStringLiteral("ST_ITEM_BOM"),
                               {{QStringLiteral("CODE"), value(QStringLiteral("Code"))}, {QStringLiteral("SEQ"), value(QStringLiteral("SEQ")), true}}),
                 QStringLiteral("Duplicate Seq Number"));
    } else if (table == QLatin1String("ST_ITEM_ALT")) {
        fail(VerifyRecord(QStringLiteral("ST_ITEM_UOM"), codeUom(value(QStringLiteral("Code")), value(QStringLiteral("UOM")))),
             QStringLiteral("Invalid Code/UOM"));
        // Looks only at what the database already holds, not at the other loaded rows.
        fail(!VerifyRecord(QStringLiteral("ST_ITEM_ALT"),
                           {{QStringLiteral("CODE"), value(QStringLiteral("Code"))}, {QStringLiteral("ALTCODE"), value(QStringLiteral("AltCode"))}}),
             QStringLiteral("Duplicate Alternative Code"));
    } else if (table == QLatin1String("AP_SUPPLIERBANKACC")) {
        // Set whatever the lookup finds, so an empty supplierCode can be told from a table that
        // has no supplier to look up.
        result.hasSupplierCode = true;
        result.supplierCode = GetCompanyCode(value(QStringLiteral("Code")));
        fail(!result.supplierCode.isEmpty(), QStringLiteral("InValid Supplier Code"));
        fail(VerifyBankCode(value(QStringLiteral("Bank"))), QStringLiteral("Invalid Bank Code"));
        fail(!VerifyRecord(QStringLiteral("AP_SUPPLIERBANKACC"), {{QStringLiteral("ACCNO"), value(QStringLiteral("AccNo"))}}),
             QStringLiteral("Duplicate Bank Account No."));
    } else if (table == QLatin1String("SST_TR")) {
        bool found = false;
        result.hasDocKey = true;
        result.docKey = GetDocKey(m_context.mappedCell(QStringLiteral("FromDocType")), m_context.mappedCell(QStringLiteral("DocNo")), &found);
        fail(found, QStringLiteral("Doc No Not Found"));
    } else if (table == QLatin1String("ST_ITEM_UOM")) {
        fail(VerifyRecord(QStringLiteral("ST_ITEM"), code(value(QStringLiteral("Code")))), QStringLiteral("Invalid Item Code"));
    } else if (table == QLatin1String("ST_ITEM_PRICE")) {
        fail(VerifyRecord(QStringLiteral("ST_ITEM_UOM"), codeUom(value(QStringLiteral("Code")), value(QStringLiteral("UOM")))),
             QStringLiteral("Invalid Item Code"));
        // Company and price tag are optional, and a blank one passes unchecked. Tag type C looks
        // the company up among the customers, any other among the suppliers.
        const QString company = value(QStringLiteral("Company"));
        if (!company.trimmed().isEmpty())
            fail(VerifyRecord(m_context.tagType == QLatin1String("C") ? QStringLiteral("AR_CUSTOMER") : QStringLiteral("AP_SUPPLIER"), code(company)),
                 QStringLiteral("Invalid Company Code"));
        const QString priceTag = value(QStringLiteral("PriceTag"));
        if (!priceTag.trimmed().isEmpty())
            fail(VerifyRecord(QStringLiteral("ST_PRICETAG"), code(priceTag)), QStringLiteral("Invalid Price Tag Code"));
        // Posting reads these dates by this rule and ends the run at one it cannot read.
        for (const QString &column : {QStringLiteral("DATEFROM"), QStringLiteral("DATETO")}) {
            const QString date = value(column);
            fail(date.isEmpty() || DbDates::readable(date),
                 QStringLiteral("Invalid %1 '%2': a date is read as dd/mm/yyyy").arg(column, CutValue(date)));
        }
    } else if (table == QLatin1String("GL_BUDGET")) {
        fail(VerifyRecord(QStringLiteral("PROJECT"), code(value(QStringLiteral("PROJECT")))), QStringLiteral("Invalid Project Code"));
        fail(VerifyRecord(QStringLiteral("GL_ACC"), code(value(QStringLiteral("ACCOUNT")))), QStringLiteral("Invalid Account Code"));
    } else if (table == QLatin1String("AR_CUSTOMERBRANCH")) {
        fail(VerifyRecord(QStringLiteral("AR_CUSTOMER"), code(value(QStringLiteral("Code")))), QStringLiteral("Invalid Customer Code"));
    } else if (table == QLatin1String("ST_ITEM_CATEGORY")) {
        fail(VerifyRecord(QStringLiteral("ST_ITEM"), code(value(QStringLiteral("Code")))), QStringLiteral("Invalid Item Code"));
        fail(VerifyRecord(QStringLiteral("ST_CATEGORY"), code(value(QStringLiteral("CATEGORY")))), QStringLiteral("Invalid Category Code"));
    }
    // Applies to every table. A value still equal to the marker is reported by its field, since
    // posting does not write such a row.
    for (const QString &target : std::as_const(m_context.targets)) {
        if (value(target) == DbTargetRules::MustMapMarker)
            result.messages << target + QStringLiteral(" - ") + DbTargetRules::MustMapMarker;
    }
    return result;
}
