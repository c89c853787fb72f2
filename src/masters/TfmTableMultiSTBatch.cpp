/*
 * Supplies what is particular to stock batches on top of MasterDetailWindow: data set names,
 * left-out fields, defaults, the duplicate check and how lines are written. Each line takes a
 * single value, from the first field of the detail list, and rows with an empty cell there give no
 * line.
 */
#include "TfmTableMultiSTBatch.h"

#include "KxDataSet.h"
#include "KxField.h"

#include <QStringList>

namespace {

// Case is ignored because the lists mix spellings such as "AUTOKEY" and "DocNoSetKey".
bool listed(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

ImportWindowSettings TfmTableMultiSTBatch::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(815, 530);
    // The action belongs to the batch, in the document list: the rows carry none.
    settings.controlColumns = {controlColumn(QStringLiteral("Checked"), FieldType::String, 1), controlColumn(QStringLiteral("Status"), FieldType::Memo)};
    settings.templateName = QStringLiteral("%1-cdsMaster.xml");
    settings.mustMap = {QStringLiteral("CODE")};
    settings.verifyScope = ImportWindowSettings::VerifyScope::EveryRow;
    settings.verifyInShowWait = false; // the window's own verification runs inside ShowWait
    settings.accessRange = false;
    settings.accessAutoIncPlain = true;
    settings.toFollowsLoad = false;
    settings.postAfterVerifyOnly = true;
    settings.gridTools = ImportWindowSettings::CopyCell;
    settings.verifyErrorLog = QStringLiteral("Verify - Error - %2");
    return settings;
}

TfmTableMultiSTBatch::TfmTableMultiSTBatch(ImportHost &host, QWidget *parent)
    : MasterDetailWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmTableMultiSTBatch"));
    FormCreate();
}

QString TfmTableMultiSTBatch::hostDataSetName() const
{
    return QStringLiteral("Main");
}

QString TfmTableMultiSTBatch::detailDataSetName() const
{
    return QStringLiteral("BatchItem");
}

bool TfmTableMultiSTBatch::IsExclude(const QString &fieldName) const
{
    static const QStringList names {QStringLiteral("AUTOKEY"), QStringLiteral("ISACTIVE"), QStringLiteral("ROWVER"),
                                    QStringLiteral("DocNoSetKey"), QStringLiteral("BatchItem")};
    return listed(names, fieldName);
}

bool TfmTableMultiSTBatch::IsDetailExclude(const QString &fieldName) const
{
    static const QStringList names {QStringLiteral("AUTOKEY"), QStringLiteral("PARENTKEY")};
    return listed(names, fieldName);
}

QVariant TfmTableMultiSTBatch::GetDefaultValue(const QString &fieldName) const
{
    // Upper-casing lets any spelling of the field match. A field without a default gets an empty
    // string, which is still a valid QVariant, not a Null one.
    const QString name = fieldName.toUpper();
    if (name == QLatin1String("PRINTABLE"))
        return QStringLiteral("T");
    if (name == QLatin1String("OISACTIVE"))
        return QStringLiteral("1");
    return QString(QLatin1String(""));
}

QString TfmTableMultiSTBatch::duplicateTable() const
{
    return QStringLiteral("ST_BATCH");
}

QString TfmTableMultiSTBatch::duplicateMessage() const
{
    return QStringLiteral("Duplicate Batch No - ");
}

QStringList TfmTableMultiSTBatch::gridFrontColumns() const
{
    // Status follows the file's first column, which usually names the batch.
    const int sourceColumns = cdsData.fieldCount() - int(windowSettings().controlColumns.size());
    // cdsData holds the file's columns together with the two control columns: 7 fields mean 5 from
    // the file. At 2 or fewer there is no file column, so field 0 must not be taken for one.
    if (sourceColumns <= 0)
        return {QStringLiteral("Checked"), QStringLiteral("Status")};
    // For a file starting with "BatchNo" the order is Checked, BatchNo, Status.
    return {QStringLiteral("Checked"), cdsData.fieldDef(0).name, QStringLiteral("Status")};
}

void TfmTableMultiSTBatch::writeDetailLines(const QList<int> &rows)
{
    // Without a mapped first field the batch gets no lines at all, even if later detail fields are
    // mapped.
    const QList<DetailRow> list = detailRows();
    if (list.isEmpty() || list.first().mapped.isEmpty())
        return;
    const DetailRow &first = list.first();
    for (int row : rows) {
        // Rows whose cells are "A1", "" and "B2" give two lines, for A1 and B2. The default of the
        // detail field is not used.
        const QString cell = cellAt(row, first);
        if (cell.isEmpty())
            continue;
        // Each line is posted before the next one is appended.
        lDocDetail->Append();
        lDocDetail->FindField(first.target).SetAsString(cell);
        lDocDetail->Post();
    }
}
