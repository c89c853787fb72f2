/*
 * Turns many one-value SELECTs into a few statements with IN lists and answers each value from the
 * rows kept in memory. ask drops the keys already sent, cuts the rest into sets with chunks and
 * gives each set to askChunk, which stores the rows and indexes them by the loose form of their
 * key. answer reads that store alone and sends nothing, so a value has to go through ask first or
 * it comes back Unknown. The hook run between sets is one for the whole program, not one per
 * lookup.
 */
#include "SetLookup.h"

#include "SqlText.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"

#include <algorithm>

namespace {

// Firebird takes up to 1,500 values in a list and 64 KB of statement text.
constexpr int kValuesPerStatement = 200;
constexpr qsizetype kStatementBytes = 32000;
constexpr qsizetype kLongestValueBytes = 1000;

// Whether a row's text is the value's for certain, and whether it may be as Kestrix compares.
bool sameText(const QString &held, const QString &value)
{
    // Letter case and accents count here: "AB " and "AB" are the same, "ab" and "AB" are not.
    return SetLookup::withoutTrailingBlanks(held) == SetLookup::withoutTrailingBlanks(value);
}

std::function<void()> &betweenSetsHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

SetLookup::SetLookup(const QString &head, const QString &keyColumn, const QString &tail, const QStringList &matchFields,
                     const QStringList &answerFields)
    : m_head(head)
    , m_keyColumn(keyColumn)
    , m_tail(tail)
    , m_matchFields(matchFields)
    , m_answerFields(answerFields)
{
}

void SetLookup::clear()
{
    // The sent keys go too, or a later ask would skip them. Rows and index must go together,
    // because the index holds positions in m_rows.
    m_asked.clear();
    m_sent.clear();
    m_rows.clear();
    m_byKey.clear();
}

QString SetLookup::withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString SetLookup::caseFolded(const QString &text)
{
    // A text that folding leaves as it is comes back shared, without a copy; one with capitals is
    // written once into a text of its size.
    const qsizetype size = text.size();
    const QChar *from = text.constData();
    qsizetype i = 0;
    for (; i < size; ++i) {
        const char16_t c = from[i].unicode();
        // One character outside ASCII hands the whole text to Qt, since its folding needs the
        // Unicode tables.
        if (c >= 0x80)
            return text.toCaseFolded();
        if (c >= 'A' && c <= 'Z')
            break;
    }
    if (i == size)
        return text;
    QString folded(size, Qt::Uninitialized);
    QChar *to = folded.data();
    std::copy(from, from + i, to);
    for (; i < size; ++i) {
        const char16_t c = from[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        to[i] = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c);
    }
    return folded;
}

QString SetLookup::looseForm(const QString &text)
{
    // Blanks go first, then case, then accents: "É " becomes "é", which is taken apart into "e"
    // and a combining accent, and ends as "e".
    QString form = caseFolded(withoutTrailingBlanks(text));
    // Plain ASCII has no accents to take apart, which is most codes.
    if (std::all_of(form.cbegin(), form.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return form;
    form = form.normalized(QString::NormalizationForm_KD);
    form.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return form;
}

qsizetype SetLookup::literalBytes(const QString &value)
{
    // Plain ASCII, which most codes are, is counted without making the literal.
    qsizetype bytes = value.size() + 2;
    // The two quotes are already counted and an inner quote is written twice, so O'Neil takes 6 +
    // 2 + 1 = 9 bytes.
    for (const QChar c : value) {
        if (c.unicode() >= 0x80)
            return SqlText::QuotedStr(value).toUtf8().size();
        if (c == QLatin1Char('\''))
            ++bytes;
    }
    return bytes;
}

QList<QStringList> SetLookup::chunks(const QStringList &values, int repeats)
{
    QList<QStringList> sets;
    QStringList set;
    qsizetype bytes = 0;
    for (const QString &value : values) {
        // The 2 stands for the ", " between values. A value skipped below is in no set, so answer
        // gives Unknown for it.
        const qsizetype size = literalBytes(value) + 2;
        if (size > kLongestValueBytes)
            continue;
        // The set is closed before the value that would overflow it. With repeats 2 a set holds at
        // most 16,000 bytes, because the statement carries it twice.
        if (set.size() == kValuesPerStatement || bytes + size > kStatementBytes / repeats) {
            sets << set;
            set.clear();
            bytes = 0;
        }
        set << value;
        bytes += size;
    }
    if (!set.isEmpty())
        sets << set;
    return sets;
}

void SetLookup::ask(KxServer &server, const QList<QStringList> &values)
{
    QStringList keys;
    m_sent.reserve(m_sent.size() + values.size());
    for (const QStringList &value : values) {
        // Each value needs at least one text, the key. Values that differ only in their further
        // texts share one key and send it once.
        const QString &key = value.first();
        if (!m_sent.contains(key)) {
            m_sent.insert(key);
            keys << key;
        }
    }
    m_asked.reserve(m_asked.size() + keys.size());
    const QList<QStringList> sets = chunks(keys);
    for (qsizetype i = 0; i < sets.size(); ++i) {
        if (i > 0)
            betweenSets();
        askChunk(server, sets.at(i));
    }
}

std::function<void()> SetLookup::setBetweenSets(std::function<void()> hook)
{
    // The swap leaves the former hook in the parameter, so a caller can put it back by passing the
    // result in again.
    std::swap(betweenSetsHook(), hook);
    return hook;
}

void SetLookup::betweenSets()
{
    if (betweenSetsHook())
        betweenSetsHook()();
}

// The keys enter m_asked at the very end, so each early return leaves the whole set Unknown
// instead of half answered.
void SetLookup::askChunk(KxServer &server, const QStringList &keys)
{
    MemTable rows;
    try {
        DataPacket::read(rows, server.DBManager().Execute(m_head + m_keyColumn + QStringLiteral(" IN (") + SqlText::QuotedList(keys)
                                                          + QLatin1Char(')') + m_tail));
    } catch (const AppError &) {
        // Left unknown: each value meets the error where its own statement always did.
        return;
    }
    // Match fields come before answer fields, and the row layout that answer relies on follows
    // this order.
    QList<int> columns;
    for (const QStringList *names : {&m_matchFields, &m_answerFields}) {
        for (const QString &name : *names) {
            const int column = rows.fieldIndex(name);
            if (column < 0)
                return;
            columns << column;
        }
    }
    // A number or a date compares with a text after a conversion the set cannot follow.
    for (int match = 0; match < m_matchFields.size(); ++match) {
        if (!isTextType(rows.fieldDef(columns[match]).type))
            return;
    }
    for (int row = 0; row < rows.recordCount(); ++row) {
        QStringList texts;
        texts.reserve(columns.size() + m_matchFields.size());
        for (int column : std::as_const(columns))
            texts << rows.cellText(row, column);
        for (int match = 0; match < m_matchFields.size(); ++match)
            texts << looseForm(texts[match]);
        // With two match fields and one answer field, a row holds match texts at 0 and 1, the
        // answer at 2 and loose forms at 3 and 4, so the key's loose form is at 3. The row number
        // is taken before the row is appended.
        m_byKey[texts[columns.size()]] << int(m_rows.size());
        m_rows << texts;
    }
    // Keys that brought no row are entered as well: that is how answer tells None from Unknown.
    for (const QString &key : keys)
        m_asked.insert(key);
}

SetLookup::Answer SetLookup::answer(const QStringList &value) const
{
    Answer result;
    // The key is looked up exactly as it was asked, so having asked "ab" does not make "AB" known.
    if (value.isEmpty() || !m_asked.contains(value.first()))
        return result;
    // A value with fewer texts than match fields is compared on those it has.
    const qsizetype matches = std::min(value.size(), m_matchFields.size());
    QStringList looseValue;
    for (qsizetype match = 0; match < matches; ++match)
        looseValue << looseForm(value[match]);
    const auto candidates = m_byKey.constFind(looseValue.first());
    if (candidates == m_byKey.constEnd()) {
        result.outcome = Outcome::None;
        return result;
    }
    const qsizetype looseAt = m_matchFields.size() + m_answerFields.size();
    bool first = true;
    for (int row : *candidates) {
        const QStringList &texts = m_rows[row];
        bool possible = true;
        bool certain = true;
        for (qsizetype match = 0; match < matches; ++match) {
            possible = possible && texts[looseAt + match] == looseValue[match];
            certain = certain && sameText(texts[match], value[match]);
        }
        if (!possible)
            continue;
        // One doubtful row spoils the whole answer: for the value "ab" a row "AB" has the same
        // loose form but not the same text, and whether they are equal is for Kestrix to say.
        if (!certain)
            return {};
        QStringList fields;
        for (qsizetype field = m_matchFields.size(); field < looseAt; ++field)
            fields << texts[field].trimmed();
        if (first) {
            result.fields = fields;
            first = false;
        } else if (fields != result.fields) {
            return {};
        }
    }
    // first is still true when rows shared the key but each differed in a further match field,
    // which is a certain None.
    result.outcome = first ? Outcome::None : Outcome::Found;
    return result;
}
