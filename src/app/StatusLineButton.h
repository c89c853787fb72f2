#pragma once

#include <QToolButton>

// The status bar's button of the newest log line: it keeps one width, whatever the line, so the
// bar's other panels stay where they are, and shows the line's start (its time stamp first) cut
// at the right; its tooltip holds the whole line.
class StatusLineButton : public QToolButton
{
    Q_OBJECT

public:
    explicit StatusLineButton(int width, QWidget *parent = nullptr);

    void setLine(const QString &line);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
};
