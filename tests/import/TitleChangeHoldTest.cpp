#include "TitleChangeHold.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the title changes a widget's watcher hears of, as the frame of an MDI child does.
class TitleWatcher : public QObject
{
public:
    int heard = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            ++heard;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(TitleChangeHold, WatchersHearOfOneChangeAtTheEndAndOnlyIfThereWasOne)
{
    struct Case
    {
        const char *name;
        QStringList titles; // set while held
        int heardAtTheEnd;
    };
    const Case cases[] = {
        {"NoChange", {}, 0},
        {"OneChange", {QStringLiteral("Import... - a.xlsx")}, 1},
        {"ManyChanges", {QStringLiteral("Import... - a.xlsx"), QStringLiteral("Import... - b.xlsx"), QStringLiteral("Import... - c.xlsx")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget widget;
        widget.setWindowTitle(QStringLiteral("Import..."));
        TitleWatcher watcher;
        widget.installEventFilter(&watcher);
        {
            TitleChangeHold hold(&widget);
            for (const QString &title : c.titles) {
                widget.setWindowTitle(title);
                EXPECT_EQ(widget.windowTitle(), title); // the widget's own title follows at once
            }
            EXPECT_EQ(watcher.heard, 0);
        }
        EXPECT_EQ(watcher.heard, c.heardAtTheEnd);
        // Let go, the watcher hears of every change again.
        widget.setWindowTitle(QStringLiteral("Import... - d.xlsx"));
        EXPECT_EQ(watcher.heard, c.heardAtTheEnd + 1);
    }
}
