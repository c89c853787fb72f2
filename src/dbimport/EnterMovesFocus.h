#pragma once

#include <QObject>

class QWidget;

// Enter (Shift+Enter) in any control of the window moves the focus to the next (previous) control
// instead of reaching the control itself, as users of the direct database window expect.
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    explicit EnterMovesFocus(QWidget *window);

    // The control that takes the focus after from (before it when backwards), in the window's
    // focus chain; from itself when no other control can take it.
    static QWidget *focusTarget(QWidget *window, QWidget *from, bool backwards);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
