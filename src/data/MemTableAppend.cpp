// The bulk append of MemTable: rows of UTF-8 texts straight into the row store.
#include "MemTable.h"

#include "CellValue.h"
#include "MemTableImpl.h"

#include <algorithm>

bool MemTable::Impl::plainAppend() const
{
    // Order matters here: notify() runs only for an active table in Browse. With controls disabled
    // it also marks a change as withheld, so the last enableControls() knows to send a reset.
    if (!active || state != State::Browse || notify() || !identity || needsView() || checkedFields > 0)
        return false;
    // Every index counts, not just the current one, because uniqueness means comparing the new row
    // with the others.
    for (const Index &index : indexes) {
        if (index.options & Unique)
            return false;
    }
    return true;
}

void MemTable::appendUtf8Record(std::span<const QByteArrayView> texts)
{
    // Texts beyond the last field are dropped.
    const int n = std::min(fieldCount(), int(texts.size()));
    if (!d->plainAppend()) {
        QVariantList values;
        values.reserve(n);
        for (int f = 0; f < n; ++f)
            values.append(texts[size_t(f)].isNull() ? QVariant() : QVariant(QString::fromUtf8(texts[size_t(f)])));
        appendRecord(values);
        return;
    }
    bool textsOnly = true; // texts for text fields, Null for the others
    // A table without non-text fields skips this loop, so the flag stays true without a look at
    // any text.
    for (int f = 0; f < n && textsOnly && d->nonTextFields > 0; ++f)
        textsOnly = texts[size_t(f)].isNull() || d->rows.kind(f) == ValueKind::Text;
    if (textsOnly) {
        d->rows.appendUtf8(texts.first(size_t(n)));
        // plainAppend() required an identity view, so the last physical row number is also its
        // view position: with 5 rows now stored, cur is 4.
        d->cur = d->rows.count() - 1;
        d->bof = d->eof = false;
        d->moved();
        return;
    }
    if (!d->appendBuilder)
        d->appendBuilder = std::make_unique<RowStore::Builder>(d->rows);
    RowStore::Builder &b = *d->appendBuilder;
    // The builder is reused between rows and null texts are skipped below, so the previous row
    // must be cleared first.
    b.reset();
    for (int f = 0; f < n; ++f) {
        const QByteArrayView text = texts[size_t(f)];
        if (text.isNull())
            continue;
        const FieldDef &def = d->defs[size_t(f)];
        const ValueKind kind = valueKindOf(def.type);
        if (kind == ValueKind::Text) {
            b.setUtf8(f, text);
        } else if (kind != ValueKind::Nested) {
            try {
                // A text that cannot be converted throws before rows.append(), so no partial row
                // is stored.
                b.setVariant(f, CellValue::normalise(kind, QString::fromUtf8(text), def.name));
            } catch (...) {
                // Where a cancelled append() would leave the cursor.
                const int saved = d->cur;
                // On an empty view the upper bound is max(0, -1), so cur becomes 0.
                d->cur = std::clamp(saved, 0, std::max(0, d->viewCount() - 1));
                d->moved();
                throw;
            }
        }
    }
    d->rows.append(b);
    d->cur = d->rows.count() - 1;
    d->bof = d->eof = false;
    d->moved();
}
