#pragma once

#include "FieldDef.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// A control column of the loaded rows: a field the window appends behind the source columns.
inline FieldDef controlColumn(const QString &name, FieldType type, int size = 0)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return def;
}

// How one kind of import window differs from the others where the difference is only data.
// Behaviour that differs in kind (row checks, the poster, the mapping list's exclusions and
// defaults) is a virtual of TfmImportWindow instead.
struct ImportWindowSettings
{
    // Which loaded rows "&3. Verify" examines.
    enum class VerifyScope { EveryRow, CheckedRows };
    // Where the posting's row counter starts while "Records" is ticked.
    enum class PostStart { FromValue, FirstRow };
    // What a record Kestrix refuses (a value at its write or the record at its Save) does; either
    // way the row's Status gets the message and the error count rises.
    enum class FailedSave {
        StopOrLog,         // interactive: the error ends the posting; unattended: logged, next row
        UncheckAndCount,   // the row gets "F", next row
    };

    QSize minimumSize {800, 480};
    // Appended behind the source columns, in this order. The data grid shows Checked, Action and
    // Status first (where the window has them), then the others in this order.
    std::vector<FieldDef> controlColumns;
    // Control columns that a row's verification fills from Kestrix lookups: emptied when the row's
    // verification starts, so a row never keeps what an earlier value found.
    QStringList lookupColumns;
    // The data grid's order of the control columns in front of the source columns; empty: Checked,
    // Action and Status, then the others in the order they are appended.
    QStringList gridFrontColumns;
    // Names of control columns shown only for some BizTypes; the window decides (columnVisible).
    QStringList hiddenControlColumns;
    // Templates: file names in the templates folder, "%1" (where it stands) filled with the BizType.
    QString templateName = QStringLiteral("%1.xml");
    // Must-map targets, walked in this order; a name the mapping list lacks is not required.
    QStringList mustMap;
    VerifyScope verifyScope = VerifyScope::EveryRow;
    bool okResetsAction = false;   // a row without messages gets Action "IM" again
    PostStart postStart = PostStart::FromValue;
    FailedSave failedSave = FailedSave::StopOrLog;
    bool hasAutoReplace = true;
    // Auto replace read from "AutoReplace-" + BizType (the global "AutoReplace" when that is blank)
    // and written there; otherwise the global option alone.
    bool autoReplacePerKind = false;
    // Action of rows loaded from an Access table, and from a workbook or text; empty: left Null.
    QString accessAction = QStringLiteral("IM");
    QString loadAction = QStringLiteral("IM");
    bool accessRange = true;      // the "Split Record" range limits Access tables
    // An Access table's auto-increment column loads as a plain, writable integer column: a row
    // added in the grid gets no generated number.
    bool accessAutoIncPlain = false;
    bool toFollowsLoad = true;    // "&2. Get Data" sets To of the range to the row count
    bool logsGetData = false;     // "&2. Get Data" logs its read and its grid tuning
    bool hasVerifyStep = true;    // without it the post button is step 3 and nothing is verified
    bool verifyInShowWait = true;
    bool postAfterVerifyOnly = false; // the post button waits for a verification
    // The post button waits for a verification that walked every row and found no fault in any.
    bool postNeedsCleanVerify = false;
    bool saveSettingAtPost = true; // "&4. Post To A/c" saves the templates before posting
    bool showsDefaults = true;     // the mapping grid shows (and lets the user type) DefaultValue
    bool postClearsRowFilter = false; // posting ends any filter chosen in the grid's pop-up
    bool recordCounterOnScroll = false; // "Record %s of %s " while moving in the loaded rows
    bool hasAutoPost = true;
    // A row whose only message is its duplicate key stays ticked with Action "RR", without an
    // auto-replace item: existing records are always replaced.
    bool replaceDuplicates = false;
    // A source column dropped onto the mapping row "CODE" also becomes the window's code column.
    bool dropSetsCodeColumn = false;
    // A mapping row dropped back onto the source list loses its column only while the mapping
    // grid's focused column is TargetField or MappedField.
    bool unmapNeedsFocusedName = false;
    // Posting closes the business object once at its end instead of after every row.
    bool closeOnceAfterPost = false;
    // "Copy Cell Value..." heads the data grid's pop-up instead of following the filters.
    bool copyCellFirst = false;
    // Marking and filter items of the data grid, and which grid tools follow them.
    bool hasMarking = true;
    bool hasActionFilters = false; // "Show Import Only", "Show Replace Only"
    enum Tool { CopyCell = 1, ReverseSign = 2, ConvertDate = 4, TruncateString = 8, ExportXls = 16, ExportXlsx = 32 };
    int gridTools = CopyCell | ReverseSign | ConvertDate | TruncateString | ExportXls | ExportXlsx;
    // "* -1 All Data..." closes with a "Done" box; without it only cells left alone are reported.
    bool reverseSignSaysDone = true;

    // Log formats of an unattended run: %1 BizType, %2 key or messages, %3 error message; a
    // format may leave any of them out. An empty postOkLog writes no line per posted row.
    QString verifyErrorLog = QStringLiteral("Verify - %1 : Error - %2");
    QString postOkLog = QStringLiteral("Post %1 : %2 - Ok ");
    QString postErrorLog = QStringLiteral("Error Post : Message %1 - %2 : %3 ");
};
