/*
 * Builds a check box and two number boxes that give an import its range of records, with a pop-up
 * menu that saves and loads the two numbers under the user's registry key. The check box is the
 * one switch: its toggled signal enables or disables both number boxes, and the split command acts
 * by setting that box. Saving and loading run inside MessageLayer::runAction, and the success
 * message appears only when that returns true. The state of the check box is not stored, so
 * loading changes the numbers and leaves the limit on or off as it was.
 */
#include "TfrSpinEditFromTo.h"

#include "AppError.h"
#include "TextUtils.h"
#include "MessageLayer.h"
#include "UserRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>

#include <climits>

const QString TfrSpinEditFromTo::kRegistryKey = QStringLiteral("Software\\Quorvel\\KestrixUtility");

namespace {

QSpinBox *makeSpin(QWidget *parent, const QString &name, const QString &hint, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setToolTip(hint);
    // The range has to come before the value: a QSpinBox starts with 0 to 99, so the 500 of the To
    // box would be cut to 99 if it were set first.
    spin->setRange(1, INT_MAX);
    spin->setValue(value);
    // Matches the check box, which starts unchecked; cbFromChange runs only on a toggle and so
    // does not set this first state.
    spin->setEnabled(false);
    spin->setMinimumWidth(80);
    return spin;
}

// An empty text reads as 1; anything else must be a whole number.
int storedNumber(const QString &text)
{
    if (text.isEmpty())
        return 1;
    return StrToInt(text);
}

} // namespace

TfrSpinEditFromTo::TfrSpinEditFromTo(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frSEFT"));
    cbFrom = new QCheckBox(QStringLiteral("Records"), this);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    seFrom = makeSpin(this, QStringLiteral("seFrom"), QStringLiteral("Record From"), 1);
    Label2 = new QLabel(QStringLiteral("To"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    seTo = makeSpin(this, QStringLiteral("seTo"), QStringLiteral("Record To"), 500);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(cbFrom);
    layout->addWidget(seFrom);
    layout->addWidget(Label2);
    layout->addWidget(seTo);
    layout->addStretch();

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    LoadRecord = PopupMenu->addAction(QStringLiteral("&Load Record"));
    LoadRecord->setObjectName(QStringLiteral("LoadRecord"));
    LoadRecord->setStatusTip(QStringLiteral("Load Saved Record"));
    SaveRecord = PopupMenu->addAction(QStringLiteral("&Save Record"));
    SaveRecord->setObjectName(QStringLiteral("SaveRecord"));
    SaveRecord->setStatusTip(QStringLiteral("Save Record"));
    SplitRecord = PopupMenu->addAction(QStringLiteral("Split &Record"));
    SplitRecord->setObjectName(QStringLiteral("SplitRecord"));
    SplitRecord->setCheckable(true);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(mapToGlobal(pos)); });
    // Connected to toggled and not to clicked, so that setLimited and SplitRecordClick, which set
    // the box from code, enable the number boxes as well.
    connect(cbFrom, &QCheckBox::toggled, this, &TfrSpinEditFromTo::cbFromChange);
    connect(LoadRecord, &QAction::triggered, this, &TfrSpinEditFromTo::LoadRecordClick);
    connect(SaveRecord, &QAction::triggered, this, &TfrSpinEditFromTo::SaveRecordClick);
    connect(SplitRecord, &QAction::triggered, this, &TfrSpinEditFromTo::SplitRecordClick);
}

int TfrSpinEditFromTo::fromValue() const
{
    return seFrom->value();
}

int TfrSpinEditFromTo::toValue() const
{
    return seTo->value();
}

bool TfrSpinEditFromTo::limited() const
{
    return cbFrom->isChecked();
}

// The spin box clamps the value to its range, so 0 or a negative number becomes 1. This also works
// while the box is disabled.
void TfrSpinEditFromTo::setFromValue(int value)
{
    seFrom->setValue(value);
}

void TfrSpinEditFromTo::setToValue(int value)
{
    seTo->setValue(value);
}

void TfrSpinEditFromTo::setLimited(bool on)
{
    cbFrom->setChecked(on);
}

void TfrSpinEditFromTo::cbFromChange()
{
    seFrom->setEnabled(cbFrom->isChecked());
    seTo->setEnabled(cbFrom->isChecked());
}

void TfrSpinEditFromTo::SplitRecordClick()
{
    // A checkable action has already flipped when triggered arrives, so isChecked gives the new
    // state. The number boxes follow through cbFrom's toggled signal.
    cbFrom->setChecked(SplitRecord->isChecked());
}

void TfrSpinEditFromTo::SaveRecordClick()
{
    const bool saved = MessageLayer::runAction(this, [this] {
        UserRegistry key(kRegistryKey);
        key.writeString(QStringLiteral("FromPosition"), QString::number(seFrom->value()));
        key.writeString(QStringLiteral("ToPosition"), QString::number(seTo->value()));
    });
    if (saved)
        MessageLayer::information(this, QStringLiteral("Position successful Saved."));
}

void TfrSpinEditFromTo::LoadRecordClick()
{
    const bool loaded = MessageLayer::runAction(this, [this] {
        const UserRegistry key(kRegistryKey);
        seFrom->setValue(storedNumber(key.readString(QStringLiteral("FromPosition"))));
        seTo->setValue(storedNumber(key.readString(QStringLiteral("ToPosition"))));
    });
    if (loaded)
        MessageLayer::information(this, QStringLiteral("Position successful Loaded."));
}
