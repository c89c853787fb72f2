/*
 * Verifies and posts stock values held per project, year and month under an opening stock code.
 * VerifyGLStk rebuilds the document list with one entry per code, ignoring case, and writes the
 * result of its checks on the loaded rows. PostToAccGLStk then has the run call fillRecord, which
 * opens the record of an entry's key and appends or rewrites its detail rows. Both build the
 * mappings anew before using them, and both name a period through projectOf, so that a duplicate
 * found by verification is the row posting will locate.
 */
#include "StockValuePoster.h"

#include "DocumentList.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "KxBizObject.h"
#include "MemTable.h"
#include "SqlText.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QVariantList>

namespace {

using SqlText::QuotedStr;

// Stands for "no project" in the period keys, the duplicate query, the lookup and the written
// field; these must agree, or a posted row would not be found again.
const QString kNoProject = QStringLiteral("----");

} // namespace

StockValuePoster::StockValuePoster(ImportServices &services, KxServer &server, const DocumentKind &kind,
                                   DocumentTables tables, const DocumentSwitches &switches)
    : m_services(services)
    , m_server(server)
    , m_tables(tables)
    , m_switches(switches)
    , m_run(services, server, kind, tables, switches)
{
}

// The trimmed cell comes first, then the mapping's default, then the placeholder, so the result is
// not empty. Needs m_lines to be built.
QString StockValuePoster::projectOf(int row) const
{
    QString project = m_lines->cell(QStringLiteral("Project"), row).trimmed();
    if (project.isEmpty())
        project = m_lines->defaultValue(QStringLiteral("Project"));
    return project.isEmpty() ? kNoProject : project;
}

// The line breaks keep the parts apart: without them project "P1" with year "2024" and project "P"
// with year "12024" would give the same text.
QString StockValuePoster::periodOf(int row) const
{
    return projectOf(row) + QLatin1Char('\n') + m_lines->cell(QStringLiteral("SYear"), row).trimmed() + QLatin1Char('\n')
           + m_lines->cell(QStringLiteral("SMonth"), row).trimmed();
}

// Gives the key of the first record with this code, or an empty text when there is none. The code
// is matched as passed in, without trimming.
QString StockValuePoster::stockKey(const QString &openingStock)
{
    const QString statement = QStringLiteral("SELECT Dockey FROM GL_STOCK  WHERE OPENINGSTOCK=") + QuotedStr(openingStock);
    m_services.context().log(statement);
    MemTable answer;
    HostQuery::open(m_server, statement, answer);
    if (answer.isEmpty())
        return {};
    answer.first();
    return answer.asString(QStringLiteral("Dockey")).trimmed();
}

void StockValuePoster::VerifyGLStk()
{
    MemTable &data = m_tables.cdsData;
    MemTable &docs = m_tables.cdsDocNo;
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, data);
    m_lines = std::make_unique<PostMapping>(m_tables.cdsTarget2, data);
    m_refused = false;
    if (!docs.active())
        DocumentList::define(docs);
    // Unlinked and unfiltered, the loaded rows' view rows are their physical rows in load order.
    DocumentList::unlink(data);
    const bool filtered = data.filtered();
    data.disableControls();
    docs.disableControls();
    data.setFiltered(false);
    docs.setFiltered(false);
    docs.emptyDataSet();
    // Runs on every way out, a failed query included, so the controls do not stay disabled. The
    // loaded rows get their filter back; the rebuilt list stays unfiltered.
    const auto restore = qScopeGuard([&] {
        data.setFiltered(filtered);
        docs.enableControls();
        data.enableControls();
    });

    const int checked = data.fieldByName(QStringLiteral("Checked")).index();
    const int status = data.fieldByName(QStringLiteral("Status")).index();
    const int docChecked = docs.fieldByName(QStringLiteral("Checked")).index();
    const int docAction = docs.fieldByName(QStringLiteral("Action")).index();
    const int docKeyField = docs.fieldByName(QStringLiteral("DocKey")).index();
    QHash<QString, int> entries; // case-folded opening stock code -> row of the document list
    QHash<QString, int> periods;  // the same with project, year and month -> the row that gives it first
    const int rows = data.recordCount();
    for (int row = 0; row < rows; ++row) {
        if (verifyProgress)
            verifyProgress(row + 1, rows);
        DocumentRowCheck check;
        // Stays -1 for a row without a code, and the period and duplicate checks below are then
        // skipped.
        int entry = -1;
        const QString opening = m_header->cell(QStringLiteral("OPENINGSTOCK"), row);
        if (opening.trimmed().isEmpty()) {
            // A row without a code would fall to whichever record came before it.
            check.fail(QStringLiteral("Empty Opening Stock Code"));
        } else {
            // A code that fails here still gets its entry in the list below; the failure is
            // recorded on the row.
            if (!m_services.VerifyRecord(QStringLiteral("GL_STOCK"), QStringLiteral("OPENINGSTOCK"), QString(), opening))
                check.fail(QStringLiteral("Invalid Opening Stock Code"));
            // "abc" and "ABC" share one entry, which keeps the spelling of the row that came
            // first.
            const QString folded = opening.toCaseFolded();
            const auto found = entries.constFind(folded);
            if (found != entries.cend()) {
                entry = *found;
            } else {
                // Asked once for each new code; later rows with it read the key from the list.
                const QString key = stockKey(opening);
                // The values go in by position, so they must follow the field order of the list.
                // The number is taken before the insert below, so entries count 1, 2, 3. A code
                // without a record gets a Null key.
                docs.appendRecord({QStringLiteral("T"), static_cast<int>(entries.size()) + 1, QStringLiteral("IM"), QVariant(),
                                   QVariant(), opening, key.isEmpty() ? QVariant() : QVariant(key), QVariant()});
                entry = docs.recordCount() - 1;
                entries.insert(folded, entry);
            }
        }
        // These two codes are optional: a blank cell passes, and only a filled one is looked up.
        const auto checkCode = [&](const char *target, const char *message) {
            const QString value = m_header->cell(QLatin1String(target), row);
            if (!value.trimmed().isEmpty()
                && !m_services.VerifyRecord(QStringLiteral("GL_STOCK"), QLatin1String(target), QString(), value))
                check.fail(QLatin1String(message));
        };
        checkCode("CLOSINGSTOCK", "Invalid Closing Stock Code");
        checkCode("BALANCESTOCK", "Invalid B/S Stock Code");
        // A record holds one amount per project and period: a second row of the file for it would
        // be passed over, or overwrite the first.
        if (entry >= 0) {
            // If the rows at index 0 and 4 give the same code and period, the second is told
            // "Repeats row 1". Only the first is stored, so a third repeat names row 1 as well.
            const QString period = opening.toCaseFolded() + QLatin1Char('\n') + periodOf(row);
            const auto first = periods.constFind(period);
            if (first != periods.cend())
                check.fail(QStringLiteral("Repeats row %1: the same project, year and month").arg(*first + 1));
            else
                periods.insert(period, row);
        }

        // An entry without a key has no record in Kestrix, so there are no details it could
        // duplicate.
        const QString key = entry >= 0 ? docs.cellText(entry, docKeyField).trimmed() : QString();
        if (!key.isEmpty()) {
            // "-1" marks a blank year or month; the test below then leaves out the query.
            const auto cellOr = [&](const char *target) {
                const QString value = m_lines->cell(QLatin1String(target), row).trimmed();
                return value.isEmpty() ? QStringLiteral("-1") : value;
            };
            const QString year = cellOr("SYear");
            const QString month = cellOr("SMonth");
            if (year != QLatin1String("-1") && month != QLatin1String("-1")) {
                // Ends up true only when the query finds a detail row for this key, project, year
                // and month; otherwise it is taken back below.
                check.duplicate = true;
                const QString condition = QStringLiteral("DOCKEY=%1 AND PROJECT=%2 AND SYEAR=%3 AND SMONTH=%4")
                                              .arg(QuotedStr(key), QuotedStr(projectOf(row)), QuotedStr(year), QuotedStr(month));
                if (m_services.VerifyRecord(QStringLiteral("GL_STOCKDTL"), QStringLiteral("DOCKEY"), condition, key))
                    check.note(QStringLiteral("Duplicate GL Stock Detail..."));
                else
                    check.duplicate = false;
            }
        }

        if (check.passed()) {
            data.setCell(row, status, QStringLiteral("Ok"));
            continue;
        }
        data.setCell(row, checked, QStringLiteral("F"));
        data.setCell(row, status, check.text());
        // The entry index is valid here, since duplicate is set only where the entry has a key.
        // One such row turns the whole entry to "RR". A duplicate that also has an error stays
        // unticked and counts as refused.
        if (m_switches.autoReplace && check.duplicate && !check.error) {
            data.setCell(row, checked, QStringLiteral("T"));
            docs.setCell(entry, docChecked, QStringLiteral("T"));
            docs.setCell(entry, docAction, QStringLiteral("RR"));
        } else {
            m_refused = true;
        }
        if (m_switches.automatic)
            m_services.context().log(QStringLiteral("Verify - GL_STOCK : Error - %1").arg(check.text().trimmed()));
    }
}

DocumentPostOutcome StockValuePoster::PostToAccGLStk()
{
    // Built again here, so posting does not depend on the mappings verification left behind.
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, m_tables.cdsData);
    m_lines = std::make_unique<PostMapping>(m_tables.cdsTarget2, m_tables.cdsData);
    return m_run.run(QStringLiteral("PostToAccGLStk"),
                     [this](KxBizObject &bizObject, const DocumentPostRun::Document &entry) { fillRecord(bizObject, entry); });
}

void StockValuePoster::fillRecord(KxBizObject &bizObject, const DocumentPostRun::Document &entry)
{
    KxDataSet &detail = bizObject.DataSets().Find(QStringLiteral("cdsDocDetail"));
    // The key must be set before Open, which loads the record whose details are searched below.
    bizObject.Params().Find(QStringLiteral("DocKey")).SetAsString(entry.docKey);
    bizObject.Open();
    bizObject.Edit();
    QSet<QString> written;
    // Details of the record that no row of the file names are left as they are.
    for (int row : entry.rows) {
        // A repeated period was refused at verification: the first row of it stands.
        const QString period = periodOf(row);
        if (written.contains(period))
            continue;
        written.insert(period);
        // The order must match the field names given to Locate, and the texts are trimmed as in
        // periodOf.
        const QVariantList values {projectOf(row), m_lines->cell(QStringLiteral("SYear"), row).trimmed(),
                                   m_lines->cell(QStringLiteral("SMonth"), row).trimmed()};
        // A period not yet in the record is appended. One already there is rewritten with
        // automatic replacement on, and otherwise kept as it stands without a message.
        if (!detail.Locate(QStringLiteral("Project;SYear;SMonth"), values, false, false)) {
            detail.Append();
            MapStockValueDetail(detail, row);
        } else if (m_switches.autoReplace) {
            detail.Edit();
            MapStockValueDetail(detail, row);
        }
    }
}

// The caller must have called Append or Edit first: the fields go to that pending row, and the
// Post at the end completes it.
void StockValuePoster::MapStockValueDetail(KxDataSet &detail, int row)
{
    // Mapped fields are written in mapping order, the project among them when it is mapped; the
    // placeholder therefore has to come after this loop.
    for (const PostMapping::Row &line : m_lines->rows())
        PostFieldRule::write(m_services, detail, *m_lines, line, row, PostFieldRule::Form::Line);
    // The row is found again by the project it was matched by, also when the file gives none.
    if (m_lines->cell(QStringLiteral("Project"), row).trimmed().isEmpty() && m_lines->defaultValue(QStringLiteral("Project")).isEmpty())
        detail.FindField(QStringLiteral("Project")).SetAsString(kNoProject);
    detail.Post();
}
