#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

// Values the rules of a Save need from the database (a customer's name, a unit's rate), asked
// together with Save's own checks in the one statement SaveRules sends: each question is a
// SELECT of one value of at most one row.
class SaveLookups
{
public:
    // The number to read the answer by.
    int ask(const QString &select, const QVariantList &values)
    {
        m_questions.push_back({select, values, {}});
        return int(m_questions.size()) - 1;
    }
    // Empty until SaveRules has asked, and when no row answered.
    QVariant answer(int question) const { return m_questions[size_t(question)].answer; }

    struct Question
    {
        QString select;
        QVariantList values;
        QVariant answer;
    };
    std::vector<Question> &questions() { return m_questions; }

private:
    std::vector<Question> m_questions;
};
