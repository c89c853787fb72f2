/*
 * Edits an option file in a grid where each row's TYPE picks the editor for its CONTENT.
 * LoadOptions fills cdsOptions, the model shows it, the delegate writes edited values back as
 * text, and the table's change signals call SaveOptions, so edits go to the file as they are made
 * and not just on Ok. m_loaded blocks saving until a load has succeeded; m_saving mutes the signal
 * handler while code here loads, appends or writes. lDBXMLFile has to be set before the window is
 * first shown, because showing it loads the file.
 */
#include "TfmOptions.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "OptionsModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// Used for display and for the stored text alike. After a change here, dates already in a file
// would no longer parse and would open as empty.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// A read-only text with a button that fills the cell from a file.
class BlobEditor : public QWidget
{
public:
    // pick runs on each click of the button and has to store the result itself; this widget just
    // displays text.
    BlobEditor(QWidget *parent, std::function<void()> pick)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        text = new QLineEdit(this);
        text->setReadOnly(true);
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("cxEditRepositoryBlobButton"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, std::move(pick));
        // The view gives focus to the editor it opened; the proxy passes it on to the field
        // inside.
        setFocusProxy(text);
    }
    QLineEdit *text = nullptr;
};

// A date, shown and typed as dd/MM/yyyy, with buttons that empty the cell or give today.
class DateEditor : public QWidget
{
public:
    explicit DateEditor(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        date = new QDateEdit(this);
        date->setDisplayFormat(kDateFormat);
        date->setCalendarPopup(true);
        auto *clear = new QToolButton(this);
        clear->setObjectName(QStringLiteral("Clear"));
        clear->setText(QStringLiteral("Clear"));
        auto *today = new QToolButton(this);
        today->setObjectName(QStringLiteral("Today"));
        today->setText(QStringLiteral("Today"));
        layout->addWidget(date, 1);
        layout->addWidget(clear);
        layout->addWidget(today);
        // A date the user picks or types ends the empty state. setText blocks this signal, so
        // filling the field from code does not.
        connect(date, &QDateEdit::dateChanged, this, [this] { m_empty = false; });
        connect(clear, &QToolButton::clicked, this, [this] { setText(QString()); });
        // Goes through setText because an empty editor already displays today's date: a plain
        // setDate would change nothing, emit nothing and leave the cell empty.
        connect(today, &QToolButton::clicked, this, [this] { setText(QDate::currentDate().toString(kDateFormat)); });
        setFocusProxy(date);
    }
    // QDateEdit cannot show "no date", so text that is not a valid date displays today while
    // m_empty makes text() return an empty string. Opening and closing an empty cell thus leaves
    // it empty.
    void setText(const QString &text)
    {
        const QDate value = QDate::fromString(text, kDateFormat);
        const QSignalBlocker blocker(date);
        date->setDate(value.isValid() ? value : QDate::currentDate());
        m_empty = !value.isValid();
    }
    QString text() const { return m_empty ? QString() : date->date().toString(kDateFormat); }

    QDateEdit *date = nullptr;

private:
    bool m_empty = true;
};

// Picks the editor for a cell and carries values between it and the model as text. It reads the
// model through m_window at each edit, so the window's model must be set before editing starts.
class OptionsDelegate : public QStyledItemDelegate
{
public:
    OptionsDelegate(TfmOptions *window)
        : QStyledItemDelegate(window)
        , m_window(window)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        OptionsModel *model = m_window->model;
        if (index.column() == model->typeColumn()) {
            auto *combo = new QComboBox(parent);
            combo->addItems(OptionTypeNames());
            return combo;
        }
        if (index.column() != model->contentColumn())
            return QStyledItemDelegate::createEditor(parent, option, index);
        // The type is read when the editor opens, so a changed TYPE takes effect at the next edit
        // of CONTENT.
        switch (TfmOptions::editorFor(model->typeOf(index.row()))) {
        case TfmOptions::ContentEditor::Integer: {
            auto *spin = new QSpinBox(parent);
            spin->setObjectName(QStringLiteral("cxEditRepositoryInteger"));
            // A spin box starts with the range 0 to 99 and would clamp a stored 500 to 99.
            spin->setRange(INT_MIN, INT_MAX);
            return spin;
        }
        case TfmOptions::ContentEditor::Date: {
            auto *date = new DateEditor(parent);
            date->setObjectName(QStringLiteral("cxEditRepositoryDate"));
            return date;
        }
        case TfmOptions::ContentEditor::String:
        case TfmOptions::ContentEditor::Memo: {
            auto *text = new QPlainTextEdit(parent);
            const bool memo = TfmOptions::editorFor(model->typeOf(index.row())) == TfmOptions::ContentEditor::Memo;
            text->setObjectName(memo ? QStringLiteral("cxEditRepositoryMemo") : QStringLiteral("cxEditRepositoryString"));
            if (memo) {
                text->setLineWrapMode(QPlainTextEdit::NoWrap);
                text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                // The view fits an editor to its cell; the minimum height lets a memo grow beyond
                // a single grid row.
                text->setMinimumHeight(120);
            }
            return text;
        }
        case TfmOptions::ContentEditor::Blob: {
            // Copied out of the index, because the button's handler runs long after createEditor
            // has returned.
            const int row = index.row();
            auto *blob = new BlobEditor(parent, [this, row] {
                const QString file = QFileDialog::getOpenFileName(m_window, QStringLiteral("Save As..."), QDir::currentPath(),
                                                                  QStringLiteral("All File (*.*)"));
                // An empty name means the file dialog was cancelled. runAction reports a read
                // error here, so that no exception leaves a Qt signal handler.
                if (!file.isEmpty())
                    MessageLayer::runAction(m_window, [&] { m_window->LoadContentFromFile(row, file); });
            });
            blob->setObjectName(QStringLiteral("cxEditRepositoryBlob"));
            return blob;
        }
        case TfmOptions::ContentEditor::Plain:
            break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // CONTENT arrives here already decoded to text by the model. A TYPE missing from the list
        // selects the first entry, and text that is no number gives 0. DateEditor and BlobEditor
        // have no Q_OBJECT, which qobject_cast needs, hence the dynamic_cast.
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(qMax(0, static_cast<int>(OptionTypeNames().indexOf(text))));
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(text.toInt());
        else if (auto *date = dynamic_cast<DateEditor *>(editor))
            date->setText(text);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
            plain->setPlainText(text);
        else if (auto *blob = dynamic_cast<BlobEditor *>(editor))
            blob->text->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // Values go back as text, a spin box's 42 as "42"; for CONTENT the model's setData turns that
    // into bytes.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else if (auto *spin = qobject_cast<QSpinBox *>(editor))
            model->setData(index, QString::number(spin->value()));
        else if (auto *date = dynamic_cast<DateEditor *>(editor))
            model->setData(index, date->text());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, plain->toPlainText());
        else if (dynamic_cast<BlobEditor *>(editor))
            return; // the button writes the cell itself
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Both signals are answered by the view: commitData makes it call setModelData, closeEditor
    // makes it drop the editor. The commit therefore has to come first.
    void commitAndClose(QWidget *editor, bool commit)
    {
        if (commit)
            Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    }

private:
    TfmOptions *m_window;
};

} // namespace

TfmOptions::TfmOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    cdsOptions.setName(QStringLiteral("cdsOptions"));
    model = new OptionsModel(&cdsOptions, this);

    cxTVOptions = new QTableView(this);
    cxTVOptions->setObjectName(QStringLiteral("cxTVOptions"));
    cxTVOptions->setModel(model);
    cxTVOptions->setItemDelegate(new OptionsDelegate(this));
    cxTVOptions->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::SelectedClicked);
    cxTVOptions->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxTVOptions->horizontalHeader()->setStretchLastSection(true);
    cxTVOptions->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // With this policy the header offers its own list of actions as its menu; buildColumnMenu
    // fills that list.
    cxTVOptions->horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The header's menu shows and hides columns; it follows the table's fields after each load.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { buildColumnMenu(); });
    // Lets eventFilter see the grid's Enter key before the table view does.
    cxTVOptions->installEventFilter(this);

    navigator = new QToolBar(this);
    navigator->setObjectName(QStringLiteral("cxNavigator"));
    // Adds one button whose handler runs inside runAction, so an error becomes a message box.
    // Names need a three-letter prefix, as the tooltip is the rest: "navFirst" gives "First".
    auto addNav = [this](const QString &name, const QString &text, std::function<void()> handler) {
        QAction *action = navigator->addAction(text);
        action->setObjectName(name);
        action->setToolTip(name.mid(3));
        connect(action, &QAction::triggered, this, [this, handler] { MessageLayer::runAction(this, handler); });
        return action;
    };
    addNav(QStringLiteral("navFirst"), QStringLiteral("|<"), [this] { moveTo(0); });
    // May ask for row -1 on the first row, as navNext may ask for one past the last; moveTo clamps
    // both.
    addNav(QStringLiteral("navPrior"), QStringLiteral("<"), [this] { moveTo(currentRow() - 1); });
    addNav(QStringLiteral("navNext"), QStringLiteral(">"), [this] { moveTo(currentRow() + 1); });
    addNav(QStringLiteral("navLast"), QStringLiteral(">|"), [this] { moveTo(model->rowCount() - 1); });
    addNav(QStringLiteral("navAppend"), QStringLiteral("+"), [this] { AppendRow(); });
    addNav(QStringLiteral("navDelete"), QStringLiteral("-"), [this] { DeleteRow(currentRow()); });
    QAction *edit = addNav(QStringLiteral("navEdit"), QStringLiteral("Edit"), [this] { cxTVOptions->edit(cxTVOptions->currentIndex()); });
    edit->setShortcut(Qt::Key_F2);
    QAction *post = addNav(QStringLiteral("navPost"), QStringLiteral("Post"), [this] { postCurrent(); });
    post->setShortcut(Qt::Key_F3);
    addNav(QStringLiteral("navCancel"), QStringLiteral("Cancel"), [this] { cancelCurrent(); });
    QAction *refresh = addNav(QStringLiteral("navRefresh"), QStringLiteral("Refresh"), [this] { LoadOptions(); });
    refresh->setShortcut(Qt::Key_F5);
    for (QAction *action : navigator->actions())
        action->setShortcutContext(Qt::WindowShortcut);

    BtnCommit = new QPushButton(QStringLiteral("&Ok"), this);
    BtnCommit->setObjectName(QStringLiteral("BtnCommit"));
    // accept ends in done(), which commits an open editor and saves.
    connect(BtnCommit, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(navigator);
    layout->addWidget(cxTVOptions, 1);
    layout->addWidget(BtnCommit, 0, Qt::AlignRight);
    resize(720, 480);

    // The handler behind the three table signals below. Without the m_saving test, a load would
    // write the file while still reading it in, and AppendRow would save a half-filled row.
    auto save = [this] {
        if (m_loaded && !m_saving)
            MessageLayer::runAction(this, [this] { SaveOptions(); });
    };
    connect(&cdsOptions, &MemTable::rowChanged, this, save);
    connect(&cdsOptions, &MemTable::rowsInserted, this, save);
    connect(&cdsOptions, &MemTable::rowsRemoved, this, save);
}

TfmOptions::~TfmOptions() = default;

// Names are compared with letter case, so "integer" gets the plain editor, as does a type not
// listed here.
TfmOptions::ContentEditor TfmOptions::editorFor(const QString &type)
{
    if (type == QLatin1String("Integer"))
        return ContentEditor::Integer;
    if (type == QLatin1String("Date"))
        return ContentEditor::Date;
    if (type == QLatin1String("String"))
        return ContentEditor::String;
    if (type == QLatin1String("Memo"))
        return ContentEditor::Memo;
    if (type == QLatin1String("Icon") || type == QLatin1String("Blob"))
        return ContentEditor::Blob;
    return ContentEditor::Plain;
}

void TfmOptions::LoadOptions()
{
    // Dropped first, so that a load that fails halfway leaves a table SaveOptions refuses to write
    // over the file.
    m_loaded = false;
    m_saving = true;
    try {
        if (QFile::exists(lDBXMLFile)) {
            DataPacket::loadFromFile(cdsOptions, lDBXMLFile);
        } else {
            // A missing file is created from the default table at once.
            DefineOptionTable(cdsOptions);
            SaveOptionFile(cdsOptions, lDBXMLFile);
        }
        // Sorts the rows by SEQ, so a row's position in the grid need not match its position in
        // the file.
        cdsOptions.setIndexFieldNames(QStringLiteral("SEQ"));
    } catch (...) {
        // Saving has to be unmuted on failure too. m_loaded stays false, so the next show or
        // Refresh loads again.
        m_saving = false;
        throw;
    }
    m_saving = false;
    m_loaded = true;
    buildColumnMenu();
    cxTVOptions->resizeColumnsToContents();
}

void TfmOptions::SaveOptions()
{
    if (!m_loaded)
        return;
    m_saving = true;
    try {
        SaveOptionFile(cdsOptions, lDBXMLFile);
    } catch (...) {
        // If the flag stayed set after a failed write, later edits would no longer be saved by the
        // signal handler.
        m_saving = false;
        throw;
    }
    m_saving = false;
}

void TfmOptions::AppendRow()
{
    if (!m_loaded)
        return;
    // Taken before append, so the new blank record plays no part in finding the number.
    const int seq = NextFreeSeq(cdsOptions, QStringLiteral("Seq"));
    m_saving = true;
    cdsOptions.append();
    cdsOptions.setValue(QStringLiteral("SEQ"), seq);
    cdsOptions.setValue(QStringLiteral("TYPE"), QStringLiteral("String"));
    cdsOptions.post();
    m_saving = false;
    // The handler was muted during the steps above, so the finished row is saved here, in one
    // write.
    SaveOptions();
    // Record numbers start at 1 and grid rows at 0.
    const int row = cdsOptions.recNo() - 1;
    moveTo(row);
    cxTVOptions->setCurrentIndex(model->index(row, 0));
}

void TfmOptions::DeleteRow(int row)
{
    // This range test also covers an empty table, where currentRow() gives 0 and the record count
    // is 0.
    if (!m_loaded || row < 0 || row >= cdsOptions.recordCount())
        return;
    // Grid row 0 is record 1. The removal signal does the saving, so there is no call to
    // SaveOptions here.
    cdsOptions.setRecNo(row + 1);
    cdsOptions.remove();
}

void TfmOptions::LoadContentFromFile(int row, const QString &fileName)
{
    // The check is needed here because setCell below goes straight to the table, past the model's
    // flags.
    if (!model->rowEditable(row))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    // Stores the file's bytes unchanged, with no text conversion.
    cdsOptions.setCell(row, model->contentColumn(), file.readAll());
}

// With no current cell the answer is row 0, not -1.
int TfmOptions::currentRow() const
{
    return cxTVOptions->currentIndex().isValid() ? cxTVOptions->currentIndex().row() : 0;
}

void TfmOptions::moveTo(int row)
{
    // An empty table has to leave early: the upper bound below would be -1, under the lower bound
    // of 0.
    if (model->rowCount() == 0)
        return;
    // With 5 rows, 7 becomes 4 and -1 becomes 0. The current column is kept.
    row = qBound(0, row, model->rowCount() - 1);
    const int column = cxTVOptions->currentIndex().isValid() ? cxTVOptions->currentIndex().column() : 0;
    cxTVOptions->setCurrentIndex(model->index(row, column));
}

void TfmOptions::postCurrent()
{
    // Finds the open editor by climbing from the focused widget to a direct child of the viewport;
    // in a date cell the focus sits in the QDateEdit, inside the DateEditor. With the focus
    // elsewhere the climb ends at null and nothing happens.
    QWidget *focus = focusWidget();
    while (focus && focus->parentWidget() != cxTVOptions->viewport())
        focus = focus->parentWidget();
    // The cast relies on the constructor having installed an OptionsDelegate; another delegate
    // class there would need a change here.
    if (focus)
        static_cast<OptionsDelegate *>(cxTVOptions->itemDelegate())->commitAndClose(focus, true);
}

void TfmOptions::cancelCurrent()
{
    QWidget *focus = focusWidget();
    while (focus && focus->parentWidget() != cxTVOptions->viewport())
        focus = focus->parentWidget();
    // Closes the editor without a commit, so the cell keeps its old value. Changes already posted
    // are not undone.
    if (focus)
        static_cast<OptionsDelegate *>(cxTVOptions->itemDelegate())->commitAndClose(focus, false);
}

void TfmOptions::buildColumnMenu()
{
    QHeaderView *header = cxTVOptions->horizontalHeader();
    const QList<QAction *> old = header->actions();
    // Loops over a copy of the list, since each pass takes an action out of the header's own.
    for (QAction *action : old) {
        header->removeAction(action);
        delete action;
    }
    for (int column = 0; column < model->columnCount(); ++column) {
        auto *action = new QAction(model->headerData(column, Qt::Horizontal).toString(), header);
        action->setCheckable(true);
        // Set before toggled is connected, so building the menu does not itself show or hide
        // columns.
        action->setChecked(!cxTVOptions->isColumnHidden(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) { cxTVOptions->setColumnHidden(column, !shown); });
        header->addAction(action);
    }
}

bool TfmOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Enter walks the grid cell by cell, to the next row after the last column. An open editor
    // gets its own keys, so this sees Enter only between edits.
    if (watched == cxTVOptions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = cxTVOptions->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            // With 4 columns, Enter in row 2, column 3 goes to row 3, column 0. In the last row it
            // returns to column 0 of that same row.
            const bool lastColumn = current.column() + 1 >= model->columnCount();
            const int row = lastColumn ? qMin(current.row() + 1, model->rowCount() - 1) : current.row();
            cxTVOptions->setCurrentIndex(model->index(row, lastColumn ? 0 : current.column() + 1));
            // The key stops here; passed on, it could reach the dialog, where Enter presses the
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loads at the first show, not each time the window reappears. After a failed load the window
    // stays open and the next show tries again.
    if (!m_loaded)
        MessageLayer::runAction(this, [this] { LoadOptions(); });
}

void TfmOptions::closeEvent(QCloseEvent *event)
{
    MessageLayer::runAction(this, [this] { SaveOptions(); });
    // For a visible dialog the base class goes on to reject() and so to done(), where an editor
    // still open is committed.
    QDialog::closeEvent(event);
}

void TfmOptions::done(int result)
{
    // Ok, Esc and the close button all end here. The editor is committed before the save so that
    // text still being typed is kept; leaving by Esc does not discard edits. A failed save is
    // reported and the window closes all the same.
    postCurrent();
    MessageLayer::runAction(this, [this] { SaveOptions(); });
    QDialog::done(result);
}

void ShowOptionsEditor(const QString &path, QWidget *parent)
{
    TfmOptions window(parent);
    // Must come before exec, whose show event loads this file.
    window.lDBXMLFile = path;
    window.exec();
}
