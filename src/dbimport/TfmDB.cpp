/*
 * A two-page wizard that imports the rows of a workbook or text file into a company database. Page
 * 1 loads the database list, connects to the chosen company and notes its build; page 2 holds the
 * base window's own controls, moved into the wizard. A successful connection test opens the way to
 * page 2, and another choice of database closes it again. There Preverify checks the mapping,
 * verifyRow checks a row and stores the keys found for it, and postRows writes the rows.
 * FDConn_FB, m_buildNo and m_tested carry the result of page 1 over to page 2.
 */
#include "TfmDB.h"

#include "DatabaseCombo.h"
#include "DatabaseList.h"
#include "DbFieldValues.h"
#include "DbGridTools.h"
#include "DbPosting.h"
#include "DbRowChecks.h"
#include "DbTargetRules.h"
#include "EnterMovesFocus.h"
#include "GridTools.h"

#include "AppError.h"
#include "InstallConfig.h"
#include "MessageLayer.h"
#include "MustMapMessage.h"
#include "OptionStore.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMemo = QStringLiteral("Memo");
constexpr int kLabelWidth = 170;

// One row of page 1: a caption of fixed width and its controls.
QWidget *panelRow(const QString &name, const QString &caption, QWidget *buddy, const QList<QWidget *> &controls)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // A null caption, unlike an empty one, makes no label. The row is then indented by the label's
    // width plus the gap that would have followed it, so its controls line up with those of the
    // captioned rows.
    if (!caption.isNull()) {
        auto *label = new QLabel(caption, row);
        label->setMinimumWidth(kLabelWidth);
        if (buddy)
            label->setBuddy(buddy);
        layout->addWidget(label);
    } else {
        layout->addSpacing(kLabelWidth + layout->spacing());
    }
    // Only controls with an expanding policy take the spare width: on the file row the edit grows
    // and the button beside it keeps its size.
    for (QWidget *control : controls)
        layout->addWidget(control, control->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? 1 : 0);
    layout->addStretch(0);
    return row;
}

void setBlue(QLabel *label)
{
    label->setStyleSheet(QStringLiteral("color: blue;"));
}

} // namespace

ImportWindowSettings TfmDB::windowSettings()
{
    // This is evaluated as an argument of the base constructor, before any member of this window
    // exists, so nothing here may depend on the window's state.
    ImportWindowSettings settings;
    settings.controlColumns = {
        controlColumn(QStringLiteral("Checked"), FieldType::String, 1),
        controlColumn(QStringLiteral("Status"), FieldType::Memo),
        controlColumn(QStringLiteral("Action"), FieldType::String, 2),
        controlColumn(QStringLiteral("ARAPCoCode"), FieldType::String, 10),
        controlColumn(QStringLiteral("DocKey"), FieldType::Integer),
    };
    // verifyRow fills ARAPCoCode and DocKey for each row it can resolve. They are kept out of the
    // user's sight, while Checked and Status stay visible.
    settings.hiddenControlColumns = {QStringLiteral("Action"), QStringLiteral("ARAPCoCode"), QStringLiteral("DocKey")};
    settings.lookupColumns = {QStringLiteral("ARAPCoCode"), QStringLiteral("DocKey")};
    settings.templateName = QStringLiteral("%1.xml");
    settings.hasAutoReplace = false;
    settings.hasAutoPost = false;
    settings.postAfterVerifyOnly = true;
    settings.saveSettingAtPost = false;
    settings.unmapNeedsFocusedName = true;
    return settings;
}

TfmDB::TfmDB(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmDB"));
    ATagType = host.ATagType();
    // An empty result means that nothing was chosen, and btnDCFClick then leaves the current file
    // as it is.
    dcfPrompt = [this] {
        QFileDialog dialog(this, QStringLiteral("Select Kestrix DCF File..."), QStringLiteral("."),
                           QStringLiteral("DCF File (*.DCF *.dcf);;All File (*)"));
        dialog.setDefaultSuffix(QStringLiteral("DCF"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // Cancel gives nullopt, which is not the same as accepting an empty text:
    // btnDefaultPasswordClick stores the empty text but does nothing on Cancel.
    passwordPrompt = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Default Database Password"),
                                                   QStringLiteral("Password used when a database entry has none:"),
                                                   QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    DatabaseList::defineTable(cdsDCF);
    buildWizard();
    adaptStepPanel();
    new EnterMovesFocus(this);
    FormCreate();
    // Decorate: the last list file and database that connected.
    edDCF->setText(ReadOption(host.sOptionPath(), QStringLiteral("LastDCF")));
    // The remembered database is only shown here, not chosen in the combo. The user still has to
    // pick a company and test it before Next opens.
    lbDB->setText(ReadOption(host.sOptionPath(), QStringLiteral("LastDB")));
}

TfmDB::~TfmDB() = default;

// --- layout ----------------------------------------------------------------------------------

void TfmDB::buildWizard()
{
    // The skeleton's controls become the wizard's second page.
    auto *outer = static_cast<QBoxLayout *>(layout());
    // The base layout must be a box layout with the skeleton as its first item. Deleting the
    // layout item does not delete the widget it held, so the widget is read out first and given a
    // new parent when it is added to page 2 below.
    QLayoutItem *item = outer->takeAt(0);
    QWidget *skeleton = item->widget();
    delete item;

    dxWC1 = new QWidget(this);
    dxWC1->setObjectName(QStringLiteral("dxWC1"));
    auto *wizard = new QVBoxLayout(dxWC1);
    wizard->setContentsMargins(0, 0, 0, 0);
    wizard->setSpacing(0);

    auto *header = new QWidget(dxWC1);
    header->setObjectName(QStringLiteral("dxWC1Header"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto *headerLayout = new QVBoxLayout(header);
    lbPageTitle = new QLabel(header);
    lbPageTitle->setObjectName(QStringLiteral("lbPageTitle"));
    QFont bold = lbPageTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lbPageTitle->setFont(bold);
    lbPageDescription = new QLabel(header);
    lbPageDescription->setObjectName(QStringLiteral("lbPageDescription"));
    headerLayout->addWidget(lbPageTitle);
    headerLayout->addWidget(lbPageDescription);
    wizard->addWidget(header);

    dxWCPages = new QStackedWidget(dxWC1);
    dxWCPages->setObjectName(QStringLiteral("dxWCPages"));
    dxWizardControlPage1 = buildPage1();
    dxWizardControlPage2 = new QWidget;
    dxWizardControlPage2->setObjectName(QStringLiteral("dxWizardControlPage2"));
    auto *page2 = new QVBoxLayout(dxWizardControlPage2);
    page2->setContentsMargins(0, 0, 0, 0);
    page2->addWidget(skeleton);
    // The order of these two calls fixes the page numbers: index 0 is the connection page and
    // index 1 the import page. setPage, nextPage, previousPage and dxWC1PageChanged all compare
    // with these numbers.
    dxWCPages->addWidget(dxWizardControlPage1);
    dxWCPages->addWidget(dxWizardControlPage2);
    wizard->addWidget(dxWCPages, 1);

    auto *footer = new QWidget(dxWC1);
    footer->setObjectName(QStringLiteral("dxWC1Footer"));
    auto *buttons = new QHBoxLayout(footer);
    lbInfo = new QLabel(footer);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    setBlue(lbInfo);
    buttons->addWidget(lbInfo, 1);
    btnBack = new QPushButton(QStringLiteral("< &Back"), footer);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("&Next >"), footer);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnFinish = new QPushButton(QStringLiteral("&Finish"), footer);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnFinish->setEnabled(false);
    for (QPushButton *button : {btnBack, btnNext, btnFinish}) {
        // In a dialog an auto-default button can be pressed by Enter while another control has the
        // focus, which would change the page in the middle of an entry.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    wizard->addWidget(footer);
    connect(btnBack, &QPushButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { previousPage(); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { nextPage(); }); });

    outer->addWidget(dxWC1);
    btnNext->setEnabled(false);
    // The stack already shows index 0, so this only sets the titles and buttons; setPage sees no
    // change and does not run dxWC1PageChanged.
    setPage(0);
}

QSize TfmDB::sizeHint() const
{
    // The base hint covers the skeleton, which is now only a page, so it is widened to fit page 1
    // and the wizard's frame is added on top.
    const QSize pages = TfmImportWindow::sizeHint().expandedTo(dxWizardControlPage1->sizeHint());
    // The wizard's header and buttons above and below the pages, its margins beside them.
    const QMargins outer = layout()->contentsMargins() + dxWC1->layout()->contentsMargins();
    // The wizard's own hint less that of its pages leaves the header and footer: with hints of 620
    // and 500, 120 is added to the page height. A negative difference counts as 0.
    const int chrome = dxWC1->sizeHint().height() - dxWCPages->sizeHint().height();
    return {pages.width() + outer.left() + outer.right(), pages.height() + qMax(chrome, 0) + outer.top() + outer.bottom()};
}

QWidget *TfmDB::buildPage1()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dxWizardControlPage1"));
    auto *rows = new QVBoxLayout(page);
    rows->setContentsMargins(24, 16, 24, 16);

    edDCF = new QLineEdit(page);
    edDCF->setObjectName(QStringLiteral("edDCF"));
    edDCF->setMinimumWidth(360);
    edDCF->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnDCF = new QToolButton(page);
    btnDCF->setObjectName(QStringLiteral("btnDCF"));
    btnDCF->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnDCF->setToolTip(QStringLiteral("Select Kestrix DCF File..."));
    rows->addWidget(panelRow(QStringLiteral("Panel3"), QStringLiteral("&Kestrix DCF file"), edDCF, {edDCF, btnDCF}));

    const auto valueLabel = [page](const char *name) {
        auto *label = new QLabel(page);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return label;
    };
    lbServer = valueLabel("lbServer");
    rows->addWidget(panelRow(QStringLiteral("Panel4"), QStringLiteral("Server Name/IP Address"), nullptr, {lbServer}));
    lbDBFolder = valueLabel("lbDBFolder");
    rows->addWidget(panelRow(QStringLiteral("Panel5"), QStringLiteral("Database Folder"), nullptr, {lbDBFolder}));
    lbDB = valueLabel("lbDB");
    edDatabase = new DatabaseCombo(page);
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    edDatabase->setMinimumWidth(300);
    edDatabase->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The caption's buddy is the combo on the next row, not the label beside it, so the caption's
    // shortcut key moves the focus to the combo.
    rows->addWidget(panelRow(QStringLiteral("Panel6"), QStringLiteral("&Database Filename"), edDatabase, {lbDB}));
    btnSQLTest = new QPushButton(QStringLiteral("Test &Connection..."), page);
    btnSQLTest->setObjectName(QStringLiteral("btnSQLTest"));
    btnSQLTest->setEnabled(false);
    rows->addWidget(panelRow(QStringLiteral("Panel7"), QString(), nullptr, {edDatabase, btnSQLTest}));
    auto *testHint = new QLabel(QStringLiteral("Choose the company, then \"Test Connection...\": \"Next >\" opens once it connects."), page);
    testHint->setObjectName(QStringLiteral("lbTestHint"));
    rows->addWidget(panelRow(QStringLiteral("pnlTestHint"), QString(), nullptr, {testHint}));
    lbRemark = valueLabel("lbRemark");
    rows->addWidget(panelRow(QStringLiteral("Panel8"), QStringLiteral("Remark"), nullptr, {lbRemark}));
    btnDefaultPassword = new QPushButton(QStringLiteral("Default &Password..."), page);
    btnDefaultPassword->setObjectName(QStringLiteral("btnDefaultPassword"));
    btnDefaultPassword->setToolTip(QStringLiteral("The database password used when the chosen database has none"));
    rows->addWidget(panelRow(QStringLiteral("pnlDefaultPassword"), QString(), nullptr, {btnDefaultPassword}));
    rows->addWidget(buildPatchPanel());
    rows->addStretch(1);

    connect(btnDCF, &QToolButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { btnDCFClick(); }); });
    // The list is read again each time the pop-up opens, so a file name typed into edDCF takes
    // effect without a press of the file button.
    connect(edDatabase, &DatabaseCombo::aboutToShowPopup, this,
            [this] { MessageLayer::runAction(this, [this] { edDatabasePropertiesInitPopup(); }); });
    connect(edDatabase, &QComboBox::currentIndexChanged, this, [this] { edDatabasePropertiesEditValueChanged(); });
    connect(btnSQLTest, &QPushButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { btnSQLTestClick(); }); });
    connect(btnDefaultPassword, &QPushButton::clicked, this,
            [this] { MessageLayer::runAction(this, [this] { btnDefaultPasswordClick(); }); });
    return page;
}

// The step panel of page 2 as this window has it: a plain "&1. Get File..." that opens workbooks
// and text files, no pop-up menu, and " Delete Existing Data..." under the record count.
void TfmDB::adaptStepPanel()
{
    btnGetFile->setMenu(nullptr);
    btnGetFile->setPopupMode(QToolButton::DelayedPopup);
    // With no receiver and no slot named, this drops every connection of the button's clicked
    // signal. It must come before the connect below, which would otherwise be dropped too.
    disconnect(btnGetFile, &QToolButton::clicked, nullptr, nullptr);
    connect(btnGetFile, &QToolButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { chooseSourceFile(); }); });
    Panel1->setContextMenuPolicy(Qt::NoContextMenu);
    cbDelDest = new QCheckBox(QStringLiteral(" Delete Existing Data..."), Panel1);
    cbDelDest->setObjectName(QStringLiteral("cbDelDest"));
    auto *panel = static_cast<QBoxLayout *>(Panel1->layout());
    // The box goes directly below lbError; postRows reads its state when a run starts.
    panel->insertWidget(panel->indexOf(lbError) + 1, cbDelDest);
}

// --- data grid tools -----------------------------------------------------------------------

void TfmDB::addGridTools(QMenu *menu)
{
    // The base tools must be in the menu first, because the code below looks for the export
    // submenu among them and places the new actions by it.
    TfmImportWindow::addGridTools(menu);
    // The removals follow the skeleton's tools, before the export.
    QAction *exportGroup = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->menu()->objectName() == QLatin1String("GridExport1"))
            exportGroup = action;
    }
    const QList<QAction *> actions = menu->actions();
    const int exportAt = int(actions.indexOf(exportGroup));
    // When a separator stands just before the export, the new actions go above it and the
    // separator keeps dividing them from the export. With the export at 7 and a separator at 6,
    // they are inserted before 6. Without an export submenu both pointers are null, and
    // insertAction then appends at the end.
    QAction *before = exportAt > 0 && actions[exportAt - 1]->isSeparator() ? actions[exportAt - 1] : exportGroup;
    const auto add = [this, menu, before](const char *name, const QString &text, void (TfmDB::*handler)()) {
        auto *action = new QAction(text, menu);
        action->setObjectName(QLatin1String(name));
        menu->insertAction(before, action);
        connect(action, &QAction::triggered, this, [this, handler] { MessageLayer::runAction(this, [this, handler] { (this->*handler)(); }); });
    };
    // Each action is inserted before the same one, so they appear in the menu in the order of
    // these calls.
    add("actRemComma", QStringLiteral("Remove Comma..."), &TfmDB::actRemCommaClick);
    add("actRemPositive", QStringLiteral("Remove All Positive Value Data..."), &TfmDB::actRemPositiveClick);
    add("actRemNegative", QStringLiteral("Remove All Negative Value Data..."), &TfmDB::actRemNegativeClick);

    // "Find Text..." heads the pop-up.
    FindText = new QAction(QStringLiteral("Find Text..."), menu);
    FindText->setObjectName(QStringLiteral("FindText"));
    FindText->setCheckable(true);
    FindText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FindText->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut's context is the widget that owns the action, with its children. Adding the
    // action to the window as well makes Ctrl+F work wherever the focus is inside it, not only
    // while the menu is open.
    addAction(FindText);
    QAction *first = menu->actions().value(0);
    menu->insertAction(first, FindText);
    menu->insertSeparator(first);
    connect(FindText, &QAction::triggered, this, [this] { MessageLayer::runAction(this, [this] { FindTextClick(); }); });
    // The marking filters and the search share one filter: choosing one of them ends the search.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name != QLatin1String("ShowCheckedOnly1") && name != QLatin1String("ShowUnCheckedOnly1") && name != QLatin1String("ShowAll1"))
            continue;
        // This is connected in addition to whatever the action already does.
        connect(action, &QAction::triggered, this, [this] {
            // setChecked does not emit triggered, so FindTextClick is not run from here, and the
            // filter function is cleared separately.
            FindText->setChecked(false);
            if (cdsData.active())
                cdsData.setFilterFunction({});
        });
    }
}

void TfmDB::actRemCommaClick()
{
    const QString column = focusedColumnName();
    // The lambda holds the column by reference, so it has to finish before ShowWait returns. The
    // name is taken before the wait starts, from the column that has the focus at the click.
    host.ShowWait([this, &column] { DbGridTools::removeComma(cdsData, column); });
    MessageLayer::information(this, QStringLiteral("Done"));
}

void TfmDB::actRemPositiveClick()
{
    const QString column = focusedColumnName();
    // The last argument picks the sign: true for the positive values here, false for the negative
    // ones in actRemNegativeClick.
    host.ShowWait([this, &column] { GridTools::removeSignedRows(cdsData, column, true); });
}

void TfmDB::actRemNegativeClick()
{
    const QString column = focusedColumnName();
    host.ShowWait([this, &column] { GridTools::removeSignedRows(cdsData, column, false); });
}

void TfmDB::FindTextClick()
{
    // Qt flips the check mark before it emits triggered, so an unchecked action here means that
    // the user has just switched the search off.
    if (!FindText->isChecked()) {
        DbGridTools::endFind(cdsData);
        return;
    }
    const QString column = focusedColumnName();
    const std::optional<QString> value = inputPrompt(QStringLiteral("Enter Your Value...- ") + column, QStringLiteral("Find Value :"), QString());
    if (!value) {
        // Cancel takes the mark off again, so that it does not claim a search that never began.
        // This does not call the method a second time.
        FindText->setChecked(false);
        return;
    }
    host.ShowWait([this, &column, &value] { DbGridTools::findText(cdsData, column, *value); });
}

// --- wizard ----------------------------------------------------------------------------------

int TfmDB::activePage() const
{
    return dxWCPages->currentIndex();
}

void TfmDB::setPage(int page)
{
    // This is compared before the stack moves, so dxWC1PageChanged runs only for a real change of
    // page and not when the current page is merely set up again.
    const bool changed = dxWCPages->currentIndex() != page;
    dxWCPages->setCurrentIndex(page);
    if (page == 0) {
        lbPageTitle->setText(QStringLiteral("Kestrix Setting"));
        lbPageDescription->setText(QStringLiteral("Select the Kestrix DCF File..."));
    } else {
        lbPageTitle->setText(QStringLiteral("Select your file to import..."));
        lbPageDescription->setText(QStringLiteral("Select & Maps all the fields to import..."));
    }
    btnBack->setEnabled(page > 0);
    // All three conditions must hold: the first page is shown, the connection has been tested, and
    // the window is not in patch mode.
    btnNext->setEnabled(page == 0 && m_tested && !patchMode());
    if (changed)
        dxWC1PageChanged();
}

void TfmDB::nextPage()
{
    // The conditions that enable the button are checked again, so a call that does not come from
    // the button cannot reach page 2 without a test.
    if (activePage() == 0 && m_tested && !patchMode())
        setPage(1);
}

void TfmDB::previousPage()
{
    if (activePage() == 1)
        setPage(0);
}

void TfmDB::dxWC1PageChanged()
{
    if (activePage() != 1)
        return;
    // This runs on every arrival at page 2, also after Back and Next, since page 1 may have
    // connected another company in the meantime.
    host.ShowWait([this] {
        ClearData();
        PrepareXML();
    });
}

// --- page 1 ----------------------------------------------------------------------------------

QString TfmDB::passPhrase() const
{
    return InstallConfig(InstallConfig::FileNameBeside(host.sOptionPath())).DcfPassPhrase();
}

void TfmDB::btnDCFClick()
{
    const QString fileName = dcfPrompt();
    if (!fileName.isEmpty())
        chooseDcf(fileName);
}

void TfmDB::chooseDcf(const QString &fileName)
{
    edDCF->setText(fileName);
    // With no database chosen yet, the test only shows the server and folder of the new list and
    // returns, so the same call serves for reading a list and for testing.
    btnSQLTestClick();
}

void TfmDB::fillDatabaseList()
{
    DatabaseList::load(edDCF->text(), passPhrase()).fill(cdsDCF);
    const QString before = edDatabase->value();
    edDatabase->setEntries(cdsDCF);
    // The combo's index can stay the same while the refilled list puts another database behind it.
    // Comparing the values catches that, and the earlier test is then no longer valid for the new
    // choice.
    if (edDatabase->value() != before)
        edDatabasePropertiesEditValueChanged();
}

void TfmDB::edDatabasePropertiesInitPopup()
{
    fillDatabaseList();
}

void TfmDB::edDatabasePropertiesEditValueChanged()
{
    btnSQLTest->setEnabled(!edDatabase->currentText().trimmed().isEmpty());
    // Every new choice is tested again before the next page.
    m_tested = false;
    btnNext->setEnabled(false);
}

void TfmDB::btnSQLTestClick()
{
    host.ShowWait([this] {
        const DatabaseList list = DatabaseList::load(edDCF->text(), passPhrase());
        const QString server = list.server.trimmed();
        // Only the label says "Standalone"; the connection below is opened with the trimmed name,
        // which stays empty in that case.
        lbServer->setText(server.isEmpty() ? QStringLiteral("Standalone") : list.server);
        lbDBFolder->setText(list.folder);
        const QString database = edDatabase->value();
        lbDB->setText(database);
        // A list without a server names companies this computer opens embedded.
        if (database.trimmed().isEmpty())
            return;
        QString entryPassword;
        // The loop runs to the end, so if a list names the same database twice, the password of
        // the last entry is used. With no match it stays empty and DbConnection::password decides
        // what to use.
        for (const DatabaseList::Entry &entry : list.entries) {
            if (entry.database == database)
                entryPassword = entry.dbPassword;
        }
        const QString password = DbConnection::password(entryPassword, host.sOptionPath());
        // The flag is cleared before the attempt and set again only after the connection, the
        // profile and the build have all been read. An exception from any of these steps therefore
        // leaves page 2 closed, even if an earlier test had succeeded.
        m_tested = false;
        btnNext->setEnabled(false);
        FDConn_FB.open(server, DbConnection::databasePath(list.folder, database), password);
        QSqlQuery profile(FDConn_FB.db());
        // Reading this table is part of the test: a database that opens but has no readable
        // profile is refused.
        if (!profile.exec(QStringLiteral("SELECT * FROM SY_PROFILE")))
            throw AppError(QStringLiteral("The company profile cannot be read: %1").arg(profile.lastError().databaseText().trimmed()));
        QString companyName;
        QString remark;
        // An empty profile table is accepted; the company name and remark are then shown as empty
        // texts.
        if (profile.next()) {
            companyName = profile.record().value(QStringLiteral("COMPANYNAME")).toString();
            remark = profile.record().value(QStringLiteral("REMARK")).toString();
        }
        // The build belongs to the connected company. Preverify, verifyRow and postRows all pass
        // it on, so it has to be known before m_tested lets the user go on to page 2.
        m_buildNo = readBuildNo();
        lbInfo->setText(companyName + QStringLiteral(" [Remark: ") + remark + QStringLiteral("]"));
        lbRemark->setText(remark);
        for (QLabel *label : {lbServer, lbDBFolder, lbDB, lbRemark})
            setBlue(label);
        m_tested = true;
        // In patch mode the work stays on page 1: setPage and nextPage keep page 2 closed, so a
        // good test shows the patch panel instead of enabling Next.
        if (patchMode())
            pnlPatch->show();
        else
            btnNext->setEnabled(activePage() == 0);
        // Saved last, so only a list and database that passed the whole test are offered when the
        // window is next opened.
        WriteOption(host.sOptionPath(), QStringLiteral("LastDCF"), edDCF->text(), kMemo);
        WriteOption(host.sOptionPath(), QStringLiteral("LastDB"), database, kMemo);
    });
}

// The build of the connected company: its own record of it, else the main window's.
int TfmDB::readBuildNo()
{
    // Looking for the table first avoids a failing query in companies that do not have it.
    if (DbRowChecks::tableExists(FDConn_FB.db(), QStringLiteral("SY_KESTRIX"))) {
        QSqlQuery query(FDConn_FB.db());
        query.prepare(QStringLiteral("SELECT VAL FROM SY_KESTRIX WHERE NAME = ?"));
        query.addBindValue(QStringLiteral("BUILDNO"));
        bool ok = false;
        // A failed query or a missing row leaves ok false, as does a text such as "12a". In these
        // cases, and for 0 or a negative number, the host's build is returned; " 1234 " is trimmed
        // and gives 1234.
        const int build = query.exec() && query.next() ? query.value(0).toString().trimmed().toInt(&ok) : 0;
        if (ok && build > 0)
            return build;
    }
    return host.lBuildNo();
}

void TfmDB::btnDefaultPasswordClick()
{
    const std::optional<QString> password = passwordPrompt();
    if (password)
        DbConnection::storeDefaultPassword(host.sOptionPath(), *password);
}

// --- page 2 --------------------------------------------------------------------------------

void TfmDB::chooseSourceFile()
{
    const QString fileName = openFilePrompt(QStringLiteral("Open Microsoft Excel File"),
                                            QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|Texts Files (*.txt, *.csv)|*.txt;*.csv|All File (*.*)|*.*"),
                                            QStringLiteral("xls"));
    if (!fileName.isEmpty())
        openSourceFile(fileName);
}

void TfmDB::openSourceFile(const QString &fileName)
{
    // OpenSpreadsheetFile takes no argument, so the name must be in xFileName before it is called.
    xFileName = fileName;
    host.ShowWait([this] {
        SetDefaultValue();
        OpenSpreadsheetFile();
    });
}

// --- mapping ---------------------------------------------------------------------------------

QStringList TfmDB::targetFieldNames()
{
    // Before a connection there is no table to map onto.
    if (!connected())
        return {};
    return DbRowChecks::targetColumns(FDConn_FB.db(), lBizType);
}

bool TfmDB::IsExclude(const QString &fieldName) const
{
    return DbTargetRules::isExcluded(lBizType, fieldName);
}

QVariant TfmDB::GetDefaultValue(const QString &fieldName) const
{
    return DbTargetRules::defaultValue(lBizType, fieldName);
}

// --- verification and posting ----------------------------------------------------------------

bool TfmDB::Preverify()
{
    // A missing connection throws, while an incomplete mapping is shown to the user and answered
    // with false. The generator check comes last and is reached only when both are in order.
    if (!connected())
        throw AppError(QStringLiteral("No database is connected: test the connection first."));
    const QString missing = DbPosting::mustMapMissing(lBizType, m_buildNo, cdsTarget);
    if (!missing.isEmpty()) {
        MessageLayer::information(this, MustMapMessage::box(QStringLiteral("MASTER"), missing));
        return false;
    }
    DbRowChecks::CheckGenerator(FDConn_FB.db(), lBizType);
    return true;
}

void TfmDB::verifyRow(RowCheck &check)
{
    // A new context is built for each row. Its two callbacks read through cdsTarget and cdsData
    // when they are called, so the dataset must stay on the row being checked until check returns.
    DbRowChecks::Context context;
    context.db = FDConn_FB.db();
    context.bizType = lBizType;
    context.tagType = ATagType;
    context.buildNo = m_buildNo;
    context.optionPath = host.sOptionPath();
    // The checks also get the list of target fields in the mapping, next to the values themselves.
    for (const MappingRow &row : mappingRows())
        context.targets << row.target;
    context.fieldValue = [this](const QString &target) { return GetFieldValues(cdsTarget, cdsData, target); };
    context.mappedCell = [this](const QString &target) { return MappedCell(cdsTarget, cdsData, target); };
    DbRowChecks checks(context);
    const DbRowChecks::Result result = checks.check();
    check.messages = result.messages;
    // The flags decide whether a key is written at all, so a row for which none was found keeps
    // its column untouched instead of getting an empty value.
    if (result.hasSupplierCode)
        setCurrentRowValue(QStringLiteral("ARAPCoCode"), result.supplierCode);
    if (result.hasDocKey)
        setCurrentRowValue(QStringLiteral("DocKey"), result.docKey);
}

void TfmDB::postRows()
{
    // A business type without a posting routine ends here quietly: nothing is written and no
    // message is shown.
    if (!DbPosting::hasRoutine(lBizType))
        return;
    DbPostContext context;
    context.db = FDConn_FB.db();
    context.rows = &cdsData;
    // These callbacks read the current row of cdsData, the same dataset that is handed over in
    // context.rows.
    context.fieldValue = [this](const QString &target) { return GetFieldValues(cdsTarget, cdsData, target); };
    context.deleteExisting = cbDelDest->isChecked();
    context.tagType = ATagType;
    context.buildNo = m_buildNo;
    context.askDelete = [this] { return DbPosting::askDeleteExisting(this); };
    context.log = [this](const QString &line) { host.AddLog(line, 0); };
    QString message;
    // The run is the Post step: each row repaints the window and takes Cancel, and a stop rolls
    // the whole run back as a refused statement does, since the run is one transaction.
    runOwnPostStep([&](const std::function<bool(int, int)> &stop) {
        // The callbacks below refer to these two and to stop, all of which end with this lambda,
        // while context lives on outside it. progress and waiting may therefore be called only
        // during the post call below.
        int at = 0;
        int of = 0;
        const auto stopAsked = [&] {
            // stop gets the number of rows already finished, while the message names the row in
            // progress: at row 5 of 20 it is called with 4 and 20, and the text says "row 5 of
            // 20".
            if (stop(at - 1, of))
                throw AppError(QStringLiteral("Posting was stopped by the user at row %1 of %2.").arg(at).arg(of));
        };
        context.progress = [this, &at, &of, stopAsked](int position, int maximum) {
            // The position is stored before the question is asked, so the message names the row
            // now starting, and a later call of waiting sees the same numbers.
            at = position;
            of = maximum;
            // A progress bar with a range of 0 to 0 shows a busy animation, so an empty run gets a
            // maximum of 1.
            cxPB->setMaximum(qMax(1, maximum));
            cxPB->setValue(position);
            stopAsked();
        };
        // Cancel answers while a row another user holds keeps a statement waiting.
        context.waiting = stopAsked;
        cxPB->setValue(0);
        cxPB->show();
        // The guard hides the bar on every way out, also when a refused statement or a stop
        // throws.
        auto hide = qScopeGuard([this] { cxPB->hide(); });
        message = DbPosting::post(lBizType, context);
    });
    // The message is declared outside the lambda so that it can be shown here, after the step has
    // ended and the bar is hidden.
    MessageLayer::information(this, message);
}
