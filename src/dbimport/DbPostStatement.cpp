#include "DbPostStatement.h"

#include "TextUtils.h"

#include <QLocale>
#include <QMetaType>

namespace {

// Wider than every column the routines write, so a value too long for its column still reaches
// the database whole enough to be refused there; no wider, because the driver gives every
// parameter a buffer of its full width on each execution.
const QString kTextParameter = QStringLiteral("CAST(? AS VARCHAR(256))");

QString quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString DbPostValue::literal(bool cut) const
{
    switch (kind) {
    case Kind::Text:
        return quoted(cut ? CutValue(text) : text);
    case Kind::Null:
        return QStringLiteral("NULL");
    case Kind::Date:
        return quoted(QLocale(QLocale::English).toString(date, QStringLiteral("dd MMM yyyy")));
    case Kind::Sql:
        return text;
    }
    return {};
}

DbPostStatement::DbPostStatement(const QString &pattern, const QStringList &unbounded)
{
    qsizetype at = 0;
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            m_parts.push_back({pattern.mid(at)});
            break;
        }
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        if (open > at)
            m_parts.push_back({pattern.mid(at, open - at)});
        const QString name = pattern.mid(open + 1, close - open - 1);
        m_parts.push_back({name, true, unbounded.contains(name)});
        at = close + 1;
    }
}

QStringList DbPostStatement::names() const
{
    QStringList names;
    for (const Part &part : m_parts)
        if (part.slot && !names.contains(part.text))
            names << part.text;
    return names;
}

QString DbPostStatement::text(const DbPostRow &row) const
{
    QString text;
    for (const Part &part : m_parts)
        text += part.slot ? row.value(part.text).literal(true) : part.text;
    return text;
}

QString DbPostStatement::sql(const DbPostRow &row, QVariantList &bound) const
{
    QString sql;
    bound.clear();
    for (const Part &part : m_parts) {
        if (!part.slot) {
            sql += part.text;
            continue;
        }
        const DbPostValue value = row.value(part.text);
        switch (value.kind) {
        case DbPostValue::Kind::Sql:
            sql += value.text;
            continue;
        case DbPostValue::Kind::Date:
            bound << QVariant(value.date);
            sql += QLatin1Char('?');
            continue;
        case DbPostValue::Kind::Null:
        case DbPostValue::Kind::Text:
            // A null QString would reach the database as NULL; an empty value is the empty text.
            if (value.kind == DbPostValue::Kind::Null)
                bound << QVariant(QMetaType::fromType<QString>());
            else
                bound << QVariant(value.text.isNull() ? QString(QLatin1String("")) : value.text);
            sql += part.unbounded ? QStringLiteral("?") : kTextParameter;
            continue;
        }
    }
    return sql;
}
