#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

// One value of a row as a posting statement takes it.
struct DbPostValue {
    enum class Kind { Text, Null, Date, Sql };
    Kind kind = Kind::Text;
    QString text; // the loaded text (Text), or a fixed SQL expression of the table's own (Sql)
    QDate date;

    static DbPostValue textOf(const QString &text) { return {Kind::Text, text, {}}; }
    static DbPostValue textOrNull(const QString &text) { return text.trimmed().isEmpty() ? DbPostValue{Kind::Null, {}, {}} : textOf(text); }
    static DbPostValue dateOf(const QDate &date) { return {Kind::Date, {}, date}; }
    static DbPostValue nullDate() { return {Kind::Null, {}, {}}; }
    static DbPostValue sql(const QString &expression) { return {Kind::Sql, expression, {}}; }

    // The literal the value reads as in a statement's text: 'quoted' (quotes doubled), NULL,
    // 'dd MMM yyyy' with English month names, or the expression itself. `cut` shortens long
    // texts the way log lines quote cell values.
    QString literal(bool cut) const;
};

using DbPostRow = QHash<QString, DbPostValue>;

// A statement of a posting routine, written once as the text it reads as with `{NAME}` where a
// row's value goes. Table and column names therefore come only from these fixed texts, and every
// loaded value is bound as a parameter. Text parameters are cast to a text wider than any of
// these columns, so the database converts them into the column's type and refuses, with its own
// message, a text that is not a number or is longer than the column (the driver would silently
// cut or zero a parameter of the column's own type).
class DbPostStatement
{
public:
    DbPostStatement() = default;
    // `unbounded` names the slots of large text columns, bound without a cast.
    explicit DbPostStatement(const QString &pattern, const QStringList &unbounded = {});

    bool isEmpty() const { return m_parts.empty(); }
    QStringList names() const;

    // The statement's text as a log line shows it, long values cut.
    QString text(const DbPostRow &row) const;
    // The SQL sent: '?' where a value is bound; the values to bind in order into `bound`.
    QString sql(const DbPostRow &row, QVariantList &bound) const;

private:
    struct Part {
        QString text;      // fixed text, or the value's name in a slot
        bool slot = false;
        bool unbounded = false;
    };
    std::vector<Part> m_parts;
};
