#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class KxServer;

// The answers of many single statements "<head><key column>=<value><tail>" asked of Kestrix a few
// hundred values at a time ("... IN (...)"). A value is one text per match field, the first for
// the key column; the rows Kestrix returns are sorted to the values they answer.
//
// A set only answers for certain: a value is known when every row of the set that Kestrix might
// take as equal to it (another letter case, accents, trailing blanks) is equal to it for certain.
// A value the set does not know (or that a refused statement left unasked) is for the caller to ask
// on its own, as before, so the answers and the errors stay those of one statement per value.
class SetLookup
{
public:
    // head: the statement up to the key column ("SELECT Code, UOM FROM ST_ITEM_UOM WHERE "); the
    // key column as the statement names it ("CODE", "A.Code"); matchFields: the answer's fields
    // holding the key column and any further compared column, in the order of a value's texts;
    // answerFields: the fields the caller reads.
    SetLookup(const QString &head, const QString &keyColumn, const QString &tail, const QStringList &matchFields,
              const QStringList &answerFields);

    // Asks for the values not asked yet. A statement Kestrix refuses leaves its values unknown.
    void ask(KxServer &server, const QList<QStringList> &values);

    enum class Outcome { Unknown, None, Found };
    struct Answer
    {
        Outcome outcome = Outcome::Unknown;
        QStringList fields; // the answer fields of the rows, trimmed, when Found
    };
    // What the single statement of the value answers, when only its rows' answer fields (trimmed)
    // count: Found when every row equal to the value gives the same texts, Unknown when rows
    // disagree (the single statement's order would decide) or the set cannot tell.
    Answer answer(const QStringList &value) const;

    void clear();

    // Called between two sets of every lookup while set: a running step lets events through
    // there, as its row loops do between rows. Gives back the hook it replaces.
    static std::function<void()> setBetweenSets(std::function<void()> hook);
    // Calls that hook, if any: a lookup that sends sets of its own calls it before each set.
    static void betweenSets();

    // Values in sets of at most 200 and 32,000 bytes of literals (divided by repeats, for a
    // statement that names the set that many times); a value whose literal is longer than 1,000
    // bytes is left out (Firebird refuses what no column can hold).
    static QList<QStringList> chunks(const QStringList &values, int repeats = 1);
    // The bytes of the value's literal in UTF-8 (SqlText::QuotedStr(value).toUtf8().size()).
    static qsizetype literalBytes(const QString &value);
    // QString::toCaseFolded, for keys compared without regard to case: plain ASCII, which most
    // codes are, is lowered without the Unicode tables.
    static QString caseFolded(const QString &text);
    // A form under which every spelling a collation may take as equal to a text looks alike.
    static QString looseForm(const QString &text);
    // The text as Firebird compares it: trailing blanks do not count.
    static QString withoutTrailingBlanks(const QString &text);

private:
    void askChunk(KxServer &server, const QStringList &keys);

    QString m_head, m_keyColumn, m_tail;
    QStringList m_matchFields, m_answerFields;
    QSet<QString> m_asked; // key texts of sets Kestrix answered
    QSet<QString> m_sent;  // key texts sent, answered or refused
    // Per row: the match fields' texts, the answer fields' texts, then the match fields' loose forms.
    QList<QStringList> m_rows;
    QHash<QString, QList<int>> m_byKey; // loose form of the key field -> rows
};
