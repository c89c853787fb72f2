#pragma once

#include <QList>
#include <QString>

// The menu items that open an import window, in menu order. Each hands the window its caption
// and BizType through the main window's fields; an entry without a name is a separator.
struct WindowMenuItem
{
    enum class Window { TableSingle, TableSingleGLAcc, TableMultiARAPSLPH, TableMultiST, TableMultiARAP, TableMultiSTBatch, TableMultiSTItemTpl, DB, Duplicate, SRToColumns, BatchDel };

    QString menu;          // object name of the sub-menu
    QString name;          // object name of the item
    QString menuCaption;
    QString windowCaption; // lCaption
    QString bizType;       // lBizType
    Window window = Window::TableSingle;
    bool isMaster = false; // IsMaster
    QString tagType;       // ATagType
    bool setsIsClrData = false; // IsClrData := 1: the window's lookups bypass the verify cache

    bool isSeparator() const { return name.isEmpty(); }
};

namespace WindowMenuItems {
const QList<WindowMenuItem> &all();
}
