/*
 * Checks a frame with a check box, a From and a To spin box and actions which switch the range on
 * or off, save it and load it. Saved positions pass through QSettings, so a range saved by one
 * frame can be loaded by another. The fixture opens the same store to look at it or plant values
 * in it, and gathers the messages in shown. Stored values outlive a test, so SetUp empties the
 * store.
 */
#include "TfrSpinEditFromTo.h"

#include "MessageLayer.h"

#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class TfrSpinEditFromToTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        settings().clear();
        settings().sync();
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &r) {
            shown << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }
    static QSettings &settings()
    {
        // Built on first use and shared by the tests. The two names have to match those the frame
        // uses, or the tests would look at a different store.
        static QSettings s(QStringLiteral("Quorvel"), QStringLiteral("KestrixUtility"));
        return s;
    }
    QStringList shown;
};

} // namespace

TEST_F(TfrSpinEditFromToTest, StartsUncheckedAtOneTo500WithTheGivenNames)
{
    TfrSpinEditFromTo frame;
    EXPECT_EQ(frame.objectName(), QStringLiteral("frSEFT"));
    EXPECT_FALSE(frame.cbFrom->isChecked());
    EXPECT_EQ(frame.cbFrom->text(), QStringLiteral("Records"));
    EXPECT_EQ(frame.fromValue(), 1);
    EXPECT_EQ(frame.toValue(), 500);
    EXPECT_FALSE(frame.seFrom->isEnabled());
    EXPECT_FALSE(frame.seTo->isEnabled());
    EXPECT_EQ(frame.seFrom->minimum(), 1);
    EXPECT_EQ(frame.seTo->toolTip(), QStringLiteral("Record To"));
    EXPECT_NE(frame.findChild<QAction *>(QStringLiteral("SplitRecord")), nullptr);
}

TEST_F(TfrSpinEditFromToTest, CheckBoxAndSplitRecordSwitchTheRange)
{
    TfrSpinEditFromTo frame;
    frame.cbFrom->setChecked(true);
    EXPECT_TRUE(frame.seFrom->isEnabled());
    EXPECT_TRUE(frame.seTo->isEnabled());
    EXPECT_FALSE(frame.SplitRecord->isChecked()); // the box does not move the menu item

    frame.SplitRecord->trigger(); // now checked: box stays checked
    EXPECT_TRUE(frame.SplitRecord->isChecked());
    EXPECT_TRUE(frame.limited());
    // The link runs one way: the menu item sets the check box, but the check box doesn't set the
    // item. This second trigger unchecks the item and turns the range off.
    frame.SplitRecord->trigger();
    EXPECT_FALSE(frame.limited());
    EXPECT_FALSE(frame.seTo->isEnabled());
}

TEST_F(TfrSpinEditFromToTest, LoadBeforeAnySaveGivesOneAndOne)
{
    TfrSpinEditFromTo frame;
    // With nothing stored both positions load as 1, so To drops from its initial 500.
    frame.LoadRecord->trigger();
    EXPECT_EQ(frame.fromValue(), 1);
    EXPECT_EQ(frame.toValue(), 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Position successful Loaded.")});
}

TEST_F(TfrSpinEditFromToTest, SavedRangeIsSharedByOtherFrames)
{
    {
        // This frame is destroyed before the second is made, so the range can't come from a live
        // frame.
        TfrSpinEditFromTo first;
        first.setFromValue(20);
        first.setToValue(80);
        first.SaveRecord->trigger();
    }
    settings().sync();
    EXPECT_EQ(settings().value(QStringLiteral("FromPosition")).toString(), QStringLiteral("20"));
    EXPECT_EQ(settings().value(QStringLiteral("ToPosition")).toString(), QStringLiteral("80"));

    TfrSpinEditFromTo second;
    second.LoadRecord->trigger();
    EXPECT_EQ(second.fromValue(), 20);
    EXPECT_EQ(second.toValue(), 80);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Position successful Saved."), QStringLiteral("Position successful Loaded.")}));
}

TEST_F(TfrSpinEditFromToTest, ABadStoredNumberShowsTheErrorAndStopsTheLoad)
{
    // From is read and applied before To. A bad From therefore leaves 7 and 9 alone, while a bad
    // To stops the load when From is already 30 and To is still 9. A number followed by letters,
    // such as 9x, is refused as a whole.
    const struct {
        const char *label;
        QString from, to;
        int expectFrom, expectTo;
        QString message;
    } cases[] = {
        {"bad From leaves both", QStringLiteral("abc"), QStringLiteral("90"), 7, 9,
         QStringLiteral("'abc' is not a valid integer value")},
        {"bad To keeps the new From", QStringLiteral("30"), QStringLiteral("9x"), 30, 9,
         QStringLiteral("'9x' is not a valid integer value")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        shown.clear();
        settings().setValue(QStringLiteral("FromPosition"), c.from);
        settings().setValue(QStringLiteral("ToPosition"), c.to);
        settings().sync();
        TfrSpinEditFromTo frame;
        frame.setFromValue(7);
        frame.setToValue(9);
        frame.LoadRecordClick();
        EXPECT_EQ(frame.fromValue(), c.expectFrom);
        EXPECT_EQ(frame.toValue(), c.expectTo);
        EXPECT_EQ(shown, QStringList{c.message});
    }
}
