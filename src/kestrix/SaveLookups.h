#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

// Values the rules of a Save need from the database (a customer's name, a unit's rate), asked
// together with Save's own checks in the one statement SaveRules sends: each question is a
// SELECT of one value of at most one row, or a column of a row joined to that statement.
class SaveLookups
{
public:
    // The number to read the answer by.
    int ask(const QString &select, const QVariantList &values)
    {
        m_questions.push_back({select, values, {}, false});
        return int(m_questions.size()) - 1;
    }
    // A row joined to that statement (LEFT JOIN table ON condition, "%1" in condition naming the
    // row, its ? bound to values), so that several values of one row cost one look-up: returns
    // the name to ask its columns by (column(row, "COMPANYNAME")) and to name it in a later
    // join's condition.
    QString join(const QString &table, const QString &condition, const QVariantList &values)
    {
        const QString row = QStringLiteral("LOOKUP%1").arg(m_joins.size());
        m_joins.push_back({table + QLatin1Char(' ') + row + QStringLiteral(" ON ") + condition.arg(row), values, table + QLatin1Char(' ') + condition});
        return row;
    }
    // The row joined as join(table, condition, values) named, if it was: a check that such a row
    // exists reads it rather than looking it up again. Empty when none was.
    QString joined(const QString &table, const QString &condition, const QVariantList &values) const
    {
        const QString asked = table + QLatin1Char(' ') + condition;
        for (size_t i = 0; i < m_joins.size(); ++i) {
            if (m_joins[i].asked == asked && m_joins[i].values == values)
                return QStringLiteral("LOOKUP%1").arg(i);
        }
        return {};
    }
    int column(const QString &row, const QString &column)
    {
        m_questions.push_back({row + QLatin1Char('.') + column, {}, {}, true});
        return int(m_questions.size()) - 1;
    }
    // One column of the first row of table where condition holds (as join takes it): read from a
    // joined row while few rows are joined, else asked on its own, so that a document of many
    // items keeps its statement within what the database joins in one.
    int value(const QString &table, const QString &condition, const QVariantList &values, const QString &column)
    {
        if (m_joins.size() < maxJoins)
            return this->column(join(table, condition, values), column);
        return ask(QStringLiteral("SELECT FIRST 1 ASKED.%1 FROM %2 ASKED WHERE ").arg(column, table) + condition.arg(QStringLiteral("ASKED")), values);
    }
    // Empty until SaveRules has asked, and when no row answered.
    QVariant answer(int question) const { return m_questions[size_t(question)].answer; }

    struct Question
    {
        QString select;
        QVariantList values;
        QVariant answer;
        bool joined; // select reads a joined row
    };
    std::vector<Question> &questions() { return m_questions; }

    struct Join
    {
        QString clause; // "TABLE ROW ON condition"
        QVariantList values;
        QString asked; // "TABLE condition", as join was given them
    };
    const std::vector<Join> &joins() const { return m_joins; }

private:
    static constexpr size_t maxJoins = 32;
    std::vector<Question> m_questions;
    std::vector<Join> m_joins;
};
