/*
 * Keeps numbered mapping templates as packet texts in the memo field of one table and unpacks one
 * at a time into a working table, where it is shown or edited. An edit is under way while
 * m_editingSeq is 0 or more; beginNew and beginEdit set it once the working list is loaded, and
 * save or endEdit puts it back to -1. The table may be filtered to hide the blank template, so
 * lookups that must find any template go by physical rows, while moving the cursor needs a view
 * row. Packets are parsed into a table of their own first, so a damaged one raises its error
 * before anything shown is replaced.
 */
#include "TemplateSetList.h"

#include "DataPacket.h"
#include "FieldMapping.h"
#include "OptionStore.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

const QString kSeq = QStringLiteral("Seq");
const QString kTemplateFields = QStringLiteral("TemplateFields");
const QString kTargetField = QStringLiteral("TargetField");
const QString kMappedField = QStringLiteral("MappedField");
const QString kDefaultValue = QStringLiteral("DefaultValue");
const QString kSavedOnly = QStringLiteral("Seq <> 0");

// A mapping list with Seq keeps its rows in Seq order; one without it in the order they came.
void defineMappingList(MemTable &list, bool withSeq)
{
    // Clearing first lets a list that already has fields and rows be defined again, which is how
    // defineWorking empties the working list.
    list.clear();
    if (withSeq)
        list.addField(kSeq, FieldType::AutoInc);
    list.addField(kTargetField, FieldType::String, 100);
    list.addField(kMappedField, FieldType::String, 100);
    list.addField(kDefaultValue, FieldType::String, 100);
    list.createDataSet();
    if (withSeq)
        list.setIndexFieldNames(kSeq);
}

QString packetOf(const QList<TemplateRow> &rows, bool withSeq)
{
    MemTable list;
    defineMappingList(list, withSeq);
    for (const TemplateRow &row : rows) {
        list.append();
        list.setAsString(kTargetField, row.target);
        if (!row.mapped.isEmpty())
            list.setAsString(kMappedField, row.mapped);
        // A Null default stays Null in the packet, distinct from an empty text: the first means no
        // default at all.
        list.setValue(kDefaultValue, row.defaultValue.isNull() ? QVariant() : QVariant(row.defaultValue.toString()));
        list.post();
    }
    return QString::fromUtf8(DataPacket::write(list));
}

// A template's mapping list read from its packet; a packet that is no mapping list is refused.
void readMappingList(MemTable &list, const QString &packet)
{
    // The fields are looked up for the error a missing one raises; the results are not used. The
    // Seq index is set afterwards because rowsOf walks the view, whose order is then the Seq
    // order.
    DataPacket::read(list, packet.toUtf8());
    for (const QString &field : {kTargetField, kMappedField, kDefaultValue})
        list.fieldByName(field);
    if (list.fieldIndex(kSeq) >= 0)
        list.setIndexFieldNames(kSeq);
}

QList<TemplateRow> rowsOf(MemTable &list)
{
    QList<TemplateRow> rows;
    const int target = list.fieldIndex(kTargetField);
    const int mapped = list.fieldIndex(kMappedField);
    const int value = list.fieldIndex(kDefaultValue);
    for (int r = 0; r < list.recordCount(); ++r)
        rows.append({list.cellText(r, target), list.cellText(r, mapped).trimmed(), list.cell(r, value)});
    return rows;
}

// The view row of a Seq in a template table; -1 when absent.
int rowOfSeq(const MemTable &table, int seq)
{
    const int field = table.fieldIndex(kSeq);
    for (int r = 0; r < table.recordCount(); ++r) {
        if (!table.cell(r, field).isNull() && table.cell(r, field).toInt() == seq)
            return r;
    }
    return -1;
}

// The physical row of a Seq, whatever the filter; -1 when absent.
int physicalOfSeq(const MemTable &table, int seq)
{
    const int field = table.fieldIndex(kSeq);
    for (int r = 0; r < table.physicalCount(); ++r) {
        if (!table.physicalIsNull(r, field) && table.physicalValue(r, field).toInt() == seq)
            return r;
    }
    return -1;
}

} // namespace

TemplateSetList::TemplateSetList(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_table(m_name)
    , m_working(QStringLiteral("cdsWorking"))
{
    m_table.addField(kSeq, FieldType::Integer);
    m_table.addField(kTemplateFields, FieldType::Memo);
    m_table.createDataSet();
    m_table.setIndexFieldNames(kSeq);
    defineWorking();
}

TemplateSetList::~TemplateSetList() = default;

void TemplateSetList::setMappingForm(MappingForm form)
{
    m_withSeq = form == MappingForm::WithSeq;
    defineWorking();
}

void TemplateSetList::defineWorking()
{
    defineMappingList(m_working, m_withSeq);
}

void TemplateSetList::resetBlank(const QList<TemplateRow> &blank)
{
    endEdit();
    // Packed before the table is emptied, so an error while packing leaves the old templates in
    // place.
    const QString packet = packetOf(blank, m_withSeq);
    m_table.emptyDataSet();
    m_table.append();
    m_table.setValue(kSeq, 0);
    m_table.setAsString(kTemplateFields, packet);
    m_table.post();
    m_table.first();
    m_shownSeq = -1;
    defineWorking();
}

QList<int> TemplateSetList::savedSeqs() const
{
    QList<int> seqs;
    const int field = m_table.fieldIndex(kSeq);
    // Physical rows are read so that the filter makes no difference. They need not stand in Seq
    // order, hence the sort below. The blank template's 0 fails the test and is left out.
    for (int r = 0; r < m_table.physicalCount(); ++r) {
        const int seq = m_table.physicalValue(r, field).toInt();
        if (seq > 0)
            seqs.append(seq);
    }
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

bool TemplateSetList::contains(int seq) const
{
    return physicalOfSeq(m_table, seq) >= 0;
}

QList<TemplateRow> TemplateSetList::templateRows(int seq) const
{
    // Looked up physically, so the blank template is found even while the filter hides it.
    const int row = physicalOfSeq(m_table, seq);
    if (row < 0)
        throw AppError(QStringLiteral("%1: no template %2").arg(m_name).arg(seq));
    return TemplateRowsOf(m_table.physicalText(row, m_table.fieldIndex(kTemplateFields)));
}

QList<TemplateSetList::SavedTemplate> TemplateSetList::savedTemplates() const
{
    QList<SavedTemplate> saved;
    for (int seq : savedSeqs())
        saved.append({seq, templateRows(seq)});
    return saved;
}

void TemplateSetList::clearSaved()
{
    endEdit();
    // The filter does the selecting here: with templates 0, 1 and 2 the view holds 1 and 2, the
    // loop removes the current row until the view is empty, and 0 survives behind the filter.
    // Without the filter the loop would delete the blank template too. The caller's filter setting
    // is put back at the end.
    const bool wasFiltered = templateFilter();
    setTemplateFilter(true);
    m_table.disableControls();
    m_table.first();
    while (!m_table.isEmpty())
        m_table.remove();
    m_table.enableControls();
    setTemplateFilter(wasFiltered);
    m_table.first();
}

void TemplateSetList::setTemplateFilter(bool on)
{
    if (on) {
        m_table.setFilterText(kSavedOnly);
        m_table.setFiltered(true);
    } else {
        m_table.setFiltered(false);
        m_table.setFilterText(QString());
    }
}

bool TemplateSetList::templateFilter() const
{
    // Both parts count: a filter switched on without a text hides nothing and is reported as off.
    return m_table.filtered() && !m_table.filterText().isEmpty();
}

void TemplateSetList::saveFile(const QString &path) const
{
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(m_table, DataPacket::Layout::Indented)), path);
}

void TemplateSetList::loadFile(const QString &path)
{
    // The file is read, checked and completed in a table of its own, and the list is touched only
    // from endEdit on. An error at any earlier step leaves the templates, and an edit under way,
    // as they were.
    MemTable loaded(m_name);
    DataPacket::loadFromFile(loaded, path);
    loaded.fieldByName(kSeq);
    const int packets = loaded.fieldByName(kTemplateFields).index();
    const int seqField = loaded.fieldIndex(kSeq);
    // Every template would make a detail row of its own: one without a number, or a number
    // given twice, is no file this list wrote.
    QSet<int> seqs;
    for (int r = 0; r < loaded.physicalCount(); ++r) {
        bool number = false;
        // Converted from text so that anything but a whole number is caught: "abc" and "-1" are
        // refused, while "0" is accepted once, as the blank template.
        const int seq = loaded.physicalText(r, seqField).toInt(&number);
        if (loaded.physicalIsNull(r, seqField) || !number || seq < 0 || seqs.contains(seq))
            throw AppError(QStringLiteral("The template file %1 has a template without a number or one numbered twice.").arg(path));
        seqs.insert(seq);
        // Parsed only as a test and then dropped: a damaged template is refused here rather than
        // when it is first opened or posted.
        MemTable list;
        readMappingList(list, loaded.physicalText(r, packets));
    }
    if (!seqs.contains(0)) {
        // A file without its blank template keeps the one the list has, so New still starts.
        const int blank = physicalOfSeq(m_table, 0);
        if (blank >= 0) {
            loaded.append();
            loaded.setValue(kSeq, 0);
            loaded.setAsString(kTemplateFields, m_table.physicalText(blank, m_table.fieldIndex(kTemplateFields)));
            loaded.post();
        }
    }
    endEdit();
    m_table.swapContents(loaded);
    m_table.first();
    m_shownSeq = -1;
    defineWorking();
}

void TemplateSetList::loadWorking(int seq)
{
    const int row = physicalOfSeq(m_table, seq);
    if (row < 0)
        throw AppError(QStringLiteral("%1: no template %2").arg(m_name).arg(seq));
    // Unpacked beside the working list and swapped in only when it parsed, so an error leaves the
    // working list and m_shownSeq in agreement.
    MemTable list;
    readMappingList(list, m_table.physicalText(row, m_table.fieldIndex(kTemplateFields)));
    m_working.swapContents(list);
    if (m_working.fieldIndex(kSeq) >= 0)
        m_working.setIndexFieldNames(kSeq);
    m_working.first();
    m_shownSeq = seq;
}

void TemplateSetList::show(int seq)
{
    if (editing())
        return;
    loadWorking(seq);
}

void TemplateSetList::beginNew(MemTable &sourceList)
{
    if (editing())
        throw AppError(QStringLiteral("A template of %1 is being edited.").arg(m_name));
    // The search for a free number runs with every row in view. The filter is put back before the
    // check that may throw. 0 belongs to the blank template, so as a result it can stand for "none
    // free".
    const bool wasFiltered = templateFilter();
    setTemplateFilter(false);
    const int seq = NextFreeSeq(m_table, kSeq);
    setTemplateFilter(wasFiltered);
    if (seq == 0)
        throw AppError(QStringLiteral("%1: every template number is taken.").arg(m_name));
    // The copy comes from the blank template, and automatic mapping then fills it in against the
    // source columns; without an active source list it stays as the blank one is. No row is added
    // to the table until save.
    loadWorking(0);
    if (sourceList.active())
        AutoMapField(sourceList, m_working);
    // Set last, so a failed load leaves no edit open.
    m_editingSeq = seq;
    m_editingNew = true;
    Q_EMIT editingChanged();
}

void TemplateSetList::beginEdit(int seq)
{
    if (editing())
        throw AppError(QStringLiteral("A template of %1 is being edited.").arg(m_name));
    loadWorking(seq);
    m_editingSeq = seq;
    m_editingNew = false;
    Q_EMIT editingChanged();
}

void TemplateSetList::save()
{
    if (!editing())
        return;
    // A row the user is still typing in is posted first, or its last changes might not be among
    // the rows packed below.
    if (m_working.state() != MemTable::State::Browse && m_working.state() != MemTable::State::Inactive)
        m_working.post();
    // Written in the list's own form, whichever form the template was read in.
    const QString packet = packetOf(rowsOf(m_working), m_withSeq);
    const int seq = m_editingSeq;
    const bool wasFiltered = templateFilter();
    setTemplateFilter(false); // the blank template is edited like any other
    // Runs on every way out, errors included. A row left half written is cancelled before the
    // filter comes back. Since m_editingSeq is cleared only after the post, a failed save leaves
    // the edit open and it can be saved again.
    const auto restoreFilter = qScopeGuard([&] {
        if (m_table.state() == MemTable::State::Edit || m_table.state() == MemTable::State::Insert)
            m_table.cancel();
        setTemplateFilter(wasFiltered);
    });
    if (m_editingNew) {
        m_table.append();
        m_table.setValue(kSeq, seq);
    } else {
        const int row = rowOfSeq(m_table, seq);
        if (row < 0)
            throw AppError(QStringLiteral("%1: no template %2").arg(m_name).arg(seq));
        // Record numbers count from 1 and view rows from 0, so row 0 is record 1. The view row is
        // right here because the filter is off.
        m_table.setRecNo(row + 1);
        m_table.edit();
    }
    m_table.setAsString(kTemplateFields, packet);
    m_table.post();
    m_editingSeq = -1;
    m_editingNew = false;
    Q_EMIT editingChanged();
}

void TemplateSetList::cancel()
{
    if (!editing())
        return;
    // Only the working list has an unfinished row to cancel; the template's own row is not written
    // before save.
    if (m_working.state() == MemTable::State::Edit || m_working.state() == MemTable::State::Insert)
        m_working.cancel();
    endEdit();
}

void TemplateSetList::endEdit()
{
    if (!editing())
        return;
    m_editingSeq = -1;
    m_editingNew = false;
    Q_EMIT editingChanged();
}

void TemplateSetList::unmapCurrent(const QString &focusedField)
{
    // Does nothing without a current row, when another field has the focus, or when the row has no
    // column to lose, so no needless post is made.
    if (!m_working.active() || m_working.recordCount() == 0)
        return;
    if (focusedField.compare(kTargetField, Qt::CaseInsensitive) != 0 && focusedField.compare(kMappedField, Qt::CaseInsensitive) != 0)
        return;
    if (m_working.asString(kMappedField).isEmpty())
        return;
    m_working.edit();
    m_working.setValue(kMappedField, QVariant());
    m_working.post();
}

void TemplateSetList::remove(int seq)
{
    if (seq == 0)
        throw AppError(QStringLiteral("This record is Undeleteable."));
    // A view row is enough, since the filter hides only the blank template, which was refused
    // above. An unknown number is ignored without an error.
    const int row = rowOfSeq(m_table, seq);
    if (row < 0)
        return;
    if (m_editingSeq == seq)
        endEdit();
    // The working list is emptied when it holds the deleted template, so that it does not go on
    // showing a mapping that no longer exists.
    if (m_shownSeq == seq) {
        m_shownSeq = -1;
        defineWorking();
    }
    m_table.setRecNo(row + 1);
    m_table.remove();
}

QList<TemplateRow> TemplateRowsOf(const QString &packet)
{
    MemTable list;
    readMappingList(list, packet);
    return rowsOf(list);
}

bool KeyFieldPasses(const QList<TemplateRow> &rows, const QString &field,
                    const std::function<QString(const QString &column)> &cell)
{
    // The first row for the field decides, and names must match in letter case. Mapped to a column
    // whose cell is "  ", the test fails; with no column mapped it passes without reading a cell.
    for (const TemplateRow &row : rows) {
        if (row.target != field)
            continue;
        const QString column = row.mapped.trimmed();
        if (column.isEmpty())
            return true;
        return !cell(column).trimmed().isEmpty();
    }
    return true;
}
