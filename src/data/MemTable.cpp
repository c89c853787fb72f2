/*
 * Keeps a table of rows in memory behind a cursor, with one row at a time open for change in a
 * buffer. Moves and edits work on view rows, which are the physical rows themselves while identity
 * holds and otherwise go through a list of physical row numbers. A change goes from the setters
 * into the buffer, and post() checks it, writes it to the row store, puts the view and cursor
 * right and sends the signals. Cursor moves post a pending edit first. Replacing fields or rows
 * wholesale marks the view dirty, drops the buffer and starts the cursor again.
 */
#include "MemTable.h"

#include "CellValue.h"
#include "MemTableImpl.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

AppError noField(const QString &name)
{
    return AppError(QStringLiteral("Field '%1' not found").arg(name));
}

// The name as names compare without regard to case; ASCII names, nearly all, without Unicode's
// folding tables.
QString foldedName(const QString &name)
{
    // The copy is filled while the name is scanned. The first character from 0x80 up abandons it
    // for the full Unicode folding, so a half-filled copy is not returned.
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
    return folded;
}

// The name upper-cased when it is ASCII, as nearly all are; false for any other. A name already
// in upper case (the readers' column names) is shared rather than copied.
bool upperAscii(const QString &name, QString &upper)
{
    bool lower = false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        lower = lower || (u >= u'a' && u <= u'z');
    }
    if (!lower) {
        upper = name;
        return true;
    }
    upper = QString(name.size(), Qt::Uninitialized);
    QChar *p = upper.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        *p++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
    }
    return true;
}

// The key under which byName keeps a field. The ascii flag tells the caller whether the name must
// go into unicodeFolds as well.
QString upperName(const QString &name, bool &ascii)
{
    QString upper;
    ascii = upperAscii(name, upper);
    return ascii ? upper : name.toUpper();
}

bool isAscii(const QString &name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// --- Impl helpers -------------------------------------------------------------------------------

void MemTable::Impl::requireActive() const
{
    if (!active)
        throw AppError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void MemTable::Impl::fieldOutOfRange(int field)
{
    throw AppError(QStringLiteral("Field index %1 out of range").arg(field));
}

void MemTable::Impl::rowOutOfRange(int phys)
{
    throw AppError(QStringLiteral("Row %1 out of range").arg(phys));
}

// Turns a list such as "ID; Name;" into field indexes in the order given. Blanks around a name and
// empty parts are dropped, a name given twice yields its index twice, and an unknown name throws.
std::vector<int> MemTable::Impl::resolveFields(const QString &names) const
{
    std::vector<int> out;
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString n = part.trimmed();
        if (n.isEmpty())
            continue;
        const auto it = byName.constFind(n.toUpper());
        if (it == byName.constEnd())
            throw noField(n);
        out.push_back(it.value());
    }
    return out;
}

// Derives the name tables and both counters from defs alone, so it has to run whenever defs is
// replaced as a whole. addField() keeps them current by itself for one more field.
void MemTable::Impl::rebuildNames()
{
    byName.clear();
    unicodeFolds.clear();
    byName.reserve(qsizetype(defs.size()));
    checkedFields = nonTextFields = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        bool ascii = false;
        // The key keeps blanks around the name, while the callers' spelling is trimmed before a
        // lookup. The call also sets ascii, which the next step reads.
        byName.insert(upperName(defs[i].name, ascii), int(i));
        if (!ascii)
            unicodeFolds.insert(defs[i].name.toCaseFolded());
        countField(defs[i]);
    }
}

// A field that is both required and AutoInc counts once. While checkedFields is 0, post() can skip
// the passes over the fields for automatic numbers and required values.
void MemTable::Impl::countField(const FieldDef &def)
{
    checkedFields += def.required || def.type == FieldType::AutoInc;
    nonTextFields += valueKindOf(def.type) != ValueKind::Text;
}

// Two fields may share neither their upper-cased names (what fieldIndex() finds) nor their
// case-folded ones. An ASCII name folds to the lower case of its upper-cased form, so byName
// answers for it; only the others keep their folded form.
bool MemTable::Impl::takenName(const QString &name, const QString &upper, const QString &lookup, bool ascii) const
{
    if (byName.contains(lookup))
        return true;
    QString folded;
    // Folding is needed for a name outside ASCII, or when there are folded names to compare with.
    // A table with ASCII names alone skips it.
    if (!ascii || !unicodeFolds.isEmpty())
        folded = foldedName(name);
    // An ASCII field whose folded name is this one's.
    QString asciiKey;
    // An ASCII name needs this second look when trimming shortened it, because byName may hold the
    // untrimmed form. Another name needs it when its folded form is ASCII: the Kelvin sign U+212A
    // folds to "k", which gives the key "K" and so meets a field named "k".
    if (ascii ? lookup.size() != upper.size() : upperAscii(folded, asciiKey)) {
        const int i = byName.value(ascii ? upper : asciiKey, -1);
        // An ASCII key may belong to a field whose own name is not ASCII but upper-cases to it.
        // Such a field is compared by its folded name below.
        if (i >= 0 && isAscii(defs[size_t(i)].name))
            return true;
    }
    return !unicodeFolds.isEmpty() && unicodeFolds.contains(folded);
}

// Runs before a move so that the changes belong to the row they were made on. When post() throws
// on a failed check, the move does not happen and the edit stays pending.
void MemTable::Impl::postPending()
{
    if (state == State::Edit || state == State::Insert)
        q->post();
}

// Marks the table as changed for whoever compares generations, and tells the detail tables to read
// again. Entries in details may point to a destroyed table or to one that now has another master;
// both are passed over.
void MemTable::Impl::bump()
{
    ++generation;
    for (const QPointer<MemTable> &detail : details) {
        if (detail && detail->d->master == q && notify() && detail->d->notify())
            Q_EMIT detail->structureChanged();
    }
}

void MemTable::Impl::moved()
{
    bump();
    // A move alone changes no row: enableControls tells where the cursor stands without a reset.
    if (disabled == 0)
        Q_EMIT q->currentChanged(viewCount() ? cur : -1);
}

// Copies the master's current values into the new row, pairing the two field lists by position up
// to the shorter one. The buffer must already have its full size. Values are converted to the kind
// of the detail field, since the two fields may differ in type.
void MemTable::Impl::fillLinkedFields()
{
    if (!master)
        return;
    for (size_t i = 0; i < detailFields.size() && i < masterFields.size(); ++i) {
        const int f = detailFields[i];
        buffer[size_t(f)] = CellValue::normalise(valueKindOf(defs[size_t(f)].type), master->value(masterFields[i]),
                                                 defs[size_t(f)].name);
    }
}

// One counter serves every AutoInc field of the table. With autoInc at 5, a Null becomes 5 and the
// counter 6; a given 9 is kept and moves the counter to 10; a given 3 changes nothing. The number
// stays in the buffer if a later check throws, so posting again does not draw another.
void MemTable::Impl::assignAutoInc()
{
    for (size_t f = 0; f < defs.size(); ++f) {
        if (defs[f].type != FieldType::AutoInc)
            continue;
        QVariant &v = buffer[f];
        if (!v.isValid())
            v = qlonglong(autoInc++);
        else if (v.toLongLong() >= autoInc)
            autoInc = v.toLongLong() + 1;
    }
}

// Nested data sets are exempt because their rows live in a table of their own and not in the
// buffer. For a new row this must follow assignAutoInc(), or a required AutoInc field left Null
// would be refused.
void MemTable::Impl::checkRequired() const
{
    for (size_t f = 0; f < defs.size(); ++f) {
        if (defs[f].required && defs[f].type != FieldType::DataSet && !buffer[f].isValid())
            throw AppError(QStringLiteral("Field '%1' must have a value").arg(defs[f].name));
    }
}

// Compares the buffer with the physical rows one by one for each unique index, so rows hidden by
// the filter or the link count too. exceptPhys is the row being replaced, which would otherwise
// clash with itself; a new row passes -1. The cost grows with the number of rows.
void MemTable::Impl::checkUnique(int exceptPhys) const
{
    for (const Index &index : indexes) {
        if (!(index.options & Unique))
            continue;
        const bool ci = index.options & IndexCaseInsensitive;
        for (int r = 0; r < rows.count(); ++r) {
            if (r == exceptPhys)
                continue;
            bool same = true;
            for (int f : index.fields) {
                // One differing field is enough to tell the rows apart; a violation needs all
                // fields of the index to be equal.
                if (rows.compareTo(r, f, buffer[size_t(f)], ci) != 0) {
                    same = false;
                    break;
                }
            }
            if (same)
                throw AppError(QStringLiteral("Key violation: index '%1' already holds this value").arg(index.name));
        }
    }
}

// While a row is edited or inserted its values come from the buffer, so callers see what they have
// set before it is posted. A closed or empty table gives an invalid QVariant, but a wrong field
// index throws even then.
QVariant MemTable::Impl::currentValue(int field)
{
    requireField(field);
    if (state == State::Edit || state == State::Insert)
        return buffer[size_t(field)];
    if (!active || viewCount() == 0)
        return {};
    return rows.value(physOf(cur), field);
}

void MemTable::Impl::setCurrentValue(int field, const QVariant &value)
{
    requireField(field);
    requireActive();
    const FieldDef &def = defs[size_t(field)];
    // A text for a text field is kept as given (a Null one aside): normalising it would only copy it.
    const bool asGiven = value.typeId() == QMetaType::QString && rows.kind(field) == ValueKind::Text && !value.isNull();
    // Converting comes before edit(), so a value that cannot be converted leaves a browsing table
    // in Browse with no buffer opened.
    QVariant v = asGiven ? value : CellValue::normalise(valueKindOf(def.type), value, def.name);
    // On an empty table edit() goes over to insert(). Either way it fills the whole buffer, so the
    // new value must be stored after it.
    if (state == State::Browse)
        q->edit();
    buffer[size_t(field)] = std::move(v);
    // A row being inserted has no place in the view yet, and cur still names the old row, so
    // nothing is announced for it.
    if (state == State::Edit && notify())
        Q_EMIT q->rowChanged(cur);
}

// --- MemTable -----------------------------------------------------------------------------------

MemTable::MemTable(const QString &name, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this))
{
    d->name = name;
}

// Unlinks in both directions: this table leaves its master, and the details still linked to it
// drop their link, so that no master pointer outlives the table.
MemTable::~MemTable()
{
    d->detachFromMaster();
    for (const QPointer<MemTable> &detail : d->details) {
        if (detail && detail->d->master == this)
            detail->clearMasterLink();
    }
}

QString MemTable::name() const
{
    return d->name;
}

void MemTable::setName(const QString &name)
{
    d->name = name;
}

void MemTable::addField(const QString &name, FieldType type, int size, bool required)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    addField(def);
}

void MemTable::addField(const FieldDef &def)
{
    addField(FieldDef(def));
}

// The name is checked before anything changes, so a refused field leaves the table as it was.
// Afterwards names, store, counters and defs each take the field, and fieldsChanged() starts the
// view again.
void MemTable::addField(FieldDef &&def)
{
    bool ascii = false;
    QString upper = upperName(def.name, ascii);
    const QString lookup = upper.trimmed(); // what fieldIndex() looks for
    if (lookup.isEmpty())
        throw AppError(QStringLiteral("A field needs a name"));
    if (d->takenName(def.name, upper, lookup, ascii))
        throw AppError(QStringLiteral("Duplicate field name '%1'").arg(def.name));
    // One field more, without copying or comparing the others: a sheet of thousands of columns
    // is defined field by field.
    if (!ascii)
        d->unicodeFolds.insert(def.name.toCaseFolded());
    // The size of defs before push_back is the index of the new field. def itself is moved last
    // because the store and the counters still read it.
    d->byName.insert(std::move(upper), int(d->defs.size()));
    d->rows.appendField(def);
    d->countField(def);
    d->defs.push_back(std::move(def));
    fieldsChanged();
}

void MemTable::reserveFields(int count)
{
    if (count <= fieldCount())
        return;
    d->defs.reserve(size_t(count));
    d->byName.reserve(count);
    d->rows.reserveFields(count);
}

// Replaces the whole field list. Names that are equal without regard to case are refused before
// defs is touched, so a throw leaves the old fields and rows in place.
void MemTable::setFieldDefs(const std::vector<FieldDef> &defs)
{
    // A few ASCII names (the usual list) are compared pairwise: ignoring case they are equal
    // exactly when their folded names are, and this costs less than hashing each folded name.
    constexpr size_t kPairwise = 16;
    if (defs.size() <= kPairwise && std::all_of(defs.begin(), defs.end(), [](const FieldDef &def) { return isAscii(def.name); })) {
        // Each pair is compared once, which for 16 names is at most 120 comparisons.
        for (size_t j = 1; j < defs.size(); ++j) {
            for (size_t i = 0; i < j; ++i) {
                if (defs[i].name.compare(defs[j].name, Qt::CaseInsensitive) == 0)
                    throw AppError(QStringLiteral("Duplicate field name '%1'").arg(defs[j].name));
            }
        }
    } else {
        QSet<QString> folded;
        folded.reserve(qsizetype(defs.size()));
        for (const FieldDef &def : defs) {
            const QString key = foldedName(def.name);
            if (folded.contains(key))
                throw AppError(QStringLiteral("Duplicate field name '%1'").arg(def.name));
            folded.insert(key);
        }
    }
    d->defs = defs;
    // Reads the new defs, so it follows the assignment.
    d->rebuildNames();
    d->rows.setFields(defs);
    fieldsChanged();
}

// After the fields changed: the rows are gone and a pending edit with them.
void MemTable::fieldsChanged()
{
    // An open table stays open and goes back to Browse; a closed one stays closed. Numbering
    // starts at 1 again because no row is left to continue from.
    d->state = d->active ? State::Browse : State::Inactive;
    d->buffer.clear();
    d->pendingNested.clear();
    d->autoInc = 1;
    d->reresolve();
    restartView();
}

const std::vector<FieldDef> &MemTable::fieldDefs() const
{
    return d->defs;
}

int MemTable::fieldCount() const
{
    return int(d->defs.size());
}

const FieldDef &MemTable::fieldDef(int index) const
{
    d->requireField(index);
    return d->defs[size_t(index)];
}

// Returns -1 for an unknown name. Names are looked up trimmed and without regard to case, so " id
// " finds the field kept under "ID".
int MemTable::fieldIndex(const QString &name) const
{
    // A name given just as it is kept (upper-case ASCII without blanks around it, as most callers
    // spell it) is found without making its upper-cased copy.
    const auto kept = d->byName.constFind(name);
    // A key kept with blanks around it could match directly, but the rule is to look up the
    // trimmed name. Such names therefore go the slow way.
    if (kept != d->byName.constEnd() && isAscii(name) && !name.front().isSpace() && !name.back().isSpace())
        return *kept;
    return d->byName.value(name.trimmed().toUpper(), -1);
}

QStringList MemTable::fieldNames() const
{
    QStringList out;
    for (const FieldDef &def : d->defs)
        out << def.name;
    return out;
}

// After the rows or the fields changed wholesale: the view is made anew and the cursor stands
// before the first row; views of the table start again.
void MemTable::restartView()
{
    d->viewDirty = true;
    d->cur = 0;
    d->eof = d->bof = true;
    d->bump();
    if (d->notify())
        Q_EMIT structureChanged();
}

// Opens the table with no rows. Called on an open table it drops the rows and any pending edit and
// restarts the numbering, while the fields, indexes and filter stay.
void MemTable::createDataSet()
{
    if (d->defs.empty())
        throw AppError(QStringLiteral("Cannot create a dataset without fields"));
    d->rows.clear();
    d->buffer.clear();
    d->pendingNested.clear();
    d->active = true;
    d->state = State::Browse;
    d->autoInc = 1;
    restartView();
}

// A pending edit is dropped, not posted. The fields, indexes and filter stay, so createDataSet()
// can open the table again.
void MemTable::close()
{
    d->rows.clear();
    d->buffer.clear();
    d->pendingNested.clear();
    d->active = false;
    d->state = State::Inactive;
    restartView();
}

// Indexes and filter go before the fields because setFieldDefs() resolves again what is left of
// them. active is cleared first as well, so that the state ends as Inactive rather than Browse.
void MemTable::clear()
{
    clearMasterLink();
    d->indexes.clear();
    d->fieldNamesIndex = {};
    d->useFieldNames = false;
    d->activeNamed = -1;
    d->filterText.clear();
    d->filterExpr.reset();
    d->filterFn = nullptr;
    d->filtered = false;
    d->active = false;
    setFieldDefs({});
}

bool MemTable::active() const
{
    return d->active;
}

Field MemTable::fieldByName(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw noField(name);
    return Field(this, i);
}

// Unlike fieldByName(), an unknown name gives a default Field instead of an exception.
Field MemTable::findField(const QString &name)
{
    const int i = fieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

Field MemTable::field(int index)
{
    d->requireField(index);
    return Field(this, index);
}

// --- Cursor -------------------------------------------------------------------------------------

int MemTable::recordCount() const
{
    return d->active ? d->viewCount() : 0;
}

// A row being inserted counts as content although it is not in the view yet.
bool MemTable::isEmpty() const
{
    return recordCount() == 0 && d->state != State::Insert;
}

// bof is set even though the cursor stands on a row; eof is set as well when there is none. The
// count is taken after the pending row was posted, since posting may add a row to the view or take
// one out.
void MemTable::first()
{
    d->requireActive();
    d->postPending();
    d->cur = 0;
    d->bof = true;
    d->eof = d->viewCount() == 0;
    d->moved();
}

void MemTable::last()
{
    d->requireActive();
    d->postPending();
    const int n = d->viewCount();
    d->cur = n ? n - 1 : 0;
    d->eof = true;
    d->bof = n == 0;
    d->moved();
}

// On the last row the cursor stays where it is, only eof is raised and no signal is sent. With 3
// rows, cur goes 0, 1, 2 and the third call sets eof, so a loop from first() until eof() visits
// each row once.
void MemTable::next()
{
    d->requireActive();
    d->postPending();
    const int n = d->viewCount();
    if (d->cur + 1 < n) {
        ++d->cur;
        d->bof = d->eof = false;
        d->moved();
    } else {
        d->eof = true;
        d->bof = n == 0;
    }
}

// The mirror of next(): on the first row the cursor stays and bof is raised.
void MemTable::prior()
{
    d->requireActive();
    d->postPending();
    const int n = d->viewCount();
    if (d->cur > 0 && n > 0) {
        --d->cur;
        d->bof = d->eof = false;
        d->moved();
    } else {
        d->bof = true;
        d->eof = n == 0;
    }
}

// A closed or empty table reports both eof and bof, so a loop that tests eof() first does not run
// on it.
bool MemTable::eof() const
{
    d->ensureView();
    return !d->active || d->eof || d->viewCount() == 0;
}

bool MemTable::bof() const
{
    d->ensureView();
    return !d->active || d->bof || d->viewCount() == 0;
}

// Counts from 1. The value 0 means that the cursor is on no stored row: the table is closed or
// empty, or a new row is being inserted.
int MemTable::recNo() const
{
    if (!d->active)
        return 0;
    if (d->state == State::Insert)
        return 0;
    return d->viewCount() ? d->cur + 1 : 0;
}

// A number out of range is brought to the nearest row: with 5 rows, 0 goes to the first and 99 to
// the fifth, cur 4. On an empty table nothing moves.
void MemTable::setRecNo(int recNo)
{
    d->requireActive();
    d->postPending();
    const int n = d->viewCount();
    if (n == 0)
        return;
    d->cur = std::clamp(recNo, 1, n) - 1;
    d->bof = d->eof = false;
    d->moved();
}

// --- Editing ------------------------------------------------------------------------------------

MemTable::State MemTable::state() const
{
    return d->state;
}

// Prepares a new row in the buffer; the store and the view do not change until post(). savedCur
// lets cancel() go back, and insertPhys puts the row behind the physical rows.
void MemTable::append()
{
    d->requireActive();
    d->postPending();
    d->savedCur = d->cur;
    d->buffer.assign(d->defs.size(), QVariant());
    d->pendingNested.clear();
    d->pendingNested.resize(d->defs.size());
    d->insertPhys = d->rows.count();
    d->state = State::Insert;
    // Needs the buffer sized above, and comes before bump() so that detail tables told to read
    // again find the linked values.
    d->fillLinkedFields();
    d->bump();
}

void MemTable::insert()
{
    d->requireActive();
    d->postPending();
    const int n = d->viewCount();
    d->savedCur = d->cur;
    d->buffer.assign(d->defs.size(), QVariant());
    d->pendingNested.clear();
    d->pendingNested.resize(d->defs.size());
    // The new row takes the physical place of the current one, which moves back by one. Where it
    // shows in an ordered view is decided by post().
    d->insertPhys = n ? d->physOf(d->cur) : d->rows.count();
    d->state = State::Insert;
    d->fillLinkedFields();
    d->bump();
}

// Copies the whole current row into the buffer. Calling it while already editing does nothing, so
// values set so far are kept; an empty table gets a new row instead.
void MemTable::edit()
{
    d->requireActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (d->viewCount() == 0) {
        insert();
        return;
    }
    d->buffer = d->rows.values(d->physOf(d->cur));
    d->state = State::Edit;
}

// Writes the buffer to the store; without a pending edit it does nothing. The checks run before
// the store is touched, so when one throws, the state and buffer remain and the caller can correct
// the values or cancel.
void MemTable::post()
{
    if (d->state == State::Insert) {
        if (d->checkedFields > 0) {
            d->assignAutoInc();
            d->checkRequired();
        }
        d->checkUnique(-1);
        const int phys = d->insertPhys;
        int pos = -1;
        // Here view rows and physical rows are the same, so the position is known at once and
        // there is no list to maintain.
        if (d->identity && !d->needsView()) {
            pos = phys;
            if (d->notify())
                Q_EMIT rowsAboutToBeInserted(pos, 1);
            d->rows.insert(phys, d->buffer);
        } else {
            // The view must be settled while the old row numbers still hold. It stores physical
            // numbers, and those from phys on go up by one when the row is inserted.
            d->ensureView();
            d->rows.insert(phys, d->buffer);
            d->shiftView(phys, 1);
            // A row that fails the filter or the link is stored but not shown, and pos stays -1.
            if (d->passes(phys)) {
                pos = d->viewPositionFor(phys);
                if (d->notify())
                    Q_EMIT rowsAboutToBeInserted(pos, 1);
                d->view.insert(d->view.begin() + pos, phys);
            }
        }
        // The nested tables filled during the insert can be attached now that their row exists.
        // release() hands them over to the store.
        for (size_t f = 0; f < d->pendingNested.size(); ++f) {
            if (d->pendingNested[f])
                d->rows.attach(phys, int(f), d->pendingNested[f].release());
        }
        d->pendingNested.clear();
        d->buffer.clear();
        // Set before rowsInserted is sent, so that listeners read the row from the store and not
        // from the emptied buffer.
        d->state = State::Browse;
        if (pos >= 0) {
            d->cur = pos;
            d->bof = d->eof = false;
            if (d->notify())
                Q_EMIT rowsInserted(pos, 1);
        } else {
            // The new row is not in view, so the cursor goes back to where it was, held within the
            // rows there are: a savedCur of 4 with 3 rows gives 2, and with none gives 0.
            d->cur = std::clamp(d->savedCur, 0, std::max(0, d->viewCount() - 1));
        }
        d->moved();
        return;
    }
    if (d->state != State::Edit)
        return;
    if (d->checkedFields > 0)
        d->checkRequired();
    // Taken before the write, because written() may move the row or remove it from the view.
    const int phys = d->physOf(d->cur);
    d->checkUnique(phys);
    d->rows.replace(phys, d->buffer);
    d->buffer.clear();
    d->state = State::Browse;
    d->written(phys);
}

// The current row's values changed in the store: it leaves the view when it no longer passes the
// filter or the link, moves when the order puts it elsewhere, and is announced.
void MemTable::Impl::written(int phys)
{
    // Expects cur to stand on the row just written. Without an order, filter or link to obey, the
    // row keeps its place.
    if (identity) {
        if (notify())
            Q_EMIT q->rowChanged(cur);
        bump();
        return;
    }
    const int row = cur;
    if (!passes(phys)) {
        if (notify())
            Q_EMIT q->rowsAboutToBeRemoved(row, 1);
        // cur keeps its position, so the row that followed becomes current. If the last of 5 rows
        // leaves, cur goes from 4 to 3.
        view.erase(view.begin() + row);
        cur = std::clamp(row, 0, std::max(0, int(view.size()) - 1));
        if (notify())
            Q_EMIT q->rowsRemoved(row, 1);
        moved();
        return;
    }
    if (activeIndex()) {
        // The row is taken out first so that its new place is sought among the other rows. If it
        // comes back to the same position, the change is announced below as an ordinary
        // rowChanged.
        view.erase(view.begin() + row);
        const int pos = viewPositionFor(phys);
        view.insert(view.begin() + pos, phys);
        if (pos != row) {
            cur = pos;
            if (notify())
                Q_EMIT q->structureChanged();
            moved();
            return;
        }
    }
    if (notify())
        Q_EMIT q->rowChanged(row);
    bump();
}

// Tells whether writing the field can produce a duplicate key. checkUnique() reads the edit
// buffer, so a write that goes round the buffer is not covered by it.
bool MemTable::Impl::inUniqueIndex(int field) const
{
    for (const Index &index : indexes) {
        if ((index.options & Unique) && std::find(index.fields.begin(), index.fields.end(), field) != index.fields.end())
            return true;
    }
    return false;
}

// Drops the buffer without touching the stored values. It does nothing while browsing or closed,
// so error paths can call it whether or not an edit was begun.
void MemTable::cancel()
{
    if (d->state == State::Insert) {
        d->buffer.clear();
        d->pendingNested.clear();
        d->state = State::Browse;
        d->cur = std::clamp(d->savedCur, 0, std::max(0, d->viewCount() - 1));
        d->moved();
    } else if (d->state == State::Edit) {
        d->buffer.clear();
        d->state = State::Browse;
        // Listeners were told of the buffered values as they were set and must read the stored
        // ones again.
        if (d->notify())
            Q_EMIT rowChanged(d->cur);
        d->bump();
    }
}

// Removing during an insert just gives up the new row. During an edit the changes are dropped
// first and then the stored row is removed.
void MemTable::remove()
{
    d->requireActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    const int n = d->viewCount();
    if (n == 0)
        throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const int row = d->cur;
    const int phys = d->physOf(row);
    if (d->notify())
        Q_EMIT rowsAboutToBeRemoved(row, 1);
    d->rows.remove(phys);
    if (!d->identity) {
        // The entry goes first, then the physical numbers behind the removed row drop by one: from
        // the view {3, 1, 2}, removing view row 1 leaves {3, 2}, which becomes {2, 1}.
        d->view.erase(d->view.begin() + row);
        d->shiftView(phys + 1, -1);
    }
    // The count from before the removal less one. Both end flags stay clear while rows are left,
    // and cur steps back when the last row went: of 3 rows, removing row 2 leaves cur at 1.
    const int left = n - 1;
    d->cur = std::clamp(row, 0, std::max(0, left - 1));
    d->eof = left == 0;
    d->bof = left == 0;
    if (d->notify())
        Q_EMIT rowsRemoved(row, 1);
    d->moved();
}

// Unlike createDataSet(), this keeps the automatic numbering going, so numbers of removed rows are
// not handed out again.
void MemTable::emptyDataSet()
{
    d->requireActive();
    d->buffer.clear();
    d->pendingNested.clear();
    d->state = State::Browse;
    d->rows.clear();
    d->view.clear();
    restartView();
}

void MemTable::appendRecord(const QVariantList &values)
{
    // Stands outside the try block: if posting an earlier pending row throws here, that edit stays
    // pending and is not cancelled.
    append();
    try {
        // Values go by field position. Surplus ones are ignored, and fields without one keep Null
        // or the value from the master. A nested data set uses up its position, but the value
        // there is passed over.
        for (int f = 0; f < fieldCount() && f < values.size(); ++f) {
            const FieldDef &def = d->defs[size_t(f)];
            if (def.type != FieldType::DataSet)
                d->buffer[size_t(f)] = CellValue::normalise(valueKindOf(def.type), values[f], def.name);
        }
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// --- Values -------------------------------------------------------------------------------------

QVariant MemTable::value(int field) const
{
    return d->currentValue(field);
}

QVariant MemTable::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw noField(field);
    return d->currentValue(i);
}

void MemTable::setValue(int field, const QVariant &value)
{
    d->setCurrentValue(field, value);
}

void MemTable::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw noField(field);
    d->setCurrentValue(i, value);
}

QString MemTable::asString(int field) const
{
    return CellValue::toText(valueKindOf(fieldDef(field).type), d->currentValue(field));
}

QString MemTable::asString(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw noField(field);
    return asString(i);
}

void MemTable::setAsString(int field, const QString &text)
{
    const FieldDef &def = fieldDef(field);
    d->setCurrentValue(field, CellValue::fromText(valueKindOf(def.type), text, def.name));
}

void MemTable::setAsString(const QString &field, const QString &text)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw noField(field);
    setAsString(i, text);
}

// A nested data set is not Null even before it has a table, because detail() makes one when asked.
bool MemTable::isNull(int field) const
{
    const FieldDef &def = fieldDef(field);
    if (def.type == FieldType::DataSet)
        return false;
    return !d->currentValue(field).isValid();
}

// Gives the nested table of the current row and makes it on first use. For a row being inserted it
// waits in pendingNested, where cancel() destroys it; otherwise it belongs to the stored row.
// Changes made in it during an edit are therefore not undone by cancel().
MemTable &MemTable::detail(int nestedField)
{
    const FieldDef &def = fieldDef(nestedField);
    if (def.type != FieldType::DataSet)
        throw AppError(QStringLiteral("Field '%1' is not a nested data set").arg(def.name));
    d->requireActive();
    auto make = [&def]() {
        auto *t = new MemTable(def.name);
        // Without nested field definitions the table is left closed and without fields, for the
        // caller to define.
        if (!def.nested.empty()) {
            t->setFieldDefs(def.nested);
            t->createDataSet();
        }
        return t;
    };
    if (d->state == State::Insert) {
        auto &slot = d->pendingNested[size_t(nestedField)];
        if (!slot)
            slot.reset(make());
        return *slot;
    }
    if (d->viewCount() == 0)
        throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const int phys = d->physOf(d->cur);
    MemTable *t = d->rows.nested(phys, nestedField);
    if (!t) {
        t = make();
        d->rows.attach(phys, nestedField, t);
    }
    return *t;
}

MemTable &MemTable::detail(const QString &nestedField)
{
    const int i = fieldIndex(nestedField);
    if (i < 0)
        throw noField(nestedField);
    return detail(i);
}

// --- Random access ------------------------------------------------------------------------------

QVariant MemTable::cell(int row, int field) const
{
    d->requireField(field);
    if (d->state == State::Edit && row == d->cur)
        return d->buffer[size_t(field)];
    if (!d->active)
        return {};
    // The view is settled once here: loops read many cells of a row.
    d->ensureView();
    if (row < 0 || row >= (d->identity ? d->rows.count() : int(d->view.size())))
        return {};
    return d->rows.value(d->identity ? row : d->view[size_t(row)], field);
}

QString MemTable::cellText(int row, int field) const
{
    d->requireField(field);
    if (d->state == State::Edit && row == d->cur)
        return CellValue::toText(valueKindOf(d->defs[size_t(field)].type), d->buffer[size_t(field)]);
    if (row < 0 || row >= recordCount())
        return {};
    return d->rows.text(d->physOf(row), field);
}

// Moves the cursor to the row, which also posts an edit pending elsewhere. The value then goes
// straight into the store where the field allows it, or through setValue() and post() otherwise.
void MemTable::setCell(int row, int field, const QVariant &value)
{
    d->requireField(field);
    if (row < 0 || row >= recordCount())
        throw AppError(QStringLiteral("Row %1 out of range").arg(row));
    setRecNo(row + 1);
    if (d->writesInPlace(field)) {
        // Only this field of the row is written: the others are neither decoded nor packed again.
        const FieldDef &def = d->defs[size_t(field)];
        // A text for a text field is kept as given: normalising it would only copy it.
        const bool asGiven = value.typeId() == QMetaType::QString && d->rows.kind(field) == ValueKind::Text;
        // Has its own variable so that the reference v has something to refer to until the write
        // is done.
        const QVariant normalised = asGiven ? QVariant() : CellValue::normalise(valueKindOf(def.type), value, def.name);
        const QVariant &v = asGiven ? value : normalised;
        // post() is not involved on this path, so the required check is made here.
        if (def.required && !v.isValid())
            throw AppError(QStringLiteral("Field '%1' must have a value").arg(def.name));
        const int phys = d->physOf(d->cur);
        d->rows.setValue(phys, field, v);
        d->written(phys);
        return;
    }
    try {
        setValue(field, value);
        post();
    } catch (...) {
        // Puts the row back into Browse with its stored values; otherwise the refused value would
        // stay pending and block the next move.
        cancel();
        throw;
    }
}

void MemTable::setCells(int row, std::initializer_list<std::pair<int, QVariant>> values)
{
    d->writeCells(row, values);
}

void MemTable::setTexts(int row, std::initializer_list<std::pair<int, QStringView>> texts)
{
    d->writeCells(row, texts);
}

namespace {

// What writeCells needs of a cell's value, a QVariant or a text.
const QVariant *variantOf(const QVariant &value)
{
    return &value;
}

// A null pointer marks a write whose content is the text and not a QVariant.
const QVariant *variantOf(QStringView)
{
    return nullptr;
}

QStringView textOf(const QVariant &)
{
    return {};
}

QStringView textOf(QStringView text)
{
    return text;
}

const QVariant &asVariant(const QVariant &value)
{
    return value;
}

QVariant asVariant(QStringView text)
{
    return text.toString();
}

} // namespace

// A text goes as a QVariant of it would.
template<typename Value>
void MemTable::Impl::writeCells(int row, std::initializer_list<std::pair<int, Value>> values)
{
    // Field indexes are checked before the cursor moves, so a wrong one changes nothing.
    for (const auto &[field, value] : values)
        requireField(field);
    if (row < 0 || row >= q->recordCount())
        throw AppError(QStringLiteral("Row %1 out of range").arg(row));
    q->setRecNo(row + 1);
    // Written together only where no write can move the row (no filter, order or link) and each
    // field could be written alone; otherwise each goes as setCell would take it.
    bool together = identity;
    for (auto it = values.begin(); together && it != values.end(); ++it) {
        together = writesInPlace(it->first);
        // The same field twice rules out the joint write. Taken one after another, the later value
        // replaces the earlier.
        for (auto other = values.begin(); together && other != it; ++other)
            together = other->first != it->first;
    }
    if (!together) {
        for (const auto &[field, value] : values)
            q->setCell(row, field, asVariant(value));
        return;
    }
    // Every value is checked before any is written. A text for a text field is taken as given;
    // the others are normalised into room reserved up front, so that the pointers stay valid.
    QVarLengthArray<QVariant, 8> normalised;
    normalised.reserve(qsizetype(values.size()));
    QVarLengthArray<RowStore::Write, 8> writes(qsizetype(values.size()));
    RowStore::Write *write = writes.data();
    for (const auto &[field, value] : values) {
        const FieldDef &def = defs[size_t(field)];
        *write = {field, variantOf(value), textOf(value)};
        // No QVariant means the value came as a text view, which a text field can take without a
        // copy.
        const bool asGiven = rows.kind(field) == ValueKind::Text && (!write->value || write->value->typeId() == QMetaType::QString);
        if (!asGiven) {
            normalised.push_back(CellValue::normalise(valueKindOf(def.type), asVariant(value), def.name));
            write->value = &normalised.back();
        }
        if (def.required && write->value && !write->value->isValid())
            throw AppError(QStringLiteral("Field '%1' must have a value").arg(def.name));
        ++write;
    }
    const int phys = physOf(cur);
    rows.setValues(phys, writes);
    written(phys);
}

int MemTable::physicalRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= recordCount())
        return -1;
    return d->physOf(viewRow);
}

// --- Display ------------------------------------------------------------------------------------

void MemTable::disableControls()
{
    // Calls nest: signals resume when enableControls() has been called as often as this.
    ++d->disabled;
}

// A call without a matching disableControls() is ignored. The call that ends the last block also
// reports the cursor, since moves were silent meanwhile.
void MemTable::enableControls()
{
    if (d->disabled == 0)
        return;
    if (--d->disabled == 0) {
        // Views start again only when something changed while they were not told.
        if (std::exchange(d->withheld, false))
            Q_EMIT structureChanged();
        d->bump();
        Q_EMIT currentChanged(recordCount() ? d->cur : -1);
    }
}

bool MemTable::controlsDisabled() const
{
    return d->disabled > 0;
}

// --- Copies -------------------------------------------------------------------------------------

void MemTable::copyStructureFrom(const MemTable &other)
{
    setFieldDefs(other.d->defs);
}

// Makes a deep copy, nested tables included, in a separate table and swaps it in at the end, so a
// failure on the way leaves this table unchanged. The name, indexes, filter and links of this
// table stay its own.
void MemTable::copyFrom(const MemTable &other)
{
    if (&other == this)
        return;
    // The names of the fresh table are left unbuilt: swapContents() builds them for both tables.
    MemTable fresh(d->name);
    fresh.d->defs = other.d->defs;
    fresh.d->rows.setFields(other.d->defs);
    RowStore::Builder b(fresh.d->rows);
    const RowStore &src = other.d->rows;
    for (int r = 0; r < src.count(); ++r) {
        // The builder is used again for each row; without the reset a Null field would keep the
        // value of the row before.
        b.reset(); // every field Null
        for (int f = 0; f < src.fieldCount(); ++f) {
            switch (src.kind(f)) {
            case ValueKind::Nested:
                if (const MemTable *n = src.nested(r, f)) {
                    auto *copy = new MemTable(n->name());
                    copy->copyFrom(*n);
                    b.setNested(f, copy);
                }
                break;
            case ValueKind::Text:
                // Copied as it is kept, without decoding it to a QString and back.
                if (!src.isNull(r, f))
                    b.setUtf8(f, src.utf8(r, f));
                break;
            default:
                b.setVariant(f, src.value(r, f));
                break;
            }
        }
        fresh.d->rows.append(b);
    }
    fresh.d->active = other.d->active;
    fresh.finishLoad(other.d->autoInc);
    // finishLoad() leaves the table open, so a copy of a closed one has to be closed again.
    if (!other.d->active)
        fresh.close();
    swapContents(fresh);
}

// --- All rows -----------------------------------------------------------------------------------

int MemTable::physicalCount() const
{
    return d->rows.count();
}

// The physical calls address the store directly: filter, order and link do not apply, and values
// pending in the edit buffer are not seen.
bool MemTable::physicalIsNull(int physicalRow, int field) const
{
    d->requireCell(physicalRow, field);
    return d->rows.isNull(physicalRow, field);
}

QVariant MemTable::physicalValue(int physicalRow, int field) const
{
    d->requireCell(physicalRow, field);
    return d->rows.value(physicalRow, field);
}

QString MemTable::physicalText(int physicalRow, int field) const
{
    d->requireCell(physicalRow, field);
    return d->rows.text(physicalRow, field);
}

// The result owns no bytes, so it should be used before the table changes. A field of another kind
// throws.
QByteArrayView MemTable::physicalUtf8(int physicalRow, int field) const
{
    d->requireCell(physicalRow, field);
    if (d->rows.kind(field) != ValueKind::Text)
        throw AppError(QStringLiteral("Field '%1' is not a text field").arg(d->defs[size_t(field)].name));
    return d->rows.utf8(physicalRow, field);
}

// Does not create a missing table, as detail() would: null means that the row has none or that the
// field is not a nested data set.
MemTable *MemTable::nestedAt(int physicalRow, int field) const
{
    d->requireCell(physicalRow, field);
    return d->rows.kind(field) == ValueKind::Nested ? d->rows.nested(physicalRow, field) : nullptr;
}

qint64 MemTable::nextAutoIncValue() const
{
    return d->autoInc;
}

// Rows written through this leave the view, the automatic number and the listeners as they were;
// finishLoad() brings them into line afterwards.
RowStore &MemTable::rowStore()
{
    return d->rows;
}

const RowStore &MemTable::rowStore() const
{
    return d->rows;
}

// Opens the table on rows put straight into the store. The next automatic number is at least 1, at
// least the one given and above those present: given 0 and a highest value of 7, it becomes 8.
void MemTable::finishLoad(qint64 nextAutoInc)
{
    qint64 next = std::max<qint64>(1, nextAutoInc);
    for (size_t f = 0; f < d->defs.size(); ++f) {
        if (d->defs[f].type != FieldType::AutoInc)
            continue;
        for (int r = 0; r < d->rows.count(); ++r) {
            if (!d->rows.isNull(r, int(f)))
                next = std::max(next, d->rows.value(r, int(f)).toLongLong() + 1);
        }
    }
    d->autoInc = next;
    d->active = true;
    d->state = State::Browse;
    d->buffer.clear();
    d->pendingNested.clear();
    d->viewDirty = true;
    d->cur = 0;
    d->bof = true;
    d->eof = d->rows.count() == 0;
    d->bump();
    if (d->notify())
        Q_EMIT structureChanged();
}

// Exchanges fields, rows, numbering and the open state. Names, indexes, filters and links stay
// with their tables, so these are resolved again against the new fields, after rebuildNames() has
// made the names match.
void MemTable::swapContents(MemTable &other)
{
    std::swap(d->defs, other.d->defs);
    d->rows.swap(other.d->rows);
    std::swap(d->autoInc, other.d->autoInc);
    std::swap(d->active, other.d->active);
    for (Impl *t : {d.get(), other.d.get()}) {
        t->rebuildNames();
        t->state = t->active ? State::Browse : State::Inactive;
        t->buffer.clear();
        t->pendingNested.clear();
        t->reresolve();
        t->viewDirty = true;
        t->cur = 0;
        t->bof = true;
        t->eof = t->rows.count() == 0;
        t->bump();
        if (t->notify())
            Q_EMIT t->q->structureChanged();
    }
}

bool MemTable::cellUtf8(int row, int field, QByteArrayView &text) const
{
    // Loops read every cell this way: the common table (settled, without order, filter or link,
    // not being edited) is answered straight from the store; anything else as below.
    const Impl &t = *d;
    // A field index out of range fails this test too and is left to the call below, which throws
    // for it.
    if (t.active && t.state == State::Browse && t.identity && !t.viewDirty && !t.master && field >= 0 && size_t(field) < t.defs.size()
        && row >= 0 && row < t.rows.count() && t.rows.kind(field) == ValueKind::Text) {
        text = t.rows.utf8(row, field);
        return true;
    }
    return d->cellUtf8(row, field, text);
}

// False means that there is no stored text to hand out, and text is left as it was: the table is
// closed, the field is of another kind, the row is out of range, or its current values are in the
// edit buffer.
bool MemTable::Impl::cellUtf8(int row, int field, QByteArrayView &text)
{
    requireField(field);
    if (!active || (state == State::Edit && row == cur) || rows.kind(field) != ValueKind::Text)
        return false;
    // The view is settled once here: loops read many cells.
    ensureView();
    if (row < 0 || row >= (identity ? rows.count() : int(view.size())))
        return false;
    text = rows.utf8(identity ? row : view[size_t(row)], field);
    return true;
}
