#include "FieldMapping.h"

#include "SqlText.h"

#include "MemTable.h"

#include <QStringList>

using SqlText::QuotedStr;

namespace {

const QString kSourceField = QStringLiteral("SourceField");
const QString kTargetField = QStringLiteral("TargetField");
const QString kMappedField = QStringLiteral("MappedField");
const QString kDefaultValue = QStringLiteral("DefaultValue");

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

QString lookUp(MemTable &cdsTarget, const QString &targetField, const QString &field)
{
    LookupScope scope(cdsTarget);
    cdsTarget.setFilterText(QStringLiteral("Upper(TargetField)=") + QuotedStr(targetField.toUpper()));
    cdsTarget.setFiltered(true);
    cdsTarget.first();
    return cdsTarget.eof() ? QString() : cdsTarget.asString(field).trimmed();
}

} // namespace

void AutoMapField(MemTable &cdsSource, MemTable &cdsTarget, const QString &suffix)
{
    MappingScope scope(cdsSource, cdsTarget);
    const int sourceField = cdsSource.fieldByName(kSourceField).index();
    const int targetField = cdsTarget.fieldByName(kTargetField).index();
    const int mappedField = cdsTarget.fieldByName(kMappedField).index();

    cdsTarget.first();
    while (!cdsTarget.eof()) {
        const QString target = cdsTarget.asString(targetField);
        for (const QString &filter : mappingFilters(target, suffix)) {
            cdsSource.setFilterText(filter);
            cdsSource.setFiltered(true);
            cdsSource.first();
            if (!cdsSource.eof()) {
                cdsTarget.setAsString(mappedField, cdsSource.asString(sourceField));
                cdsTarget.post();
                break;
            }
        }
        cdsSource.setFiltered(false);
        cdsSource.setFilterText(QString());
        cdsTarget.next();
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
