#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ImportServices;
class KxServer;
class MemTable;
class QWidget;

// What an import window reads from, and asks of, the main window. The main window implements it;
// the import windows never see the main window itself, so they depend only on this and on the
// shared services behind it.
class ImportHost
{
public:
    virtual ~ImportHost() = default;

    // --- what a menu item or the unattended run stored just before creating a window ---------
    virtual QString lCaption() const = 0;
    virtual QString lBizType() const = 0;
    virtual bool IsMaster() const = 0;
    virtual QString ATagType() const = 0;

    // --- state of the run ----------------------------------------------------------------------
    virtual bool AAuto() const = 0;            // unattended run
    virtual KxServer *BizApp() = 0;            // owned by the main window for the whole run
    virtual QString sOptionPath() const = 0;   // the option file
    virtual QString sOthersPath() const = 0;   // the templates folder, no trailing separator
    virtual int IsClrData() const = 0;
    virtual int lBuildNo() const = 0;
    virtual QString xChar() const = 0;         // the separator GetNewXlsSheet remembered
    virtual int AJsonRec() const = 0;

    // --- log, busy operations, window list -------------------------------------------------------
    virtual void AddLog(const QString &text, int kind = 0) = 0;
    // Runs proc at once under the wait cursor and logs the elapsed time; errors pass on.
    virtual void ShowWait(const std::function<void()> &proc) = 0;
    virtual void addWindow(const QString &caption, QWidget *window) = 0;
    virtual void removeWindow(const QWidget *window) = 0;
    // The client area of the main window's MDI area (the keep-maximised rule); empty without one.
    virtual QRect mdiClientRect() const = 0;

    // --- shared services -------------------------------------------------------------------------
    // Spreadsheet and text reader: sheet names (one for a text file), header fields, rows.
    virtual QStringList GetNewXlsSheet(const QString &fileName, const QString &separator) = 0;
    virtual void GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex) = 0;
    virtual void GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to,
                                bool limit) = 0;
    // The shared import services of the run (mapping, verification through the verify cache,
    // value filter, local SQL, pending files).
    virtual ImportServices &services() = 0;
};
