/*
 * Posts documents from the list one after another through a single business object and records how
 * each fared. run groups the loaded rows by document key before its loop, then hands each ticked
 * document with its rows to the caller's fill, saves the record and writes Ok or Fail on the list.
 * PostMapping, a copy of the mapping list with its columns already resolved, and PostFieldRule
 * settle which cell or default reaches a field. An AppError from fill or Save costs that document
 * alone, and the loop goes on. setRange belongs before run; the counts end in DocumentPostOutcome,
 * which closingMessage puts into words.
 */
#include "DocumentPostRun.h"

#include "AppError.h"
#include "DocumentFieldRules.h"
#include "ImportServices.h"
#include "KxServer.h"
#include "MemTable.h"
#include "TextUtils.h"
#include "ViewRows.h"

#include <QScopeGuard>
#include <QStringList>

namespace {

// Number and code never run into each other across the unit separator, which no cell holds.
const QChar kSeparator(0x1f);

// A negative field reads as empty text, so callers can pass the index of a column that was not
// found without testing it first.
QString text(const MemTable &table, int physicalRow, int field)
{
    return field < 0 ? QString() : table.physicalText(physicalRow, field);
}

} // namespace

// --- mapping -------------------------------------------------------------------------------------

PostMapping::PostMapping(MemTable &list, const MemTable &cdsData)
    : m_data(cdsData)
{
    const int target = list.fieldByName(QStringLiteral("TargetField")).index();
    const int mapped = list.fieldByName(QStringLiteral("MappedField")).index();
    const int preset = list.fieldByName(QStringLiteral("DefaultValue")).index();
    for (int physical = 0; physical < list.physicalCount(); ++physical) {
        Row row;
        row.target = list.physicalText(physical, target);
        const QString column = list.physicalText(physical, mapped).trimmed();
        if (!column.isEmpty()) {
            // Resolved once here, so reading a cell later needs no search by name. A column the
            // data lacks stops the construction; otherwise its cells would pass for blank ones and
            // defaults would be posted in their place.
            row.column = cdsData.fieldIndex(column);
            if (row.column < 0)
                throw AppError(QStringLiteral("%1 is mapped to the column %2, which the loaded rows do not have.")
                                   .arg(row.target, CutValue(column)));
        }
        row.defaultValue = list.physicalText(physical, preset).trimmed();
        // The first row of a target is the one the lookups find.
        const QString key = row.target.toCaseFolded();
        // The index holds positions, not pointers, because m_rows still grows. With DocNo in row 0
        // and docno in row 3, lookups find row 0, yet row 3 stays in m_rows.
        if (!m_index.contains(key))
            m_index.insert(key, static_cast<int>(m_rows.size()));
        m_rows.append(row);
    }
}

// Null for a target the list does not name. The pointer leads into m_rows, so it must not outlive
// the mapping.
const PostMapping::Row *PostMapping::find(const QString &target) const
{
    const auto found = m_index.constFind(target.toCaseFolded());
    return found == m_index.cend() ? nullptr : &m_rows.at(*found);
}

// A target that has just a default value is not mapped.
bool PostMapping::mapped(const QString &target) const
{
    const Row *row = find(target);
    return row && row->column >= 0;
}

// Empty text can mean an unlisted target, one without a column or a blank cell; mapped tells the
// last from the others.
QString PostMapping::cell(const QString &target, int physicalRow) const
{
    const Row *row = find(target);
    return row ? cell(*row, physicalRow) : QString();
}

QString PostMapping::cell(const Row &row, int physicalRow) const
{
    return text(m_data, physicalRow, row.column);
}

QString PostMapping::defaultValue(const QString &target) const
{
    const Row *row = find(target);
    return row ? row->defaultValue : QString();
}

// --- field rule ----------------------------------------------------------------------------------

namespace PostFieldRule {

// A marker still standing as the default means a column was required and no value came from one.
// Throwing it out of fill makes run close the record unsaved.
void writeDefault(KxDataSet &dataSet, const QString &target, const QString &value)
{
    if (DocumentFieldRules::isMustMapMarker(value))
        throw AppError(target + QStringLiteral(" - ") + DocumentFieldRules::MustMapMarker);
    dataSet.FindField(target).SetAsString(value);
}

void write(ImportServices &services, KxDataSet &dataSet, const PostMapping &mapping, const PostMapping::Row &row,
           int physicalRow, Form form)
{
    // With neither column nor default the field is not touched, so it keeps whatever the record
    // already holds.
    if (row.column < 0 && row.defaultValue.isEmpty())
        return;
    const QString value = mapping.cell(row, physicalRow).trimmed();
    if (!value.isEmpty()) {
        KxField &field = dataSet.FindField(row.target);
        field.SetAsString(services.CheckRTF(static_cast<int>(field.DataType()), value, row.target));
        return;
    }
    // Here the cell was blank or there is no column. A mapped column with a blank cell and no
    // default writes empty text in the header form, clearing the field, while any other form
    // leaves the field alone. With a default of "1" both write "1".
    if (form == Form::Header || !row.defaultValue.isEmpty())
        writeDefault(dataSet, row.target, row.defaultValue);
}

} // namespace PostFieldRule

// --- outcome -------------------------------------------------------------------------------------

MessageRequest DocumentPostOutcome::closingMessage() const
{
    MessageRequest request;
    const QString notKnockedOffLine = QStringLiteral("%1 knock-off row(s) named a document with nothing outstanding and were not "
                                                     "knocked off: the log names each.")
                                          .arg(notKnockedOff);
    // The test for more than zero matters: with no documents, posted equals documents as well and
    // the message would claim success.
    if (documents > 0 && posted == documents) {
        request.kind = notKnockedOff > 0 ? MessageRequest::Kind::Warning : MessageRequest::Kind::Information;
        request.text = QStringLiteral("Record(s) successfully posted to database");
        if (notKnockedOff > 0)
            request.text += QLatin1Char('\n') + notKnockedOffLine;
        return request;
    }
    request.kind = MessageRequest::Kind::Warning;
    if (documents == 0) {
        request.text = QStringLiteral("No document was posted: no document lies in the record range.");
        return request;
    }
    QStringList lines;
    // Failed covers the refused and the unticked documents: of 10 documents with 6 posted and 1
    // not reached, 3 failed. The lines below split that figure up, each appearing only when its
    // count is above zero.
    lines << QStringLiteral("%1 of %2 document(s) posted, %3 failed.").arg(posted).arg(documents).arg(documents - posted - notReached)
          << QStringLiteral("Each failed document shows \"Fail\" in the Status column of the document list.");
    if (notReached > 0)
        lines << QStringLiteral("%1 not posted: the posting was stopped before them.").arg(notReached);
    if (refused > 0)
        lines << QStringLiteral("%1 could not be saved: the Status column of its rows gives Kestrix's reason.").arg(refused);
    if (unticked > 0)
        lines << QStringLiteral("%1 without a ticked row: the Status of its rows gives the reason.").arg(unticked);
    if (notKnockedOff > 0)
        lines << notKnockedOffLine;
    request.text = lines.join(QLatin1Char('\n'));
    return request;
}

// --- the loop ------------------------------------------------------------------------------------

DocumentPostRun::DocumentPostRun(ImportServices &services, KxServer &server, const DocumentKind &kind,
                                 DocumentTables tables, const DocumentSwitches &switches)
    : m_services(services)
    , m_server(server)
    , m_kind(kind)
    , m_tables(tables)
    , m_switches(switches)
{
}

// Both ends belong to the range and are compared with a document's Seq, not its position in the
// list. With from above to, no document qualifies.
void DocumentPostRun::setRange(int from, int to)
{
    m_from = from;
    m_to = to;
}

// Must be built exactly as groupKey in run, or documents lose their rows. A cell " INV-1 " with
// company "C01" gives "inv-1", the separator, then "c01".
QString DocumentPostRun::rowKey(int physicalRow, int keyColumn, int coColumn) const
{
    QString key = text(m_tables.cdsData, physicalRow, keyColumn).trimmed().toCaseFolded();
    if (coColumn >= 0)
        key += kSeparator + text(m_tables.cdsData, physicalRow, coColumn).trimmed().toCaseFolded();
    return key;
}

QHash<QString, QList<int>> DocumentPostRun::groupRows() const
{
    // The rows of a document are those the link shows under it: the cell of the linked column
    // (and the resolved company code) equal to the document's, without regard to case.
    const QString column = m_services.GetMapField(m_tables.cdsTarget, m_kind.link.target);
    const int keyColumn = column.isEmpty() ? -1 : m_tables.cdsData.fieldIndex(column);
    const int coColumn = m_kind.link.withCompany ? m_tables.cdsData.fieldIndex(QStringLiteral("_CoCode")) : -1;
    QHash<QString, QList<int>> groups;
    // Without a linked column every document finds no rows, and run counts it as unticked.
    if (keyColumn < 0)
        return groups;
    // Row numbers are appended in ascending physical order, which is the order fill receives them
    // in.
    for (int physical = 0; physical < m_tables.cdsData.physicalCount(); ++physical)
        groups[rowKey(physical, keyColumn, coColumn)].append(physical);
    return groups;
}

// Puts the reason on the document's rows, replacing their Status; the document itself shows just
// the "Fail" that run writes.
void DocumentPostRun::reportOnRows(const Document &document, const QString &message)
{
    // Standing on the document shows its rows where the loaded rows follow the document list.
    m_tables.cdsDocNo.locate(QStringLiteral("Seq"), document.seq);
    MemTable &cdsData = m_tables.cdsData;
    const int status = cdsData.fieldByName(QStringLiteral("Status")).index();
    ViewRows::forEach(cdsData, document.rows, [&](int) {
        cdsData.edit();
        cdsData.setValue(status, message);
        cdsData.post();
        return true;
    });
}

DocumentPostOutcome DocumentPostRun::run(const QString &functionName, const Fill &fill, const QString &mode)
{
    m_services.context().log(QStringLiteral("Function : ") + functionName + QStringLiteral("...") + mode);
    MemTable &docs = m_tables.cdsDocNo;
    MemTable &data = m_tables.cdsData;
    const QString bizType = m_kind.bizType;
    std::shared_ptr<KxBizObject> bizObject = m_server.BizObjects().Find(m_kind.businessObject);
    // A missing data set is the server's error, before any document is touched.
    bizObject->DataSets().Find(QStringLiteral("MainDataSet"));
    bizObject->DataSets().Find(m_kind.detailDataSet);

    // Grouped once ahead of the loop, so finding a document's rows is one hash lookup instead of a
    // pass over the loaded rows.
    const QHash<QString, QList<int>> groups = groupRows();
    const int checkedColumn = data.fieldByName(QStringLiteral("Checked")).index();

    // Statuses are written on the documents as they stand, whatever filter the user set.
    const bool wasFiltered = docs.filtered();
    docs.disableControls();
    data.disableControls();
    m_tables.cdsTarget.disableControls();
    m_tables.cdsTarget2.disableControls();
    // The loop and landed address documents by row number in the unfiltered list. Under a filter
    // on Status, writing a status could take a row out of view and shift the numbers after it.
    docs.setFiltered(false);
    // Undoes the settings in reverse order, also when an exception leaves run.
    const auto restore = qScopeGuard([&] {
        docs.setFiltered(wasFiltered);
        m_tables.cdsTarget2.enableControls();
        m_tables.cdsTarget.enableControls();
        data.enableControls();
        docs.enableControls();
    });

    const auto field = [&](const char *name) { return docs.fieldByName(QLatin1String(name)).index(); };
    const int seqField = field("Seq"), checkedField = field("Checked"), actionField = field("Action"),
              statusField = field("Status"), docNoField = field("DocNo"), codeField = field("Code"),
              docKeyField = field("DocKey"), pmField = field("PMCode");
    // Link fields beginning with "DocNo", in any letter case, key the documents by number; a link
    // on "Code" keys them by code. The same choice names the key in the log lines.
    const bool byCode = !m_kind.link.masterFields.startsWith(QLatin1String("DocNo"), Qt::CaseInsensitive);
    const QString keyName = byCode ? QStringLiteral("Code") : QStringLiteral("DocNo");

    DocumentPostOutcome outcome;
    QList<int> landed;
    bool walked = false;
    // Declared after restore: runs first, while the list is still unfiltered.
    const auto untickLanded = qScopeGuard([&] {
        if (walked && outcome.refused == 0 && outcome.notReached == 0)
            return;
        for (int row : std::as_const(landed))
            docs.setCell(row, checkedField, QStringLiteral("F"));
    });
    const int total = docs.recordCount();
    int done = 0;
    bool stopped = false;
    for (int row = 0; row < total; ++row) {
        const int seq = docs.cell(row, seqField).toInt();
        if (seq < m_from || seq > m_to)
            continue;
        // Both conditions are needed: an "Ok" document that is still ticked is posted again, and
        // an unticked one with another status goes on to be counted as unticked.
        if (docs.cellText(row, checkedField) != QLatin1String("T") && docs.cellText(row, statusField) == QLatin1String("Ok"))
            continue; // saved by an earlier run that ended part-way
        // Counted before the stop is asked about, so documents holds the unreached ones too and
        // the subtraction in closingMessage works out.
        ++outcome.documents;
        // Once stop has said yes it is not asked again; the loop runs on merely to count what
        // remains. done counts the documents begun, whereas total is the whole list, so with a
        // narrow range progress ends below total.
        stopped = stopped || (stop && stop(done, total));
        if (stopped) {
            ++outcome.notReached;
            continue;
        }
        if (progress)
            progress(++done, total);
        Document document;
        document.seq = seq;
        document.code = docs.cellText(row, codeField);
        document.key = byCode ? document.code : docs.cellText(row, docNoField);
        document.action = docs.cellText(row, actionField);
        document.docKey = docs.cellText(row, docKeyField).trimmed();
        document.pmCode = docs.cellText(row, pmField).trimmed();
        QString groupKey = document.key.trimmed().toCaseFolded();
        if (m_kind.link.withCompany)
            groupKey += kSeparator + document.code.trimmed().toCaseFolded();
        document.rows = groups.value(groupKey);

        bool anyTicked = false;
        for (int physical : std::as_const(document.rows))
            anyTicked = anyTicked || text(data, physical, checkedColumn) == QLatin1String("T");
        // Two ticks are required, the document's own and that of at least one of its rows. A
        // document without rows therefore fails here, before the business object is touched.
        if (!anyTicked || docs.cellText(row, checkedField) != QLatin1String("T")) {
            ++outcome.unticked;
            docs.setCell(row, statusField, QStringLiteral("Fail"));
            if (m_switches.automatic)
                m_services.context().log(QStringLiteral("Post %1 - %2 : %3 - Fail").arg(bizType, keyName, CutValue(document.key)));
            continue;
        }
        // These lines belong to one document and are logged and counted only after its save.
        // Clearing them here keeps those of a refused document out of the next one's.
        m_notKnockedOff.clear();
        try {
            fill(*bizObject, document);
            bizObject->Save();
            // A document numbered by Kestrix is logged under the number it was given, where a
            // user can find it.
            const QString posted = document.key.trimmed().left(7).toUpper() == QLatin1String("<<NEW>>")
                                       ? bizObject->DataSets().Find(QStringLiteral("MainDataSet")).FindField(keyName).AsString()
                                       : document.key;
            bizObject->Close();
            docs.setCell(row, statusField, QStringLiteral("Ok"));
            landed << row;
            ++outcome.posted;
            for (const QString &line : std::as_const(m_notKnockedOff))
                m_services.context().log(line);
            outcome.notKnockedOff += int(m_notKnockedOff.size());
            if (m_switches.automatic)
                m_services.context().log(QStringLiteral("Post %1 - %2 : %3 - Ok").arg(bizType, keyName, CutValue(posted)));
        } catch (const AppError &error) {
            // Whatever was written goes with the unsaved record: the document is posted whole or
            // not at all.
            try {
                bizObject->Close();
            } catch (const AppError &) {
                // The refusal is what the log must tell; a record that will not close either is
                // opened afresh by the next document's New or Open.
            }
            ++outcome.refused;
            docs.setCell(row, statusField, QStringLiteral("Fail"));
            // Written whether or not the run is automatic, unlike the Ok and unticked lines. It
            // names the key from the list, since the record was closed before its number could be
            // read.
            m_services.context().log(QStringLiteral("Error Post : Message %1 - %2 : %3 - %4")
                                         .arg(bizType, keyName, CutValue(document.key), error.message()));
            reportOnRows(document, error.message());
        }
    }
    // Set only after the last document, so untickLanded can tell a finished loop from one left by
    // an exception.
    walked = true;
    return outcome;
}
