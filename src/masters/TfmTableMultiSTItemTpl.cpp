/*
 * Imports header-and-lines masters whose kind comes from lBizType, with currencies and item
 * templates treated specially. The "With Detail" box is the one switch for lines: it decides
 * whether the detail list is shown, whether lines are written and whether old ones are replaced.
 * Currencies let the user set it and remember the choice, item templates have it ticked but
 * hidden, and other kinds have it hidden and unticked. afterCreate sets that state, and the later
 * methods read it through withDetail.
 */
#include "TfmTableMultiSTItemTpl.h"

#include "ImportGridView.h"
#include "KxDataSet.h"
#include "KxField.h"
#include "OptionStore.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kItemTemplate = QStringLiteral("ST_ITEM_TPL");
const QString kCurrency = QStringLiteral("CURRENCY");
const QString kWithDetailOption = QStringLiteral("WithDtlCurr");
// Shown as the default of fields that must be mapped. The fields GetDefaultValue gives it to are
// the ones in mustMap, so the two places have to change together.
const QString kMustMapMarker = QStringLiteral("Mapping Field can't be empty");

// Ignoring case matters here: "oISACTIVE" in the exclusion list also has to match "OISACTIVE".
bool listed(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

ImportWindowSettings TfmTableMultiSTItemTpl::windowSettings(const QString &bizType)
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(815, 530);
    // Action stays "IM" on every row: the action posting reads is the document's.
    settings.controlColumns = {controlColumn(QStringLiteral("Checked"), FieldType::String, 1), controlColumn(QStringLiteral("Status"), FieldType::Memo),
                               controlColumn(QStringLiteral("Action"), FieldType::String, 2)};
    settings.hiddenControlColumns = {QStringLiteral("Action")};
    settings.templateName = QStringLiteral("%1-cdsMaster.xml");
    settings.mustMap = {QStringLiteral("CODE")};
    // A currency needs CODE, DESCRIPTION and SYMBOL mapped; other kinds need just CODE.
    if (bizType.compare(kCurrency, Qt::CaseInsensitive) == 0)
        settings.mustMap << QStringLiteral("DESCRIPTION") << QStringLiteral("SYMBOL");
    settings.verifyScope = ImportWindowSettings::VerifyScope::EveryRow;
    settings.verifyInShowWait = false; // the window's own verification runs inside ShowWait
    settings.accessAction = QStringLiteral("IM");
    settings.accessRange = false;
    settings.accessAutoIncPlain = true;
    settings.toFollowsLoad = false;
    settings.postAfterVerifyOnly = true;
    settings.gridTools = ImportWindowSettings::CopyCell;
    settings.verifyErrorLog = QStringLiteral("Verify - Error - %2");
    return settings;
}

// The settings are needed to construct the base class, so the business type is read from the host
// here and not from the window's own lBizType.
TfmTableMultiSTItemTpl::TfmTableMultiSTItemTpl(ImportHost &host, QWidget *parent)
    : MasterDetailWindow(host, windowSettings(host.lBizType()), parent)
{
    setObjectName(QStringLiteral("TfmTableMultiSTItemTpl"));
    FormCreate();
}

bool TfmTableMultiSTItemTpl::isCurrency() const
{
    return lBizType.compare(kCurrency, Qt::CaseInsensitive) == 0;
}

void TfmTableMultiSTItemTpl::afterCreate()
{
    MasterDetailWindow::afterCreate();
    cxCBWithDtl = new QCheckBox(QStringLiteral("With Detail"), Panel1);
    cxCBWithDtl->setObjectName(QStringLiteral("cxCBWithDtl"));
    // Puts the box right below the post button. If the button is not in this layout, indexOf gives
    // -1 and the box lands at position 0, the top.
    if (auto *panel = qobject_cast<QVBoxLayout *>(Panel1->layout()))
        panel->insertWidget(panel->indexOf(cxBtnPost) + 1, cxCBWithDtl);
    // Hiding the box does not change its tick, and withDetail looks only at the tick. That is how
    // an item template gets lines without offering a choice.
    cxCBWithDtl->hide();
    if (isCurrency()) {
        cxCBWithDtl->show();
        // Only a stored "T" ticks the box; any other value leaves it off.
        cxCBWithDtl->setChecked(ReadOption(host.sOptionPath(), kWithDetailOption) == QLatin1String("T"));
    } else if (lBizType.compare(kItemTemplate, Qt::CaseInsensitive) == 0) {
        cxCBWithDtl->setChecked(true);
    }
    // clicked comes from the user and not from setChecked, so setting the state in code never
    // writes the option.
    connect(cxCBWithDtl, &QCheckBox::clicked, this, [this] { runAction([this] { cxCBWithDtlClick(); }); });
    showDetailList();
}

void TfmTableMultiSTItemTpl::cxCBWithDtlClick()
{
    // The choice is stored for currencies only, the one kind where the box is visible.
    if (isCurrency())
        WriteOption(host.sOptionPath(), kWithDetailOption, withDetail() ? QStringLiteral("T") : QStringLiteral("F"),
                    QStringLiteral("String"));
    showDetailList();
}

bool TfmTableMultiSTItemTpl::withDetail() const
{
    // Until afterCreate has made the box the answer is no.
    return cxCBWithDtl && cxCBWithDtl->isChecked();
}

void TfmTableMultiSTItemTpl::showDetailList()
{
    // The list with its navigator.
    cxGridTarget2->parentWidget()->setVisible(withDetail());
}

void TfmTableMultiSTItemTpl::tuneDataGrid()
{
    host.AddLog(QStringLiteral("Grid Tuning - Dataview - Begin..."));
    MasterDetailWindow::tuneDataGrid();
    host.AddLog(QStringLiteral("Grid Tuning - Dataview - End..."));
}

QString TfmTableMultiSTItemTpl::hostDataSetName() const
{
    return QStringLiteral("MainDataSet");
}

QString TfmTableMultiSTItemTpl::detailDataSetName() const
{
    // Every kind other than the item template names the currency rate set, including kinds that
    // write no lines.
    return lBizType.compare(kItemTemplate, Qt::CaseInsensitive) == 0 ? QStringLiteral("cdsItemTplDtl")
                                                                      : QStringLiteral("cdsCurrencyRate");
}

bool TfmTableMultiSTItemTpl::IsExclude(const QString &fieldName) const
{
    static const QStringList names {QStringLiteral("AUTOKEY"),       QStringLiteral("oISACTIVE"),     QStringLiteral("ROWVER"),
                                    QStringLiteral("DocNoSetKey"),   QStringLiteral("sdsItemTplDtl"), QStringLiteral("LASTMODIFIED"),
                                    QStringLiteral("DESCRIPTION3"),  QStringLiteral("FCLOSSACCOUNT"), QStringLiteral("FCGAINACCOUNT"),
                                    QStringLiteral("sdsCurrencyRate")};
    return listed(names, fieldName);
}

bool TfmTableMultiSTItemTpl::IsDetailExclude(const QString &fieldName) const
{
    static const QStringList names {QStringLiteral("DTLKEY"), QStringLiteral("PARENTKEY"), QStringLiteral("RATE"),
                                    QStringLiteral("SQTY"),   QStringLiteral("SUOMQTY"),   QStringLiteral("CODE")};
    return listed(names, fieldName);
}

QVariant TfmTableMultiSTItemTpl::GetDefaultValue(const QString &fieldName) const
{
    const QString name = fieldName.toUpper();
    if (name == QLatin1String("ISACTIVE") || name == QLatin1String("PRINTABLE"))
        return QStringLiteral("T");
    if (name == QLatin1String("UNITAMOUNT") || name == QLatin1String("AMOUNT"))
        return QStringLiteral("0");
    // QTY must match in full, so "SQTY" does not get this default, while any name ending in RATE
    // does: "BUYINGRATE" starts at "1".
    if (name == QLatin1String("QTY") || name.endsWith(QLatin1String("RATE")))
        return QStringLiteral("1");
    if (name == QLatin1String("CODE")
        || (isCurrency() && (name == QLatin1String("DESCRIPTION") || name == QLatin1String("SYMBOL"))))
        return kMustMapMarker;
    return QString(QLatin1String(""));
}

QString TfmTableMultiSTItemTpl::duplicateTable() const
{
    // The business type doubles as the table name, so a currency is checked against "CURRENCY".
    return lBizType;
}

QString TfmTableMultiSTItemTpl::duplicateMessage() const
{
    return QStringLiteral("Duplicate Code - ");
}

QString TfmTableMultiSTItemTpl::masterSuffix() const
{
    return QStringLiteral("_HDR");
}

QString TfmTableMultiSTItemTpl::detailSuffix() const
{
    return QStringLiteral("_DTL");
}

bool TfmTableMultiSTItemTpl::replacesDetailLines() const
{
    // Follows the same switch as writeDetailLines. If the two differed, a replaced record could
    // have its lines treated as replaced while no new ones are written.
    return withDetail();
}

void TfmTableMultiSTItemTpl::writeDetailLines(const QList<int> &rows)
{
    if (!withDetail())
        return;
    const QList<DetailRow> list = detailRows();
    // Every row makes a line, also one whose cells are all blank: it carries the defaults.
    for (int row : rows) {
        lDocDetail->Append();
        for (const DetailRow &field : list) {
            // A field with neither column nor default is left as Append made it. An unmapped QTY
            // with default "1" is still handed on to writeDetailValue.
            if (field.mapped.isEmpty() && field.defaultValue.isEmpty())
                continue;
            writeDetailValue(lDocDetail->FindField(field.target), field, row);
        }
        // The line is posted once all its fields are set, before the next row appends another.
        lDocDetail->Post();
    }
}
