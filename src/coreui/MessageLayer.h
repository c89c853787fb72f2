#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

// What one message box asks.
struct MessageRequest
{
    enum class Kind { Information, Warning, Error, Confirmation };
    Kind kind = Kind::Information;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

// Every message box of the program goes through here. Interactively it shows the box; in an
// unattended run nobody is there to click, and a box would stop a scheduled run (and, through
// the single-instance rule, every later run) for ever: then the text becomes a log line and
// the run goes on as if OK (or Yes) had been pressed. An error box keeps the "Error : " marker
// in its line, so the log (and the run's exit code) tells a failure from a notice.
class MessageLayer
{
public:
    using Presenter = std::function<QMessageBox::StandardButton(QWidget *parent, const MessageRequest &)>;
    using LogSink = std::function<void(const QString &line)>;

    static QMessageBox::StandardButton show(QWidget *parent, const MessageRequest &request);

    static void information(QWidget *parent, const QString &text);
    static void warning(QWidget *parent, const QString &text);
    static void error(QWidget *parent, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

    // The standard error box for an error that reached a user action.
    static void showException(QWidget *parent, const std::exception &error);
    // Runs a user action; an error that escapes it goes to the standard error box.
    // Returns false when the action raised.
    static bool runAction(QWidget *parent, const std::function<void()> &action);

    static void setUnattended(bool on);
    static bool unattended();
    static void setLogSink(LogSink sink);
    // Replaces the box on screen (tests); an empty presenter restores QMessageBox.
    static void setPresenter(Presenter presenter);

    // The log line of a box in an unattended run: the text, an error's behind "Error : ".
    static QString unattendedLine(const MessageRequest &request);
    // The answer an unattended run takes: OK, else Yes, else the box's default button.
    static QMessageBox::StandardButton unattendedAnswer(const MessageRequest &request);
};
