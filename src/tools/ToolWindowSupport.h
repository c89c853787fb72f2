#pragma once

#include <QString>

#include <functional>
#include <optional>

class ImportHost;
class QAction;
class QToolButton;
class QWidget;

// What the three data tools share with the import windows without being one: the file and input
// prompts (tests put answers in their place), the window-list entry and the caption rule.
namespace ToolWindowSupport {

struct Prompts
{
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> openFile;
    std::function<QString(const QString &title, const QString &filter, const QString &defaultExtension)> saveFile;
    std::function<std::optional<QString>(const QString &title, const QString &label, const QString &initial)> input;
};

// Dialogs of the window's own, starting in the program's folder ".".
Prompts dialogPrompts(QWidget *owner);

// The caption of a window showing a file: the window caption, " - " and the file name, shortened
// in the middle to 200 characters.
QString fileCaption(const QString &caption, const QString &fileName);

// Takes the caption from the host, enters the window list, sets the 800 x 480 minimum and has the
// window freed when it is closed.
void registerWindow(ImportHost &host, QWidget *window, const QString &caption);

// Called when the window is shown: once it stands in an MDI frame, maximising the frame makes it
// fill the main window's client area as a normal child instead (a maximised child would take
// over the main window's caption and menu bar); it follows the client area while it fills it.
void keepMaximisedInClientArea(QWidget *window);

// "&1. Get File" with its drop-down item "Get File 2..." (given back in getFile2).
QToolButton *getFileButton(QWidget *owner, QAction *&getFile2);

// The frame's system menu gets "Open Selected File..." once, running open.
void addOpenSelectedFile(QWidget *window, const std::function<void()> &open);

} // namespace ToolWindowSupport
