/*
 * Turns a window kind into a new import window, and an auto post list type into a window kind. The
 * unattended run can chain the two: forAutoPostType first, then create with its result. The
 * constructors read their hand-over data from the host, so its fields must be set before create is
 * called.
 */
#include "WindowFactory.h"

#include "AutoPostList.h"
#include "TfmBatchDel.h"
#include "TfmDB.h"
#include "TfmDuplicate.h"
#include "TfmSRToColumns.h"
#include "TfmTableMultiARAP.h"
#include "TfmTableMultiARAPSLPH.h"
#include "TfmTableMultiST.h"
#include "TfmTableMultiSTBatch.h"
#include "TfmTableMultiSTItemTpl.h"
#include "TfmTableSingle.h"
#include "TfmTableSingleGLAcc.h"

namespace WindowFactory {

QWidget *create(WindowMenuItem::Window window, ImportHost &host)
{
    using W = WindowMenuItem::Window;
    switch (window) {
    case W::TableSingle:
        return new TfmTableSingle(host);
    case W::TableMultiARAPSLPH:
        return new TfmTableMultiARAPSLPH(host);
    case W::TableMultiST:
        return new TfmTableMultiST(host);
    case W::TableSingleGLAcc:
        return new TfmTableSingleGLAcc(host);
    case W::TableMultiARAP:
        return new TfmTableMultiARAP(host);
    case W::TableMultiSTBatch:
        return new TfmTableMultiSTBatch(host);
    case W::TableMultiSTItemTpl:
        return new TfmTableMultiSTItemTpl(host);
    case W::DB:
        return new TfmDB(host);
    case W::Duplicate:
        return new TfmDuplicate(host);
    case W::SRToColumns: {
        auto *window = new TfmSRToColumns(host);
        // This window takes its caption and mode through a separate call, with the mode derived
        // from the same caption.
        window->GetParameters(host.lCaption(), TfmSRToColumns::modeForCaption(host.lCaption()));
        return window;
    }
    case W::BatchDel:
        return new TfmBatchDel(host);
    }
    // Every enumerator has its case above, so this is reached only by a value outside the enum.
    // Leaving out a default lets the compiler warn when a new kind has no case.
    return nullptr;
}

std::optional<WindowMenuItem::Window> forAutoPostType(int ftype)
{
    using W = WindowMenuItem::Window;
    switch (ftype) {
    case AutoPostList::TableSingle:
        return W::TableSingle;
    case AutoPostList::TableMultiST:
        return W::TableMultiST;
    case AutoPostList::TableMultiSTBatch:
        return W::TableMultiSTBatch;
    case AutoPostList::TableMultiSTItemTpl:
        return W::TableMultiSTItemTpl;
    case AutoPostList::TableMultiARAP:
        return W::TableMultiARAP;
    case AutoPostList::TableMultiARAPSLPH:
        return W::TableMultiARAPSLPH;
    default:
        return std::nullopt;
    }
}

} // namespace WindowFactory
