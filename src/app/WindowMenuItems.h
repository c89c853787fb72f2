#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The items of the main window's menu bar, menu after menu, in menu order. An item that opens an
// import window hands it its caption and BizType through the main window's fields; any other item
// runs one of the main window's commands; an entry without a name is a separator.
struct WindowMenuItem
{
    enum class Window { TableSingle, TableSingleGLAcc, TableMultiARAPSLPH, TableMultiST, TableMultiARAP, TableMultiSTBatch, TableMultiSTItemTpl, DB, Duplicate, SRToColumns, BatchDel };
    // None: the item opens its import window. WindowList marks where the open windows are listed.
    enum class Command { None, AutoImport, CloseAll, Exit, Size850x700, Size1024x768, ClearCache, Options,
                         Arrange, Cascade, MinimizeAll, TileHorizontally, TileVertically, WindowList,
                         UserGuide, ExampleTemplates, About };

    QString menu;          // object name of the sub-menu
    QString name;          // object name of the item
    QString menuCaption;
    QString windowCaption; // lCaption
    QString bizType;       // lBizType
    Window window = Window::TableSingle;
    bool isMaster = false; // IsMaster
    QString tagType;       // ATagType
    bool setsIsClrData = false; // IsClrData := 1: the window's lookups bypass the verify cache
    Command command = Command::None;
    QKeySequence shortcut;
    bool visible = true;

    bool isSeparator() const { return name.isEmpty(); }
};

namespace WindowMenuItems {
const QList<WindowMenuItem> &all();
}
