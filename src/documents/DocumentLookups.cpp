/*
 * Turns the texts of import rows into Kestrix codes: companies, items with their units and payment
 * methods, plus plain checks that a record exists. The prefetch methods ask for many keys in one
 * statement and leave the answers where the single lookups read them, or mark the keys for which
 * only a final text search remains. A single lookup takes such an answer when there is one and
 * otherwise sends its own statements, trying sources in a fixed order. A key that a set cannot
 * settle with certainty is left to its own lookup, so prefetching saves statements without
 * deciding doubtful cases. Prefetching and answers kept for the run depend on remembers(), and
 * startRun has to come before each run to drop the previous one's answers.
 */
#include "DocumentLookups.h"

#include "AppError.h"
#include "CompanyLookup.h"
#include "DocumentKinds.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "MemTable.h"
#include "SqlText.h"

#include <QStringBuilder>

#include <algorithm>

using SqlText::QuotedStr;

namespace {

// Separates a key from its unit in the answers of a run; it cannot stand in a cell.
const QChar kSeparator(0x1f);

// Moves the cursor to the first row. No row and a blank value both give an empty string, so a
// caller that must tell them apart tests answer.isEmpty() itself, as findItem does.
QString firstText(MemTable &answer, const QString &field)
{
    answer.first();
    return answer.eof() ? QString() : answer.asString(field).trimmed();
}

// Only methods whose account is a cash or bank account can take a payment.
const QString kMethodFrom = QStringLiteral(" FROM PMMETHOD A INNER JOIN GL_ACC B ON (A.CODE=B.CODE) "
                                           "WHERE A.JOURNAL IN ('CASH', 'BANK')  AND ");
// The order is the order of precedence: a key that is one item's Code wins over the same text in
// another item's Remark1. Code must stay first, because itemFromSet reads the item code from
// position 0 of each stored row.
const char *const kItemTexts[] = {"Code", "Description2", "Remark1", "Remark2", "Shelf"};

// Keeps the first occurrence of each key in its original order. Keys are compared exactly, so
// "A1", "a1", "A1" gives "A1", "a1".
QStringList distinct(const QStringList &keys)
{
    QStringList list;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (!seen.contains(key)) {
            seen.insert(key);
            list << key;
        }
    }
    return list;
}

// SetLookup takes each value as a list of fields, so "A", "B" becomes {"A"}, {"B"} for sets keyed
// by one column.
QList<QStringList> single(const QStringList &keys)
{
    QList<QStringList> values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values << QStringList {key};
    return values;
}

} // namespace

// Both unit sets search by CODE, but m_unitPairs is keyed by code and unit together, while
// m_baseUnits is keyed by code alone. The order of the answer fields matters: GetItemCode reads
// field 0 of a pair as the code and field 1 as the unit, and fromSet reads field 0 of a base unit.
DocumentLookups::DocumentLookups(ImportServices &services, const QString &bizType, int buildNo)
    : m_services(services)
    , m_bizType(bizType)
    , m_baseKind(baseKindOf(bizType))
    , m_bizMaster(bizMasterOf(bizType))
    , m_buildNo(buildNo)
    , m_unitPairs(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE "), QStringLiteral("CODE"), QString(),
                  {QStringLiteral("Code"), QStringLiteral("UOM")}, {QStringLiteral("Code"), QStringLiteral("UOM")})
    , m_baseUnits(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE RATE=1 AND ISBASE=1 AND "), QStringLiteral("CODE"),
                  QString(), {QStringLiteral("Code")}, {QStringLiteral("UOM")})
{
}

QString DocumentLookups::baseKindOf(const QString &bizType)
{
    // Kinds with and without the mark share one base: "AR_PM_KO" gives "AR_PM", and "AR_PM" stays
    // as it is.
    return QString(bizType).remove(QStringLiteral("_KO"));
}

QString DocumentLookups::bizMasterOf(const QString &bizType)
{
    return DocumentKinds::familyOf(bizType).bizMaster;
}

void DocumentLookups::startRun()
{
    // Confirmed values held by callers carry the number of the run that made them. Raising it
    // together with clearing m_confirmed keeps such a value from standing for an entry that is
    // gone.
    ++m_run;
    m_companies.clear();
    m_lastCompany.reset();
    m_paymentMethods.clear();
    m_unitAnswers.clear();
    // Keys that named no item are forgotten here, so they are looked up again in the next run.
    // Items that were found sit in m_itemCache, which this method leaves alone.
    m_unknownItems.clear();
    m_confirmed.clear();
    m_companiesByNoteOnly.clear();
    m_unitPairs.clear();
    m_baseUnits.clear();
    m_itemKeysAsked.clear();
    m_itemRows.clear();
    m_itemRowsByText.clear();
    m_methodsByTextOnly.clear();
}

// Returns whether the set settles the value, not whether it was found. True with an empty answer
// means the value was asked and does not exist; false means the caller has to ask for itself and
// answer is untouched.
bool DocumentLookups::fromSet(const SetLookup &set, const QStringList &value, QString &answer)
{
    const SetLookup::Answer known = set.answer(value);
    if (known.outcome == SetLookup::Outcome::Unknown)
        return false;
    answer = known.outcome == SetLookup::Outcome::Found ? known.fields.value(0) : QString();
    return true;
}

// Splits the keys three ways: those with a code go into found, those surely absent are returned,
// and those the set cannot decide appear in neither. The caller passes only the returned keys to
// its next source, since an undecided key may still belong to this one and must not be matched
// further down. A found row with a blank code counts as absent.
QStringList DocumentLookups::settle(const SetLookup &set, const QStringList &keys, QHash<QString, QString> &found)
{
    QStringList notFound;
    for (const QString &key : keys) {
        QString code;
        if (!fromSet(set, {key}, code))
            continue;
        if (code.isEmpty())
            notFound << key;
        else
            found.insert(key, code);
    }
    return notFound;
}

void DocumentLookups::prefetchCompanies(const QStringList &keys)
{
    if (!remembers())
        return;
    QStringList remaining;
    for (const QString &key : distinct(keys)) {
        // companyCode answers blank keys without a statement, so they need no place in the sets.
        if (!key.trimmed().isEmpty() && !m_companies.contains(key))
            remaining << key;
    }
    // Each column in turn for the keys no earlier column held, as each key's own lookup tries them.
    for (const QString &field : CompanyLookup::LookupFields(m_buildNo)) {
        if (remaining.isEmpty())
            return;
        // The searched column has to be in the answer so that rows can be matched back to keys,
        // and Code is not named twice: a column X gives "SELECT Code, X FROM", while Code itself
        // gives "SELECT Code FROM".
        const QString head = QStringLiteral("SELECT Code") + (field == QLatin1String("Code") ? QString() : QStringLiteral(", ") + field)
                             + QStringLiteral(" FROM ") + m_bizMaster + QStringLiteral(" WHERE ");
        SetLookup set(head, field, QString(), {field}, {QStringLiteral("Code")});
        set.ask(server(), single(remaining));
        remaining = settle(set, remaining, m_companies);
    }
    // These keys are in none of the lookup columns. They are marked before the notes are asked, so
    // that if that statement fails companyCode still goes straight to the notes;
    // prefetchCompanyNotes takes the mark off each key it settles.
    for (const QString &key : std::as_const(remaining))
        m_companiesByNoteOnly.insert(key);
    prefetchCompanyNotes(remaining);
}

void DocumentLookups::prefetchCompanyNotes(const QStringList &keys)
{
    for (const QStringList &set : SetLookup::chunks(keys)) {
        SetLookup::betweenSets();
        QStringList conditions;
        for (const QString &key : set)
            conditions << QStringLiteral("NOTE CONTAINING ") + QuotedStr(key);
        MemTable notes;
        try {
            open(QStringLiteral("SELECT Code, Note FROM ") + m_bizMaster + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR ")),
                 notes);
        } catch (const AppError &) {
            // The keys of a failed set keep their mark, and companyCode asks for each of them
            // separately. The remaining sets still run.
            continue;
        }
        QList<QPair<QString, QStringList>> rows; // code, note lines
        QStringList texts;
        for (notes.first(); !notes.eof(); notes.next()) {
            const QString note = notes.asString(QStringLiteral("Note"));
            rows << qMakePair(notes.asString(QStringLiteral("Code")).trimmed(), CompanyLookup::NoteToLines(note));
            texts << note;
        }
        // A key's own statement returns the notes containing it, and the first with a line equal to
        // the key names the company: certain when every such note names the same company and one
        // of them holds the key as it is written.
        for (const QString &key : set) {
            QSet<QString> codes;
            bool contained = false;
            for (int row = 0; row < rows.size(); ++row) {
                const QStringList &lines = rows[row].second;
                if (std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.compare(key, Qt::CaseInsensitive) == 0; })) {
                    codes.insert(rows[row].first);
                    contained = contained || texts[row].contains(key);
                }
            }
            // No equal line in any note stores an empty code, meaning no company. For key "K7", a
            // single company with the line "K7" is stored; lines equal to it in the notes of two
            // companies, or only a line "k7", leave the key undecided and still marked.
            if (codes.isEmpty() || (codes.size() == 1 && contained)) {
                m_companies.insert(key, codes.isEmpty() ? QString() : *codes.constBegin());
                m_companiesByNoteOnly.remove(key);
            }
        }
    }
}

// Each entry holds a key and, optionally, its unit, and must have at least the key. Works in the
// order GetItemCode uses: pairs of key and unit first, then the item texts for keys not settled
// that way, then the base units of the items found.
void DocumentLookups::prefetchItems(const QList<QStringList> &keysAndUnits)
{
    if (!remembers())
        return;
    QList<QStringList> pairs;
    for (const QStringList &row : keysAndUnits) {
        if (!row.value(1).isEmpty())
            pairs << row;
    }
    m_unitPairs.ask(server(), pairs);
    // The keys whose unit does not settle them look among the items' code and texts.
    QStringList keys;
    for (const QStringList &row : keysAndUnits) {
        const QString &key = row.first();
        if (m_itemCache.contains(key) || m_itemKeysAsked.contains(key))
            continue;
        if (!row.value(1).isEmpty() && m_unitPairs.answer(row).outcome == SetLookup::Outcome::Found)
            continue;
        // itemFromSet takes this mark as proof that the statement for the key was answered, and so
        // reads a lack of rows as "no such item". That is why the marks of a failed set are
        // removed below.
        m_itemKeysAsked.insert(key);
        keys << key;
    }
    QStringList found;
    // The key list is written five times in the statement, once per searched column, which is the
    // 5 given to chunks.
    for (const QStringList &set : SetLookup::chunks(keys, 5)) {
        SetLookup::betweenSets();
        QStringList literals;
        for (const QString &key : set)
            literals << QuotedStr(key);
        const QString list = QStringLiteral(" IN (") + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
        MemTable answer;
        try {
            open(QStringLiteral("SELECT Code, Description2, Remark1, Remark2, Shelf FROM ST_ITEM  WHERE CODE") + list
                     + QStringLiteral(" OR Description2") + list + QStringLiteral(" OR Remark1") + list
                     + QStringLiteral(" OR Remark2") + list + QStringLiteral(" OR Shelf") + list,
                 answer);
        } catch (const AppError &) {
            for (const QString &key : set)
                m_itemKeysAsked.remove(key);
            continue;
        }
        for (answer.first(); !answer.eof(); answer.next()) {
            QStringList texts;
            for (const char *field : kItemTexts)
                texts << answer.asString(QLatin1String(field));
            // Files the row under each of its texts, using the index it will get when appended two
            // lines further on. A row with the same text in two columns is filed twice under it,
            // which does not matter because itemFromSet collects codes in a set.
            for (const QString &text : std::as_const(texts))
                m_itemRowsByText[text] << int(m_itemRows.size());
            m_itemRows << texts;
        }
        for (const QString &key : set) {
            QString code;
            bool isItem = false;
            if (itemFromSet(key, code, isItem) && isItem)
                found << code;
        }
    }
    // findItem needs the base unit of each item found through its texts, so these are fetched
    // together for baseUnit to read.
    m_baseUnits.ask(server(), single(distinct(found)));
}

// Follows the first two steps of GetPMCode: the method's code, then the account's Description2 for
// keys that are surely no code.
void DocumentLookups::prefetchPaymentMethods(const QStringList &keys)
{
    if (!remembers())
        return;
    QStringList remaining;
    for (const QString &key : distinct(keys)) {
        if (!m_paymentMethods.contains(key))
            remaining << key;
    }
    // The condition needs the alias because PMMETHOD and GL_ACC both have a CODE column; in the
    // answer the field is plain Code.
    SetLookup byCode(QStringLiteral("SELECT A.Code") + kMethodFrom, QStringLiteral("A.Code"), QString(), {QStringLiteral("Code")},
                     {QStringLiteral("Code")});
    byCode.ask(server(), single(remaining));
    const QStringList byName = settle(byCode, remaining, m_paymentMethods);
    SetLookup byDescription(QStringLiteral("SELECT A.Code, B.Description2") + kMethodFrom, QStringLiteral("B.Description2"),
                            QString(), {QStringLiteral("Description2")}, {QStringLiteral("Code")});
    byDescription.ask(server(), single(byName));
    // Absent from both columns, so GetPMCode has only its CONTAINING search left for these keys.
    for (const QString &key : settle(byDescription, byName, m_paymentMethods))
        m_methodsByTextOnly.insert(key);
}


KxServer &DocumentLookups::server()
{
    return m_services.context().bizApp();
}

void DocumentLookups::open(const QString &statement, MemTable &answer)
{
    HostQuery::open(server(), statement, answer);
}

// Asked of the context at every call rather than stored, so each lookup follows the current value
// of IsClrData.
bool DocumentLookups::remembers() const
{
    return m_services.context().isClrData() != 1;
}

// Keeps only positive answers. A missing record is asked for again each time, so one created
// during the run is found. The separators keep the parts apart: "AB" with "C" and "A" with "BC"
// make different entries.
bool DocumentLookups::VerifyRecord(const QString &name, const QString &keyField, const QString &condition, const QString &key)
{
    if (!remembers())
        return m_services.VerifyRecord(name, keyField, condition, key);
    // Built in one piece: the lines of a file ask this for every code they name.
    const QString entry = name % kSeparator % keyField % kSeparator % condition % kSeparator % key;
    if (m_confirmed.contains(entry))
        return true;
    const bool found = m_services.VerifyRecord(name, keyField, condition, key);
    if (found)
        m_confirmed.insert(entry);
    return found;
}

// Puts a one-entry memory held by the caller in front of the shared set, which spares building the
// entry text when consecutive rows repeat a code. It records only the key and the run, not the
// table, so a caller needs a separate one for each combination of name, keyField and condition.
bool DocumentLookups::VerifyRecord(const QString &name, const QString &keyField, const QString &condition, const QString &key,
                                   Confirmed &last)
{
    // A confirmed key stays in m_confirmed until the next startRun, so it is confirmed again.
    if (confirmedAgain(key, last))
        return true;
    const bool found = VerifyRecord(name, keyField, condition, key);
    if (found && remembers())
        last = {key, m_run};
    return found;
}

QString DocumentLookups::GetBizDocNo() const
{
    const QString kind = m_baseKind;
    // Named outright because exchanging the prefix, as done for the kinds below, would leave the
    // ending CS instead of IV.
    if (kind == QLatin1String("SL_CS"))
        return QStringLiteral("AR_IV");
    if (kind == QLatin1String("PH_CP"))
        return QStringLiteral("AP_PI");
    static const QStringList cashBook {QStringLiteral("GL_PV"), QStringLiteral("GL_OR"), QStringLiteral("AR_PM"),
                                       QStringLiteral("AR_CF"), QStringLiteral("AP_SP"), QStringLiteral("AP_SF")};
    if (cashBook.contains(kind))
        return QStringLiteral("GL_CB");
    static const QStringList summarised {QStringLiteral("SL_IV"), QStringLiteral("SL_DN"), QStringLiteral("SL_CN"),
                                         QStringLiteral("PH_PI"), QStringLiteral("PH_SD"), QStringLiteral("PH_SC")};
    // Takes the first two letters of the company table and the kind from its third character on:
    // with a table name starting with AR, SL_IV becomes AR_IV. Kinds in none of these groups are
    // returned unchanged.
    if (summarised.contains(kind))
        return (m_bizMaster.left(2) + kind.mid(2)).trimmed();
    return kind;
}

// Returns an empty string when no company matches. The remembered answer comes first, including
// those stored by prefetchCompanies; otherwise the key is asked for and the result kept for the
// run.
QString DocumentLookups::companyCode(const QString &key)
{
    if (remembers()) {
        const auto known = m_companies.constFind(key);
        if (known != m_companies.constEnd()) {
            m_lastCompany.emplace(key, *known);
            return *known;
        }
    }
    QString code;
    if (remembers() && key.trimmed().isEmpty()) {
        // A blank key names no company, whatever a column holds.
    } else if (remembers() && m_companiesByNoteOnly.contains(key)) {
        // prefetchCompanies has already ruled out the lookup columns for this key, so only the
        // notes are searched.
        MemTable notes;
        open(QStringLiteral("SELECT Code, Note FROM ") + m_bizMaster + QStringLiteral(" WHERE NOTE CONTAINING ") + QuotedStr(key), notes);
        code = CompanyLookup::FindCodeByNote(notes, key).trimmed();
    } else {
        code = CompanyLookup::GetCompanyCode(server(), m_buildNo, m_bizMaster, key).trimmed();
    }
    if (remembers()) {
        // A key without a company is stored too, with an empty code, so repeated rows do not ask
        // again.
        m_companies.insert(key, code);
        m_lastCompany.emplace(key, code);
    }
    return code;
}

// Never sends a statement. True with an empty code means it is known that no company matches;
// false means only companyCode can tell.
bool DocumentLookups::knownCompany(const QString &key, QString &code) const
{
    if (!remembers())
        return false;
    if (key.trimmed().isEmpty()) {
        code.clear();
        return true;
    }
    const auto known = m_companies.constFind(key);
    if (known == m_companies.constEnd())
        return false;
    code = *known;
    return true;
}

// Tries the method's code, then the exact Description2 of its account, then a Description2
// containing the key, each only if the step before returned no row. An empty result means no
// method and is remembered like any other.
QString DocumentLookups::GetPMCode(const QString &key)
{
    if (remembers()) {
        const auto known = m_paymentMethods.constFind(key);
        if (known != m_paymentMethods.constEnd())
            return *known;
    }
    const QString stem = QStringLiteral("SELECT A.Code") + kMethodFrom;
    const QString literal = QuotedStr(key);
    const bool textOnly = remembers() && m_methodsByTextOnly.contains(key);
    MemTable answer;
    if (!textOnly) {
        open(stem + QStringLiteral("A.Code=") + literal, answer);
        if (answer.isEmpty())
            open(stem + QStringLiteral("B.Description2=") + literal, answer);
    }
    // A key marked by prefetchPaymentMethods arrives here with answer still unopened, and
    // therefore empty. If several descriptions contain the key, the first row returned is taken.
    if (answer.isEmpty())
        open(stem + QStringLiteral("DESCRIPTION2 CONTAINING") + literal, answer);
    const QString code = firstText(answer, QStringLiteral("Code"));
    if (remembers())
        m_paymentMethods.insert(key, code);
    return code;
}

// A unit given with the key is honoured only if ST_ITEM_UOM has that pair. Otherwise the key is
// looked up alone and the unit comes from the item: key "X1" with "BOX", where X1 has only the
// base unit "PCS", returns X1 and PCS.
ItemLookup DocumentLookups::GetItemCode(const QString &key, const QString &uom)
{
    // The cache is filled below whatever IsClrData says, so it is emptied here to make each call
    // ask again.
    if (!remembers())
        m_itemCache.clear();
    if (!QStringView(uom).trimmed().isEmpty()) {
        const std::pair<QString, QString> unitKey {key, uom};
        ItemLookup confirmed;
        const auto answered = remembers() ? m_unitAnswers.constFind(unitKey) : m_unitAnswers.constEnd();
        if (answered != m_unitAnswers.constEnd()) {
            confirmed = *answered;
        } else {
            const QString statement = QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = ") + QuotedStr(key)
                                      + QStringLiteral(" AND UOM=") + QuotedStr(uom);
            // Logged even when the set already holds the answer and the statement is not sent.
            m_services.context().log(statement);
            const SetLookup::Answer known = remembers() ? m_unitPairs.answer({key, uom}) : SetLookup::Answer {};
            if (known.outcome == SetLookup::Outcome::Found) {
                confirmed = {known.fields.value(0), known.fields.value(1)};
            } else if (known.outcome == SetLookup::Outcome::Unknown) {
                MemTable answer;
                open(statement, answer);
                if (!answer.isEmpty())
                    confirmed = {firstText(answer, QStringLiteral("Code")), firstText(answer, QStringLiteral("UOM"))};
            }
            // Absent pairs are remembered as well, as an empty lookup, which the test below lets
            // pass on to the item search.
            if (remembers())
                m_unitAnswers.insert(unitKey, confirmed);
        }
        if (!confirmed.itemCode.isEmpty())
            return confirmed;
    }
    // Keyed by the key alone, so rows with different unmatched units share one result.
    const auto cached = m_itemCache.constFind(key);
    if (cached != m_itemCache.constEnd())
        return *cached;
    if (remembers() && m_unknownItems.contains(key))
        return {};
    ItemLookup item = findItem(key);
    if (!item.itemCode.isEmpty())
        m_itemCache.insert(key, item);
    else if (remembers())
        m_unknownItems.insert(key);
    return item;
}

// Returns whether the prefetched rows decide the key; found then tells whether an item was named.
// Columns are tried in the order of kItemTexts and the first with a match ends the search, so a
// key that is one item's Code and another's Shelf gives the first item.
bool DocumentLookups::itemFromSet(const QString &key, QString &code, bool &found) const
{
    if (!m_itemKeysAsked.contains(key))
        return false;
    // The set holds every row the key's own statement returns; of those only rows holding the key
    // exactly count, so the answer is certain unless such rows of one field name different items.
    const QList<int> rows = m_itemRowsByText.value(key);
    for (int field = 0; field < int(std::size(kItemTexts)); ++field) {
        QSet<QString> codes;
        for (int row : rows) {
            if (m_itemRows[row][field] == key)
                codes.insert(m_itemRows[row][0].trimmed());
        }
        // For instance, two items with the same Remark1: the choice then depends on row order, so
        // findItem sends the key's own statement and takes the first match.
        if (codes.size() > 1)
            return false;
        if (codes.size() == 1) {
            code = *codes.constBegin();
            found = true;
            return true;
        }
    }
    found = false;
    return true;
}

QString DocumentLookups::baseUnit(const QString &code)
{
    QString unit;
    // An item known to have no base unit returns an empty unit here without a statement.
    if (remembers() && fromSet(m_baseUnits, {code}, unit))
        return unit;
    MemTable answer;
    open(QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE RATE=1 AND ISBASE=1 AND CODE = ") + QuotedStr(code), answer);
    return firstText(answer, QStringLiteral("UOM"));
}

// Searches the item texts, then barcodes, alternative codes, company item codes and finally notes,
// stopping at the first source that has the key. When prefetched rows prove that no item text
// matches, it goes straight to the barcodes. A key found nowhere returns an empty code and unit.
ItemLookup DocumentLookups::findItem(const QString &key)
{
    const QString literal = QuotedStr(key);
    MemTable answer;
    QString code;
    bool found = false;
    if (!remembers() || !itemFromSet(key, code, found)) {
        open(QStringLiteral("SELECT Code, Description2, Remark1, Remark2, Shelf FROM ST_ITEM  WHERE CODE=") + literal
                 + QStringLiteral(" OR Description2=") + literal + QStringLiteral(" OR Remark1=") + literal
                 + QStringLiteral(" OR Remark2=") + literal + QStringLiteral(" OR Shelf=") + literal,
             answer);
        // Kestrix may match without regard to case or trailing blanks; only the whole value counts.
        for (const char *field : kItemTexts) {
            // Columns form the outer loop and rows the inner one, so precedence of the column
            // beats row order: a match on Code in the last row wins over one on Shelf in the
            // first.
            for (answer.first(); !answer.eof() && !found; answer.next()) {
                if (answer.asString(QLatin1String(field)) == key) {
                    code = answer.asString(QStringLiteral("Code")).trimmed();
                    found = true;
                }
            }
            if (found)
                break;
        }
    }
    QString unit;
    if (!found) {
        open(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_BARCODE  WHERE BarCode=") + literal, answer);
        // A barcode or alternative code may stand for a particular unit of the item, so that unit
        // is kept and not replaced by the base unit at the end.
        unit = firstText(answer, QStringLiteral("UOM"));
        if (answer.isEmpty()) {
            open(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_ALT  WHERE AltCode=") + literal, answer);
            unit = firstText(answer, QStringLiteral("UOM"));
        }
        if (answer.isEmpty()) {
            // Sales documents name customers' own item codes, every other kind suppliers'.
            const KindFamily &family = DocumentKinds::familyOf(m_bizType);
            const QString companyType = family.side == KindFamily::Side::Sales && family.trade ? QStringLiteral(" AND CType='C' ")
                                                                                 : QStringLiteral(" AND CType='S' ");
            open(QStringLiteral("SELECT Code FROM ST_ITEM_COMPANY  WHERE CompanyItemCode=") + literal + companyType, answer);
        }
        // Reads whichever of the three answers was opened last, as each statement runs only when
        // the one before it returned no row.
        code = firstText(answer, QStringLiteral("Code"));
        if (answer.isEmpty()) {
            open(QStringLiteral("SELECT Code, Note FROM ST_ITEM WHERE NOTE CONTAINING ") + literal, answer);
            code = CompanyLookup::FindCodeByNote(answer, key).trimmed();
        }
    }
    // Matches through item texts, company item codes and notes bring no unit of their own, so they
    // get the item's base unit.
    if (unit.isEmpty() && !code.isEmpty())
        unit = baseUnit(code);
    return {code, unit};
}
