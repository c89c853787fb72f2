#include "DbPostRun.h"

#include "DbPostTables.h"
#include "DbPosting.h"
#include "DbTargetRules.h"

#include "AppError.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <QLocale>
#include <QSqlError>
#include <QTime>

namespace {

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

bool readsAsTime(const QString &text)
{
    const QLocale locale;
    const QStringList formats{locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat), QStringLiteral("h:m:s"),
                              QStringLiteral("h:m"), QStringLiteral("h:m:s AP"), QStringLiteral("h:m AP")};
    for (const QString &format : formats)
        if (locale.toTime(text, format).isValid() || QTime::fromString(text, format).isValid())
            return true;
    return false;
}

// A loaded date is day/month/year, whatever the locale; a time of day may follow it.
QDate readDate(const QString &value)
{
    const QString day = value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString time = value.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    const QStringList parts = day.split(QLatin1Char('/'));
    bool dayOk = false;
    bool monthOk = false;
    bool yearOk = parts.size() == 3 && parts.at(2).size() == 4;
    const QDate date = yearOk ? QDate(parts.at(2).toInt(&yearOk), parts.at(1).toInt(&monthOk), parts.at(0).toInt(&dayOk)) : QDate();
    if (!dayOk || !monthOk || !yearOk || !date.isValid() || (!time.isEmpty() && !readsAsTime(time)))
        throw AppError(QStringLiteral("'%1' is not a valid date").arg(CutValue(value)));
    return date;
}

} // namespace

DbPostRun::DbPostRun(const DbPostTable &table, DbPostContext &context)
    : m_table(table)
    , m_context(context)
    , m_insert(table.insertFor(context.buildNo), table.unbounded)
    , m_delete(table.remove, table.unbounded)
{
    m_names = m_insert.names();
    for (const QString &name : m_delete.names())
        if (!m_names.contains(name))
            m_names << name;
}

DbPostRun::~DbPostRun() = default;

QString DbPostRun::run()
{
    QSqlDatabase &db = m_context.db;
    if (!db.transaction())
        throw AppError(errorText(db.lastError()));
    try {
        walk();
        if (m_table.followUp)
            for (const QString &statement : m_table.followUp(m_context.buildNo))
                execute(statement, {});
        m_prepared.clear();
        if (!db.commit())
            throw AppError(errorText(db.lastError()));
    } catch (const AppError &error) {
        m_prepared.clear();
        db.rollback();
        // The log may already list statements of this run; it says too that none of them stayed.
        const QString message = error.message() + QStringLiteral("\nNothing of this posting was written to the database.");
        if (m_context.log)
            m_context.log(message);
        throw AppError(message);
    } catch (...) {
        m_prepared.clear();
        db.rollback();
        throw;
    }
    if (m_passedOver > 0)
        return m_table.endMessage + QStringLiteral("\n%1 marked row(s) not posted: see the log.").arg(m_passedOver);
    return m_table.endMessage;
}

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
            if (m_context.deleteExisting)
                deleteOnce(row);
            if (m_table.logInsert && m_context.log)
                m_context.log(m_insert.text(row));
            execute(m_insert, row);
        }
        rows.next();
    }
}

DbPostRow DbPostRun::readRow() const
{
    DbPostRow row;
    for (const QString &name : m_names) {
        const QString value = m_context.fieldValue(name);
        if (m_table.dates.contains(name))
            row.insert(name, value.isEmpty() ? DbPostValue::nullDate() : DbPostValue::dateOf(readDate(value)));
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
    if (m_table.refusal) {
        const QString reason = m_table.refusal(m_context);
        if (!reason.isEmpty())
            reasons.prepend(reason);
    }
    return reasons.join(QStringLiteral(", "));
}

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
    std::shared_ptr<QSqlQuery> &query = m_prepared[sql];
    if (!query) {
        query = std::make_shared<QSqlQuery>(m_context.db);
        if (!query->prepare(sql))
            throw AppError(errorText(query->lastError()));
    }
    for (int i = 0; i < bound.size(); ++i)
        query->bindValue(i, bound.at(i));
    if (!query->exec())
        throw AppError(errorText(query->lastError()));
}
