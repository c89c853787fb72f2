#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Holds back a widget's title changes from whatever watches them through its events (the frame of
// a window in an MDI area elides the title with full text shaping at every change) while nobody
// can see the title. The widget's windowTitle() stays current all along; when the hold ends, the
// watchers hear of one change if any was held back.
class TitleChangeHold : public QObject
{
public:
    explicit TitleChangeHold(QWidget *widget);
    ~TitleChangeHold() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    bool m_held = false;
};
