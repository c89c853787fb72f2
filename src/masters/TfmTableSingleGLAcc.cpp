/*
 * Posts loaded rows as new general-ledger accounts and, apart from that, saves a copy of a delete
 * script. verifyRow checks just the two type columns; postRows tests the record range and runs
 * PostToAcc under ShowWait, where a row gets its mapped fields first and then parent, code and
 * special type. The parent is resolved only at that point, through GLAccountRules. The script has
 * its own path: the link label calls lbPatchClick, which asks for a name and passes it to
 * savePatch.
 */
#include "TfmTableSingleGLAcc.h"

#include "GLAccountPatch.h"
#include "GLAccountRules.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "TfrSpinEditFromTo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCode = QStringLiteral("CODE");
const QString kParent = QStringLiteral("PARENT");
const QString kAccType = QStringLiteral("ACCTYPE");
const QString kSpecialAccType = QStringLiteral("SPECIALACCTYPE");

// A label that reads as a link: hand cursor, underlined while the mouse is over it.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, std::function<void()> clicked, QWidget *parent)
        : QLabel(text, parent)
        , m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        setForegroundRole(QPalette::Link);
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        underline(true);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        underline(false);
        QLabel::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the label that took the press even when the pointer has left it,
        // so the rect test lets the user drag away to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
        QLabel::mouseReleaseEvent(event);
    }

private:
    void underline(bool on)
    {
        QFont shown = font();
        shown.setUnderline(on);
        setFont(shown);
    }
    std::function<void()> m_clicked;
};

} // namespace

ImportWindowSettings TfmTableSingleGLAcc::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(800, 480);
    settings.controlColumns = {
        controlColumn(QStringLiteral("Checked"), FieldType::String, 1),
        controlColumn(QStringLiteral("Status"), FieldType::Memo),
    };
    settings.templateName = QStringLiteral("%1.xml");
    settings.mustMap = GLAccountRules::mustMap();
    settings.verifyScope = ImportWindowSettings::VerifyScope::EveryRow;
    settings.postStart = ImportWindowSettings::PostStart::FromValue;
    settings.failedSave = ImportWindowSettings::FailedSave::StopOrLog;
    // There is nothing to replace here: PostToAcc calls New for each row, and the control columns
    // have no Action to say otherwise.
    settings.hasAutoReplace = false;
    settings.accessRange = true;
    settings.toFollowsLoad = true;
    settings.verifyInShowWait = false;
    settings.postAfterVerifyOnly = true;
    settings.postNeedsCleanVerify = true;
    settings.saveSettingAtPost = false;
    settings.showsDefaults = false;
    settings.recordCounterOnScroll = true;
    settings.hasAutoPost = false;
    settings.hasMarking = false;
    settings.gridTools = 0;
    return settings;
}

TfmTableSingleGLAcc::TfmTableSingleGLAcc(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmTableSingleGLAcc"));
    // Built from the program's own folder, not the working directory, which depends on how the
    // program was started.
    patchSource = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Common/Patch-DelGLAcc.sql2"));
    patchFilePrompt = [this] {
        QFileDialog dialog(this, QStringLiteral("Save As..."), startFolder(),
                           QStringLiteral("SQL Version 2 File (*.sql2);;All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Turns a name typed without an extension, say Patch1, into Patch1.sql2.
        dialog.setDefaultSuffix(QStringLiteral("sql2"));
        dialog.selectFile(QStringLiteral("Patch-DelGLAcc"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Called from this constructor, after the two members above are set, so that virtual calls
    // reach the overrides of this class.
    FormCreate();
}

void TfmTableSingleGLAcc::afterCreate()
{
    // The loaded rows are read as they are: only the navigator's delete takes a row out.
    if (auto *rows = qobject_cast<MemTableModel *>(DBTV->model()))
        rows->setEditable(false);
    lbPatch = new LinkLabel(QStringLiteral("Generate Delete GL Acc Patch"), [this] {
        MessageLayer::runAction(this, [this] { lbPatchClick(); });
    }, Panel1);
    lbPatch->setObjectName(QStringLiteral("lbPatch"));
    lbPatch->setAlignment(Qt::AlignCenter);
    // Panel1 is the label's parent and so deletes it. The cast is unchecked: Panel1 must keep a
    // vertical box layout.
    static_cast<QVBoxLayout *>(Panel1->layout())->addWidget(lbPatch);
}

QString TfmTableSingleGLAcc::hostDataSetName() const
{
    return QStringLiteral("MainDataSet");
}

bool TfmTableSingleGLAcc::IsExclude(const QString &fieldName) const
{
    return GLAccountRules::IsExclude(fieldName);
}

QVariant TfmTableSingleGLAcc::GetDefaultValue(const QString &) const
{
    return QString(QLatin1String(""));
}

// --- verification ----------------------------------------------------------------------------

void TfmTableSingleGLAcc::verifyRow(RowCheck &check)
{
    // The mapped flags travel with the texts so that typeMessages can tell an unmapped column from
    // a blank cell. Code and parent are not looked up here.
    const bool accTypeMapped = !mappedColumn(kAccType).trimmed().isEmpty();
    const bool specialMapped = !mappedColumn(kSpecialAccType).trimmed().isEmpty();
    check.messages = GLAccountRules::typeMessages(accTypeMapped, accTypeMapped ? mappedCell(kAccType) : QString(),
                                                  specialMapped, specialMapped ? mappedCell(kSpecialAccType) : QString());
}

// --- posting ---------------------------------------------------------------------------------

void TfmTableSingleGLAcc::postRows()
{
    if (frSEFT->limited() && frSEFT->fromValue() > frSEFT->toValue()) {
        MessageLayer::error(this, QStringLiteral("The From Record is less then To Record."));
        return;
    }
    host.ShowWait([this] { PostToAcc(); });
}

void TfmTableSingleGLAcc::PostToAcc()
{
    const QList<MappingRow> rows = mappingRows();
    PostRoutine routine;
    routine.dataSet = hostDataSetName();
    routine.keyTarget = kCode;
    routine.begin = [this] { BizObject->New(); };
    routine.writeFields = [this, rows] {
        lMainDataset->FindField(QStringLiteral("DocKey")).SetValue(-1);
        for (const MappingRow &row : rows) {
            // Unmapped targets keep what New gave them, and so do targets whose cell turns out
            // blank further down.
            if (GLAccountRules::PostExclude(row.target) || row.mapped.trimmed().isEmpty())
                continue;
            if (row.column < 0)
                cdsData.fieldByName(row.mapped.trimmed()); // the missing column's own error
            const QString cell = cdsData.asString(row.column).trimmed();
            if (!cell.isEmpty())
                lMainDataset->FindField(row.target).SetAsString(cell);
        }
        const QString parentCell = mappedCell(kParent);
        // The value -1 stands for no parent, both for a blank cell and in the test below. A blank
        // cell whose root account has key 12 thus writes -1 first and then 12; a parent found with
        // key 40 is written once. The lookup happens as the row is written, so a parent that
        // enters Kestrix only later counts as missing.
        qint64 parent = parentCell.trimmed().isEmpty() ? -1 : GLAccountRules::GetParentKey(*ComServer, parentCell);
        KxField &parentField = lMainDataset->FindField(QStringLiteral("Parent"));
        parentField.SetValue(parent);
        if (parent == -1) {
            // No parent in Kestrix (yet): the account goes under the root account of its type.
            parent = GLAccountRules::GetParentKey(*ComServer, GLAccountRules::rootCode(mappedCell(kAccType)));
            parentField.SetValue(parent);
        }
        // Code and special type come after the loop, so these values replace whatever the loop may
        // have put there.
        lMainDataset->FindField(QStringLiteral("Code")).SetAsString(mappedCell(kCode).trimmed());
        lMainDataset->FindField(QStringLiteral("SpecialAccType")).SetAsString(GLAccountRules::specialAccTypeValue(mappedCell(kSpecialAccType)));
    };
    runPostLoop(routine);
}

// --- the delete script -----------------------------------------------------------------------

void TfmTableSingleGLAcc::lbPatchClick()
{
    const QString fileName = patchFilePrompt();
    if (fileName.isEmpty())
        return;
    savePatch(fileName);
}

void TfmTableSingleGLAcc::savePatch(const QString &fileName)
{
    // The function refers to fileName without copying it, so it must have run by the time
    // savePatch returns.
    host.ShowWait([this, &fileName] { GLAccountPatch::copy(patchSource, fileName); });
}
