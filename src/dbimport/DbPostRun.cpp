/*
 * Posts the marked rows of a loaded table to one database table inside a single transaction. run()
 * fetches the column widths, walks the rows, executes the table's follow-up statements and
 * commits; an exception on the way rolls everything back. For a marked row, walk() collects the
 * values, looks for reasons to refuse it, checks the widths, deletes existing data if asked and
 * then inserts. A refused row is only logged and counted, while an unreadable date or an overlong
 * text ends the whole run.
 */
#include "DbPostRun.h"

#include "DbDates.h"
#include "DbLockWait.h"
#include "DbPostTables.h"
#include "DbPosting.h"
#include "DbTargetRules.h"

#include "AppError.h"
#include "CompanyDatabase.h"
#include "LockWatch.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Prefers the database's own message and falls back on Qt's combined text when that is blank.
QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The widths in characters of the table's text columns, by column name, as the database defines them.
QHash<QString, int> textWidths(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                       "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$FIELD_TYPE IN (14, 37) AND F.RDB$CHARACTER_LENGTH IS NOT NULL");
    if (!query.prepare(sql))
        throw AppError(errorText(query.lastError()));
    // The name is compared as the system table stores it, so its case matters. System names come
    // padded with blanks, hence the TRIM: without it checkWidths() would not find its columns.
    query.addBindValue(table);
    if (!query.exec())
        throw AppError(errorText(query.lastError()));
    QHash<QString, int> widths;
    while (query.next())
        widths.insert(query.value(0).toString(), query.value(1).toInt());
    return widths;
}

} // namespace

DbPostRun::DbPostRun(const DbPostTable &table, DbPostContext &context)
    : m_table(table)
    , m_context(context)
    , m_insert(table.insertFor(context.buildNo), table.unbounded)
    , m_delete(table.remove, table.unbounded)
    , m_watch(std::make_unique<LockWatch>(context.db))
{
    m_watch->setTimeout(std::chrono::seconds(CompanyDatabase::defaultLockTimeout()));
    m_names = m_insert.names();
    // Names used only by the delete are added to those of the insert, so one row read by readRow()
    // serves both statements.
    for (const QString &name : m_delete.names())
        if (!m_names.contains(name))
            m_names << name;
}

// Defined here, where LockWatch is a complete type, as the unique_ptr needs that to delete it.
DbPostRun::~DbPostRun() = default;

QString DbPostRun::run()
{
    QSqlDatabase &db = m_context.db;
    // A failure here is raised outside the try block, since there is no transaction to roll back
    // yet.
    if (!db.transaction())
        throw AppError(errorText(db.lastError()));
    try {
        m_widths = textWidths(db, m_table.name);
        walk();
        // The follow-up statements share the transaction with the rows, so they are undone
        // together with them.
        if (m_table.followUp)
            for (const QString &statement : m_table.followUp(m_context.buildNo))
                execute(statement, {});
        // The prepared queries are released before the transaction ends, here and on both failure
        // paths, so no statement is still open at the commit or rollback.
        m_prepared.clear();
        // A failed commit is thrown inside the try block and so takes the same rollback and log
        // path as a failed statement.
        if (!db.commit())
            throw AppError(errorText(db.lastError()));
    } catch (const AppError &error) {
        m_prepared.clear();
        db.rollback();
        // The log may already list statements of this run; it says too that none of them stayed.
        const QString message = error.message() + QStringLiteral("\nNothing of this posting was written to the database.");
        if (m_context.log)
            m_context.log(message);
        // The extended message replaces the original one, so the caller also learns that nothing
        // was written.
        throw AppError(message);
    } catch (...) {
        // Exceptions other than AppError, such as one raised by the waiting callback, are passed
        // on unchanged and without a log entry.
        m_prepared.clear();
        db.rollback();
        throw;
    }
    if (m_passedOver > 0)
        return m_table.endMessage + QStringLiteral("\n%1 marked row(s) not posted: see the log.").arg(m_passedOver);
    return m_table.endMessage;
}

// fieldValue is asked by field name alone, so the walk moves the table's own current row and
// starts from the first. The position counts unmarked rows as well, which keeps the row numbers in
// messages in step with the table. Without a Checked column no row is posted.
void DbPostRun::walk()
{
    MemTable &rows = *m_context.rows;
    const int count = rows.recordCount();
    const int checked = rows.fieldIndex(QStringLiteral("Checked"));
    int position = 0;
    rows.first();
    while (!rows.eof()) {
        ++position;
        if (m_context.progress)
            m_context.progress(position, count);
        if (checked >= 0 && rows.asString(checked) == QLatin1String("T")) {
            const DbPostRow row = readRow();
            const QString refusal = refusalOf(row);
            if (!refusal.isEmpty()) {
                ++m_passedOver;
                if (m_context.log)
                    m_context.log(QStringLiteral("Not posted : row %1 - %2").arg(position).arg(refusal));
                rows.next();
                continue;
            }
            // The widths are checked before the delete, so a row that cannot be stored does not
            // first bring up the delete question.
            checkWidths(row, position);
            if (m_context.deleteExisting)
                deleteOnce(row);
            if (m_table.logInsert && m_context.log)
                m_context.log(m_insert.text(row));
            execute(m_insert, row);
        }
        rows.next();
    }
}

// An empty date becomes a null date, while any other text must parse or DbDates::read() raises
// AppError. The table's special step comes last because it works on the completed row.
DbPostRow DbPostRun::readRow() const
{
    DbPostRow row;
    for (const QString &name : m_names) {
        const QString value = m_context.fieldValue(name);
        if (m_table.dates.contains(name))
            row.insert(name, value.isEmpty() ? DbPostValue::nullDate() : DbPostValue::dateOf(DbDates::read(value)));
        else if (m_table.textOrNull.contains(name))
            row.insert(name, DbPostValue::textOrNull(value));
        else
            row.insert(name, DbPostValue::textOf(value));
    }
    if (m_table.special)
        m_table.special(row, m_context);
    return row;
}

QString DbPostRun::refusalOf(const DbPostRow &row) const
{
    // A marked row may have been verified before its mapping changed, or marked again after
    // verification refused it: the marker and an unresolved company are looked at once more here.
    QStringList reasons;
    for (const QString &name : m_names) {
        const DbPostValue value = row.value(name);
        if (value.kind == DbPostValue::Kind::Text && value.text == DbTargetRules::MustMapMarker)
            reasons << name + QStringLiteral(" - ") + DbTargetRules::MustMapMarker;
    }
    // The table's own reason goes in front of the marker reasons; an empty result means the row
    // may be posted.
    if (m_table.refusal) {
        const QString reason = m_table.refusal(m_context);
        if (!reason.isEmpty())
            reasons.prepend(reason);
    }
    return reasons.join(QStringLiteral(", "));
}

// The statement casts every text to a width of its own, so the database would name that width
// instead of the column's; the row and the column's real width are told here instead.
void DbPostRun::checkWidths(const DbPostRow &row, int recNo) const
{
    for (const QString &name : m_names) {
        const DbPostValue value = row.value(name);
        // size() counts UTF-16 units, which are at least as many as the characters, so a size
        // within the width settles it. Otherwise the characters are counted: four emoji and a
        // letter are 9 units but 5 characters, and fit a column of 5.
        const auto width = m_widths.constFind(name);
        // Counted in characters, as the column counts them; a shorter text needs no count.
        if (value.kind != DbPostValue::Kind::Text || width == m_widths.cend() || value.text.size() <= width.value())
            continue;
        const qsizetype length = value.text.toUcs4().size();
        if (length > width.value())
            throw AppError(QStringLiteral("Row %1: the value of %2 is %3 characters long; the column %4.%2 holds at most %5.")
                               .arg(recNo)
                               .arg(name)
                               .arg(length)
                               .arg(m_table.name)
                               .arg(width.value()));
    }
}

// Deletes the existing data of a key just before its first row is inserted. For rows with keys A,
// A, B the delete runs ahead of rows 1 and 3; running it again at row 2 would remove what row 1
// had just inserted. A table without key columns yields one empty key, hence one delete per run.
void DbPostRun::deleteOnce(const DbPostRow &row)
{
    QString key;
    for (const QString &name : m_table.key)
        key += row.value(name).literal(false);
    if (m_keysDeleted.contains(key))
        return;
    m_keysDeleted.insert(key);
    const bool carryOut = deleteAnswer();
    if (m_table.logDelete && m_context.log)
        m_context.log(m_delete.text(row));
    if (carryOut)
        execute(m_delete, row);
}

// m_answer is 0 until the question is put, then 1 for delete or 2 for keep, so the user is asked
// at most once per run. Without an askDelete callback the answer is keep.
bool DbPostRun::deleteAnswer()
{
    if (!m_table.askBeforeDelete)
        return true;
    if (m_answer == 0)
        m_answer = m_context.askDelete && m_context.askDelete() ? 1 : 2;
    return m_answer == 1;
}

void DbPostRun::execute(const DbPostStatement &statement, const DbPostRow &row)
{
    QVariantList bound;
    const QString sql = statement.sql(row, bound);
    execute(sql, bound);
}

void DbPostRun::execute(const QString &sql, const QVariantList &bound)
{
    // Queries are cached by their SQL text, so rows that produce the same text are prepared once
    // and only bound anew. A missing entry starts as a null pointer, which triggers the
    // preparation.
    std::shared_ptr<QSqlQuery> &query = m_prepared[sql];
    if (!query) {
        query = std::make_shared<QSqlQuery>(m_context.db);
        if (!query->prepare(sql))
            throw AppError(errorText(query->lastError()));
    }
    // Binding by position relies on sql() having filled bound in the order of the placeholders; it
    // overwrites the values left by the previous row.
    for (int i = 0; i < bound.size(); ++i)
        query->bindValue(i, bound.at(i));
    // The wait for a locked row happens in here, with the waiting callback running meanwhile; what
    // that callback raises comes out of this call and ends the run.
    if (!DbLockWait::exec(*query, *m_watch, m_context.waiting))
        throw AppError(errorText(query->lastError()));
}
