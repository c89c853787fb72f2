#include "FieldMapping.h"

#include "SqlText.h"

#include "FieldDef.h"
#include "MemTable.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

using SqlText::QuotedStr;

namespace {

// A column's name as written, for its error, and as the table keeps it, in which it is found
// without an upper-cased copy for every look-up.
struct Column
{
    QString name;
    QString kept;
};

const Column kSourceField {QStringLiteral("SourceField"), QStringLiteral("SOURCEFIELD")};
const Column kTargetField {QStringLiteral("TargetField"), QStringLiteral("TARGETFIELD")};
const Column kMappedField {QStringLiteral("MappedField"), QStringLiteral("MAPPEDFIELD")};
const Column kDefaultValue {QStringLiteral("DefaultValue"), QStringLiteral("DEFAULTVALUE")};

// The column's index; a missing column raises the table's own error.
int indexOf(MemTable &table, const Column &column)
{
    const int i = table.fieldIndex(column.kept);
    return i >= 0 ? i : table.fieldByName(column.name).index();
}

// The filters tried for one target, in order; the first that leaves a row decides.
QStringList mappingFilters(const QString &target, const QString &suffix)
{
    const QString t = target.toUpper();
    QString bare = suffix;
    bare.remove(QLatin1Char('_'));
    const auto like = [](const QString &pattern) {
        return QStringLiteral("Upper(SourceField) LIKE ") + QuotedStr(pattern);
    };
    const QString any = QStringLiteral("%");
    return {
        QStringLiteral("Upper(SourceField) = ") + QuotedStr(t),
        like(any + t + bare + any),
        like(any + bare + t + any),
        like(any + t + suffix + any),
        like(any + suffix + t + any),
        like(any + t + any),
    };
}

// Restores what AutoMapField promised its callers, whatever happened inside it. The source list
// is filtered a few times for every target: its views start again once, at the end.
class MappingScope
{
public:
    MappingScope(MemTable &source, MemTable &target) : m_source(source), m_target(target)
    {
        m_target.disableControls();
        m_source.disableControls();
    }
    ~MappingScope()
    {
        // A row whose post failed is given up, so that moving the cursor cannot fail again here.
        if (m_target.state() == MemTable::State::Edit || m_target.state() == MemTable::State::Insert)
            m_target.cancel();
        m_source.setFiltered(false);
        m_source.setFilterText(QString());
        m_source.enableControls();
        m_target.first();
        m_target.enableControls();
        m_source.first();
    }

private:
    MemTable &m_source;
    MemTable &m_target;
};

// Leaves a mapping list unfiltered and on its first row, also after an error; its views start
// again once, not for the filter and again for its removal.
class LookupScope
{
public:
    explicit LookupScope(MemTable &target) : m_target(target) { m_target.disableControls(); }
    ~LookupScope()
    {
        m_target.setFiltered(false);
        m_target.setFilterText(QString());
        m_target.first();
        m_target.enableControls();
    }

private:
    MemTable &m_target;
};

// The column each target's rules find, none where no rule finds one.
using Picks = std::vector<std::optional<QString>>;

Picks applyRules(MemTable &source, int sourceField, const QStringList &targets, const QString &suffix)
{
    Picks picks;
    for (const QString &target : targets) {
        std::optional<QString> pick;
        for (const QString &filter : mappingFilters(target, suffix)) {
            source.setFilterText(filter);
            source.setFiltered(true);
            source.first();
            if (!source.eof()) {
                pick = source.asString(sourceField);
                break;
            }
        }
        source.setFiltered(false);
        source.setFilterText(QString());
        picks.push_back(pick);
    }
    return picks;
}

// The picks depend on nothing but the column names in the source list's order, the targets and
// the suffix. An unattended run maps the same columns onto the same fields for every file: the
// rules' filters are worked out once per distinct set of names and kept.
struct KeptPicks
{
    QVariantList sources; // Null apart from the empty text
    QStringList targets;
    QString suffix;
    Picks picks;
};

constexpr int kKeptPicks = 4;
QMutex keptMutex;
QList<KeptPicks> kept; // the set used last first

Picks picksFor(MemTable &source, int sourceField, const QStringList &targets, const QString &suffix)
{
    source.setFiltered(false);
    source.setFilterText(QString());
    QVariantList sources;
    for (source.first(); !source.eof(); source.next())
        sources << source.value(sourceField);
    {
        QMutexLocker lock(&keptMutex);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const KeptPicks &entry = kept.at(i);
            if (entry.sources == sources && entry.targets == targets && entry.suffix == suffix) {
                kept.move(i, 0);
                return kept.first().picks;
            }
        }
    }
    Picks picks = applyRules(source, sourceField, targets, suffix);
    QMutexLocker lock(&keptMutex);
    kept.prepend(KeptPicks {sources, targets, suffix, picks});
    while (kept.size() > kKeptPicks)
        kept.removeLast();
    return picks;
}

// Whether the text in upper case is the key (already in upper case), as the filter
// "Upper(TargetField) = key" tests it; an ASCII text is compared as it is kept, without a QString.
bool upperEquals(QByteArrayView utf8, const QString &key)
{
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(utf8).toUpper() == key;
    }
    if (utf8.size() != key.size())
        return false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (key[i].unicode() != char16_t(static_cast<unsigned char>(upper)))
            return false;
    }
    return true;
}

QString lookUp(MemTable &cdsTarget, const QString &targetField, const Column &field)
{
    LookupScope scope(cdsTarget);
    const int target = cdsTarget.fieldIndex(kTargetField.kept);
    if (target < 0 || valueKindOf(cdsTarget.fieldDef(target).type) != ValueKind::Text) {
        cdsTarget.setFilterText(QStringLiteral("Upper(TargetField)=") + QuotedStr(targetField.toUpper()));
        cdsTarget.setFiltered(true);
        cdsTarget.first();
        return cdsTarget.eof() ? QString() : cdsTarget.asString(indexOf(cdsTarget, field)).trimmed();
    }
    // A text TargetField is matched row by row, in the view's order, rather than through a filter
    // text parsed and applied for every name a caller looks up.
    cdsTarget.setFiltered(false);
    cdsTarget.setFilterText(QString());
    const QString key = targetField.toUpper();
    for (int row = 0; row < cdsTarget.recordCount(); ++row) {
        if (upperEquals(cdsTarget.physicalUtf8(cdsTarget.physicalRow(row), target), key)) {
            cdsTarget.setRecNo(row + 1);
            return cdsTarget.asString(indexOf(cdsTarget, field)).trimmed();
        }
    }
    return QString();
}

} // namespace

void AutoMapField(MemTable &cdsSource, MemTable &cdsTarget, const QString &suffix)
{
    MappingScope scope(cdsSource, cdsTarget);
    const int sourceField = indexOf(cdsSource, kSourceField);
    const int targetField = indexOf(cdsTarget, kTargetField);
    const int mappedField = indexOf(cdsTarget, kMappedField);

    QStringList targets;
    for (cdsTarget.first(); !cdsTarget.eof(); cdsTarget.next())
        targets << cdsTarget.asString(targetField);
    const Picks picks = picksFor(cdsSource, sourceField, targets, suffix);
    // By name, as each row stands when the walk reaches it: a row's pick is its target's. The walk
    // mostly meets the rows in the order their names were read; only a row that moved (the list's
    // order follows the column just set) is looked up by name.
    QHash<QString, std::optional<QString>> pickOf;
    int at = 0;
    for (cdsTarget.first(); !cdsTarget.eof(); cdsTarget.next(), ++at) {
        const QString target = cdsTarget.asString(targetField);
        std::optional<QString> pick;
        if (at < targets.size() && targets.at(at) == target) {
            pick = picks.at(size_t(at));
        } else {
            if (pickOf.isEmpty()) {
                for (qsizetype i = 0; i < targets.size(); ++i)
                    pickOf.insert(targets.at(i), picks.at(size_t(i)));
            }
            pick = pickOf.value(target);
        }
        if (pick) {
            cdsTarget.setAsString(mappedField, *pick);
            cdsTarget.post();
        }
    }
}

QString GetMapField(MemTable &cdsTarget, const QString &targetField)
{
    return lookUp(cdsTarget, targetField, kMappedField);
}

QString GetMapDefaultValue(MemTable &cdsTarget, const QString &targetField)
{
    return lookUp(cdsTarget, targetField, kDefaultValue);
}
