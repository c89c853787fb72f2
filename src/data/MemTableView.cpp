// The view of a MemTable: filter, order, master link and Locate.
#include "MemTable.h"

#include "CellValue.h"
#include "MemTableImpl.h"

#include <algorithm>

// --- Impl: the view -----------------------------------------------------------------------------

const MemTable::Impl::Index *MemTable::Impl::activeIndex() const
{
    // The field list wins over a named index. A null result means the rows keep their physical
    // order.
    if (useFieldNames)
        return &fieldNamesIndex;
    if (activeNamed >= 0 && activeNamed < int(indexes.size()))
        return &indexes[size_t(activeNamed)];
    return nullptr;
}

bool MemTable::Impl::needsView() const
{
    // The filtered flag alone needs no view: without an expression or a function there is nothing
    // to test, and positions can stay equal to row numbers.
    return (filtered && (filterExpr || filterFn)) || master || activeIndex();
}

bool MemTable::Impl::passes(int phys) const
{
    // The link is tested before the filter, so the filter function is not called for rows of other
    // master records. It receives the physical row number, not a view position.
    if (master) {
        if (!masterHasRow)
            return false;
        for (size_t i = 0; i < detailFields.size(); ++i) {
            // compareTo counts two Nulls as equal, so a Null in the key matches detail rows whose
            // field is Null.
            if (rows.compareTo(phys, detailFields[i], masterKey[i], linkCaseInsensitive) != 0)
                return false;
        }
    }
    if (filtered) {
        if (filterExpr && !filterExpr->matches(rows, phys))
            return false;
        if (filterFn && !filterFn(*q, phys))
            return false;
    }
    return true;
}

bool MemTable::Impl::lessInIndex(const Index &index, int a, int b) const
{
    // The options hold for the index as a whole, not field by field. Null compares lowest, so it
    // comes first in an ascending index and last in a descending one.
    const bool ci = index.options & IndexCaseInsensitive;
    const bool desc = index.options & Descending;
    for (int f : index.fields) {
        const int c = rows.compare(a, b, f, ci);
        if (c)
            return desc ? c > 0 : c < 0;
    }
    // Ties fall back to the row number, also in a descending index. This makes the order total, so
    // std::sort gives one possible result and viewPositionFor can find the exact place of a row
    // among equal ones.
    return a < b;
}

void MemTable::Impl::settleView()
{
    if (master)
        master->d->ensureView(); // settle the master first: its rebuild tells this table to start again
    // A generation other than the one noted by the last rebuild means that masterKey may hold
    // values of an earlier master state.
    if (master && master->d->generation != seenMasterGeneration)
        viewDirty = true;
    if (viewDirty)
        rebuildView();
}

void MemTable::Impl::rebuildView()
{
    // Cleared before any filter runs: a filter function gets the table itself, and a settleView
    // reached from there must not find the view still dirty and start over.
    viewDirty = false;
    // keepPhys serves one rebuild and is then reset. A row number past the end of the store counts
    // as no row to keep.
    const int keep = keepPhys < rows.count() ? keepPhys : -1;
    keepPhys = -1;
    if (master) {
        seenMasterGeneration = master->d->generation;
        // A master that is inserting has values to link by even when its record count is 0.
        masterHasRow = master->active() && (master->recordCount() > 0 || master->state() == State::Insert);
        masterKey.clear();
        if (masterHasRow) {
            for (size_t i = 0; i < masterFields.size(); ++i) {
                const int f = detailFields[i];
                try {
                    // The master value is converted to the detail field's kind, so passes compares
                    // like with like. masterFields and detailFields pair by position.
                    masterKey.push_back(CellValue::normalise(valueKindOf(defs[size_t(f)].type),
                                                             master->value(masterFields[i]), defs[size_t(f)].name));
                } catch (const AppError &) {
                    // The key may now be shorter than detailFields, so passes must look at
                    // masterHasRow before it reads masterKey.
                    masterHasRow = false; // a master value of no detail type links to nothing
                }
            }
        }
    }
    // With no view the position is the row number, and the vector's memory is given back.
    if (!needsView()) {
        identity = true;
        view.clear();
        view.shrink_to_fit();
        cur = keep >= 0 ? keep : 0;
    } else {
        identity = false;
        view.clear();
        // Rows are gathered in ascending number. Without an index the view stays that way, and
        // viewPositionFor relies on it for its second search.
        for (int r = 0; r < rows.count(); ++r) {
            if (passes(r))
                view.push_back(r);
        }
        if (const Index *index = activeIndex()) {
            const auto less = [this, index](int a, int b) { return lessInIndex(*index, a, b); };
            // Rows often come in the index's order already (numbered as they were added), which one
            // pass tells; the order is the same either way, as no two rows are equal in it.
            if (!std::is_sorted(view.begin(), view.end(), less))
                std::sort(view.begin(), view.end(), less);
        }
        // If the kept row no longer passes, the cursor goes to the first record. The search is
        // linear because the view may be in either order.
        cur = 0;
        if (keep >= 0) {
            const auto it = std::find(view.begin(), view.end(), keep);
            if (it != view.end())
                cur = int(it - view.begin());
        }
    }
    const int n = identity ? rows.count() : int(view.size());
    // An empty view sets both flags, as cur is 0 and n is 0. A kept row at position 3 clears both.
    bof = cur == 0;
    eof = n == 0;
    bump();
}

// Gives the position of a row in the view, or the place where it belongs if it is not there:
// without an index, row 5 in {1, 4, 7} gives 2. The view must be built and in order, and with an
// index the row must already be stored, because lessInIndex reads its values. In the identity
// state the vector is empty and the result is 0.
int MemTable::Impl::viewPositionFor(int phys)
{
    if (const Index *index = activeIndex()) {
        return int(std::lower_bound(view.begin(), view.end(), phys,
                                    [this, index](int a, int b) { return lessInIndex(*index, a, b); })
                   - view.begin());
    }
    return int(std::lower_bound(view.begin(), view.end(), phys) - view.begin());
}

// Renumbers the view when physical rows move. With fromPhys 3 and delta 1, {5, 2, 3} becomes {6,
// 2, 4}. Positions do not change, and with a positive delta equal rows keep their relative order
// too.
void MemTable::Impl::shiftView(int fromPhys, int delta)
{
    for (int &v : view) {
        if (v >= fromPhys)
            v += delta;
    }
}

void MemTable::Impl::reresolve()
{
    // Field numbers are positions in defs, so those held here are looked up again from the texts
    // kept beside them. What no longer resolves is dropped rather than reported.
    locateResolved = false;
    for (auto it = indexes.begin(); it != indexes.end();) {
        try {
            it->fields = resolveFields(it->fieldsText);
            ++it;
        } catch (const AppError &) {
            const int removed = int(it - indexes.begin());
            // activeNamed is a position in the list, so it must follow the erase: with 2 active,
            // removing 0 makes it 1, and removing 2 itself leaves no named index.
            if (activeNamed == removed)
                activeNamed = -1;
            else if (activeNamed > removed)
                --activeNamed;
            it = indexes.erase(it);
        }
    }
    if (useFieldNames) {
        try {
            fieldNamesIndex.fields = resolveFields(fieldNamesIndex.fieldsText);
        } catch (const AppError &) {
            fieldNamesIndex = {};
            useFieldNames = false;
        }
    }
    if (filterExpr) {
        try {
            // The new expression replaces the old one only after it has compiled. On failure the
            // text goes too, so filterText() does not report a filter that is gone, while the
            // filtered flag stays as it was.
            filterExpr = std::make_unique<FilterExpression>(filterText, defs);
        } catch (const AppError &) {
            filterExpr.reset();
            filterText.clear();
        }
    }
    if (master) {
        try {
            detailFields = resolveFields(detailFieldsText);
            // rebuildView and passes index the two lists in step, so a link whose counts differ
            // cannot be kept.
            if (detailFields.size() != masterFields.size())
                q->clearMasterLink();
        } catch (const AppError &) {
            q->clearMasterLink();
        }
    }
}

// --- Locate -------------------------------------------------------------------------------------

bool MemTable::locate(const QString &keyFields, const QVariant &values, LocateOptions options)
{
    if (!d->active)
        return false;
    // Posting comes first, so that the search sees the edited values. It happens even if nothing
    // is found.
    d->postPending();
    // Callers locate by the same fields call after call: the names are read once.
    if (!d->locateResolved || keyFields != d->locateNames) {
        // If this throws, locateNames and locateFields still describe the previous call and the
        // cache remains valid. reresolve discards it when the fields change.
        d->locateFields = d->resolveFields(keyFields);
        d->locateNames = keyFields;
        d->locateResolved = true;
    }
    const std::vector<int> &keys = d->locateFields;
    if (keys.empty())
        throw AppError(QStringLiteral("Locate needs at least one field"));
    QVariantList given;
    // One field takes a bare value or a list of one: 7 and {7} mean the same. A bare 7 for two
    // fields turns into an empty list and is refused by the count below.
    if (keys.size() == 1 && values.typeId() != QMetaType::QVariantList && values.typeId() != QMetaType::QStringList)
        given << values;
    else
        given = values.toList();
    if (given.size() != qsizetype(keys.size()))
        throw AppError(QStringLiteral("Locate of %1 fields was given %2 values").arg(keys.size()).arg(given.size()));

    const bool ci = options & CaseInsensitive;
    const bool partial = options & PartialKey;
    std::vector<QVariant> key;
    std::vector<QString> keyText;
    for (size_t i = 0; i < keys.size(); ++i) {
        const FieldDef &def = d->defs[size_t(keys[i])];
        try {
            key.push_back(CellValue::normalise(valueKindOf(def.type), given[qsizetype(i)], def.name));
        } catch (const AppError &) {
            return false; // a value the field cannot hold is in no row
        }
        // Added for each field, so keyText and key share their positions. Prefix tests need the
        // text even after the key itself has become bytes.
        keyText.push_back(key.back().toString());
        // compared as UTF-8 bytes with the stored text, so encode it once
        if (d->rows.kind(keys[i]) == ValueKind::Text && !ci && key.back().isValid())
            key.back() = keyText.back().toUtf8();
    }

    const RowStore &rows = d->rows;
    auto matches = [&](int phys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const int f = keys[i];
            // Only text fields match by prefix; others must be equal even under PartialKey. A Null
            // key goes to compareTo, which accepts only Null.
            if (rows.kind(f) == ValueKind::Text && partial && key[i].isValid()) {
                if (rows.isNull(phys, f)
                    || !rows.text(phys, f).startsWith(keyText[i], ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (rows.compareTo(phys, f, key[i], ci && rows.kind(f) == ValueKind::Text) != 0) {
                return false;
            }
        }
        return true;
    };

    const int n = d->viewCount();
    int found = -1;
    const Impl::Index *index = d->activeIndex();
    // Halving needs the matches to start at the first row not below the key. An index on A, B, C
    // serves a search by A, B. A partial key of several fields does not qualify: for "Sm" and 5,
    // halving would stop at (Smith, 9) and miss (Smyth, 5).
    bool sorted = index && !(index->options & Descending) && index->fields.size() >= keys.size()
                  && (!partial || keys.size() == 1);
    for (size_t i = 0; sorted && i < keys.size(); ++i) {
        // Text must also be ordered with the same case rule as the search, or the view is not
        // sorted by the comparison used in below.
        if (index->fields[i] != keys[i])
            sorted = false;
        else if (rows.kind(keys[i]) == ValueKind::Text && bool(index->options & IndexCaseInsensitive) != ci)
            sorted = false;
    }
    if (sorted) {
        // The view is in key order: the first candidate is found by halving.
        const auto below = [&](int phys) {
            // Only the key fields are compared, so rows equal in them are not below the key and
            // the halving ends on the first of them.
            for (size_t i = 0; i < keys.size(); ++i) {
                const int c = rows.compareTo(phys, keys[i], key[i], ci && rows.kind(keys[i]) == ValueKind::Text);
                if (c)
                    return c < 0;
            }
            return false;
        };
        int lo = 0, hi = n;
        // For key 20 in 10, 20, 20, 30, 40, mid is 2, 1 and then 0, which leaves lo at 1, the
        // first 20.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (below(d->physOf(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        // lo equals n when each row is below the key. Otherwise this one row decides, as no
        // earlier row can match.
        if (lo < n && matches(d->physOf(lo)))
            found = lo;
    } else {
        // The scan follows view order, so it too finds the first match the user would see.
        for (int v = 0; v < n; ++v) {
            if (matches(d->physOf(v))) {
                found = v;
                break;
            }
        }
    }
    // The cursor and the bof and eof flags are left alone on failure.
    if (found < 0)
        return false;
    d->cur = found;
    // A found record clears both flags even at position 0, whereas rebuildView sets bof there.
    d->bof = d->eof = false;
    d->moved();
    return true;
}

// --- Indexes ------------------------------------------------------------------------------------

void MemTable::Impl::reorder()
{
    // The current record is remembered by row number, since its position is about to change, and
    // must be read before the view is rebuilt.
    keepPhys = viewCount() ? physOf(cur) : -1;
    viewDirty = true;
    ensureView();
    if (notify())
        Q_EMIT q->structureChanged();
    moved();
}

void MemTable::Impl::refilter()
{
    // Unlike reorder, this keeps no row: the cursor goes to the first record that passes.
    keepPhys = -1;
    viewDirty = true;
    ensureView();
    if (notify())
        Q_EMIT q->structureChanged();
    moved();
}

void MemTable::setIndexFieldNames(const QString &fields)
{
    d->postPending();
    // Blank text drops only the field list. A named index that is active stays in force.
    if (fields.trimmed().isEmpty()) {
        d->fieldNamesIndex = {};
        d->useFieldNames = false;
    } else {
        Impl::Index index;
        index.fieldsText = fields;
        // Resolved into a local first, so an unknown field throws while the current order is still
        // in place.
        index.fields = d->resolveFields(fields);
        d->fieldNamesIndex = index;
        d->useFieldNames = true;
        d->activeNamed = -1;
    }
    d->reorder();
}

QString MemTable::indexFieldNames() const
{
    return d->useFieldNames ? d->fieldNamesIndex.fieldsText : QString();
}

void MemTable::addIndex(const QString &name, const QString &fields, IndexOptions options)
{
    Impl::Index index;
    index.name = name;
    index.fieldsText = fields;
    index.fields = d->resolveFields(fields);
    if (index.fields.empty())
        throw AppError(QStringLiteral("Index '%1' has no fields").arg(name));
    index.options = options;
    for (size_t i = 0; i < d->indexes.size(); ++i) {
        // Names are unique without regard to case. Replacing in place keeps the positions that
        // activeNamed refers to, and the view is reordered only if the replaced index is the
        // active one.
        if (d->indexes[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            d->indexes[i] = index;
            if (d->activeNamed == int(i)) {
                d->postPending();
                d->reorder();
            }
            return;
        }
    }
    d->indexes.push_back(index);
}

void MemTable::setIndexName(const QString &name)
{
    d->postPending();
    int found = -1;
    if (!name.trimmed().isEmpty()) {
        for (size_t i = 0; i < d->indexes.size(); ++i) {
            if (d->indexes[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = int(i);
        }
        // Thrown before any index setting changes, so an unknown name leaves the order as it was.
        if (found < 0)
            throw AppError(QStringLiteral("Index '%1' not found").arg(name));
        d->useFieldNames = false;
        d->fieldNamesIndex = {};
    }
    d->activeNamed = found;
    d->reorder();
}

QString MemTable::indexName() const
{
    return d->activeNamed >= 0 ? d->indexes[size_t(d->activeNamed)].name : QString();
}

// --- Filters ------------------------------------------------------------------------------------

void MemTable::setFilterText(const QString &text)
{
    // Compiled before anything else, so a faulty text throws with the old filter in place and the
    // pending edit not yet posted.
    std::unique_ptr<FilterExpression> expr;
    if (!text.trimmed().isEmpty())
        expr = std::make_unique<FilterExpression>(text, d->defs);
    d->postPending();
    d->filterExpr = std::move(expr);
    d->filterText = text;
    // With filtering off the new filter is only stored; setFiltered applies it later.
    if (d->filtered)
        d->refilter();
}

QString MemTable::filterText() const
{
    return d->filterText;
}

void MemTable::setFilterFunction(std::function<bool(const MemTable &, int)> predicate)
{
    d->postPending();
    d->filterFn = std::move(predicate);
    if (d->filtered)
        d->refilter();
}

void MemTable::setFiltered(bool on)
{
    d->postPending();
    // Setting the same state again must not refilter, as that would move the cursor to the first
    // record.
    if (d->filtered == on)
        return;
    d->filtered = on;
    d->refilter();
}

bool MemTable::filtered() const
{
    return d->filtered;
}

// --- Master-detail link -------------------------------------------------------------------------

void MemTable::setMasterLink(MemTable *master, const QString &masterFields, const QString &detailFields,
                             bool caseInsensitive)
{
    if (!master) {
        clearMasterLink();
        return;
    }
    // Walks up the chain of masters, so indirect loops are refused too. In a loop, settleView
    // would go from master to master without end.
    for (const MemTable *m = master; m; m = m->d->master) {
        if (m == this)
            throw AppError(QStringLiteral("A table cannot be its own master"));
    }
    // Both lists are resolved and paired before the old link is given up, so a wrong name leaves
    // that link working.
    const std::vector<int> mf = master->d->resolveFields(masterFields);
    const std::vector<int> df = d->resolveFields(detailFields);
    if (mf.empty() || mf.size() != df.size())
        throw AppError(QStringLiteral("The master fields \"%1\" do not pair with the detail fields \"%2\"")
                           .arg(masterFields, detailFields));
    d->postPending();
    // Takes this table off the old master's list, so that linking to the same master again does
    // not enter it twice.
    clearMasterLink();
    d->master = master;
    d->masterFieldsText = masterFields;
    d->detailFieldsText = detailFields;
    d->masterFields = mf;
    d->detailFields = df;
    d->linkCaseInsensitive = caseInsensitive;
    master->d->details.push_back(this);
    d->refilter();
}

void MemTable::clearMasterLink()
{
    if (!d->master)
        return;
    // master must be null before the refilter below, or the rebuild would still select by the old
    // link.
    d->detachFromMaster();
    d->masterFields.clear();
    d->detailFields.clear();
    d->masterKey.clear();
    d->refilter();
}

void MemTable::Impl::detachFromMaster()
{
    if (!master)
        return;
    auto &list = master->d->details;
    // Entries of tables already destroyed are null by now and are swept out in the same pass. The
    // caller does the refiltering.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const QPointer<MemTable> &p) { return !p || p == q; }),
               list.end());
    master = nullptr;
}
