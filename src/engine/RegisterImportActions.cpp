/*
 * Maps business object names to the function that makes their import action and, where there is
 * one, the function that makes its exclude list. The mapping lives in a constant table, and
 * RegisterImportActions passes its rows to the manager from top to bottom. The table itself
 * creates no action: its rows carry function pointers, and an action or exclude list comes into
 * being when its pointer is called. Several names can share one action class, so the name is what
 * tells the resulting actions apart. Adding a business object takes one more row and the includes
 * of its classes.
 */
#include "TImportActionManager.h"

#include "TACCompanyImportAction.h"
#include "TAgentImportAction.h"
#include "TAreaImportAction.h"
#include "TCreditNoteKnockOffImportAction.h"
#include "TCurrencyImportAction.h"
#include "TDocumentExcludeFields.h"
#include "TDocumentImportAction.h"
#include "TInvocieDocumentExcludeFields.h"
#include "TJEDocumentImportAction.h"
#include "TKnockOffExcludeFields.h"
#include "TPaymentKnockOffImportAction.h"
#include "TProjectImportAction.h"
#include "TSLPHDocumentExcludeFields.h"
#include "TSLPHDocumentImportAction.h"
#include "TSLSOPHPODocumentExcludeFields.h"
#include "TSTCategoryImportAction.h"
#include "TSTDocumentImportAction.h"
#include "TSTGroupImportAction.h"
#include "TSTItemExcludeFields.h"
#include "TSTItemMatrixImportAction.h"
#include "TSTLocationImportAction.h"
#include "TSTPriceTagImportAction.h"
#include "TStockItemImportAction.h"
#include "TTermsImportAction.h"

namespace {

// The rows of the table are filled by position, so the order of these members matters. Swapping
// the two strings would still compile and register a key column as a business object, while
// swapping the two pointers would not compile, because their signatures differ.
struct Registration
{
    // Name that the action's constructor gives to BizObjects().Find, so it must be spelled as
    // Kestrix knows it. TERMS and CompanyCategory both use TTermsImportAction and differ in
    // nothing but this name.
    const char *bizObject;
    // Column that the base Verify reads from the packet's first row and searches for in Kestrix.
    // It does not steer OpenForEdit, which picks DocNo or Code from the KeyLookup value its walk
    // passes, so a change here has to agree with the walk of importClass.
    const char *keyField; // "Code" for master files, "DocNo" for documents
    // Instance of newImportAction for one concrete class. Its address works as a factory with a
    // common signature, so whoever calls it needs no knowledge of the concrete type.
    ImportActionClass importClass;
    // Null means the action gets no exclude list: ExcludeFields() returns null and FindHost then
    // yields no skip list, so no column is held back on that ground. AGENT is such a row, whereas
    // SL_SO and PH_PO take a different list from the other SL_ and PH_ documents.
    ExcludeFieldClass excludeClass;
};

// The whole vocabulary of the engine, in the order the program has always registered it.
const Registration kRegistrations[] = {
    {"AR_CUSTOMER", "Code", &newImportAction<TACCompanyImportAction>, nullptr},
    {"AP_SUPPLIER", "Code", &newImportAction<TACCompanyImportAction>, nullptr},
    {"AGENT", "Code", &newImportAction<TAgentImportAction>, nullptr},
    {"AREA", "Code", &newImportAction<TAreaImportAction>, nullptr},
    {"TERMS", "Code", &newImportAction<TTermsImportAction>, nullptr},
    {"CURRENCY", "Code", &newImportAction<TCurrencyImportAction>, nullptr},
    {"PROJECT", "Code", &newImportAction<TProjectImportAction>, nullptr},
    {"ST_LOCATION", "Code", &newImportAction<TSTLocationImportAction>, nullptr},
    {"ST_GROUP", "Code", &newImportAction<TSTGroupImportAction>, nullptr},
    {"ST_PRICETAG", "Code", &newImportAction<TSTPriceTagImportAction>, nullptr},
    {"ST_CATEGORY", "Code", &newImportAction<TSTCategoryImportAction>, nullptr},
    {"ST_ITEM_MATRIX", "Code", &newImportAction<TSTItemMatrixImportAction>, nullptr},
    {"CompanyCategory", "Code", &newImportAction<TTermsImportAction>, nullptr},
    {"GL_JE", "DocNo", &newImportAction<TJEDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"GL_BA", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"GL_OR", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"GL_PV", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AR_IV", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TInvocieDocumentExcludeFields>},
    {"AR_DN", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TInvocieDocumentExcludeFields>},
    {"AR_PM", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AR_CN", "DocNo", &newImportAction<TCreditNoteKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AR_CF", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AR_CT", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AP_PI", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TInvocieDocumentExcludeFields>},
    {"AP_SD", "DocNo", &newImportAction<TDocumentImportAction>, &newExcludeFields<TInvocieDocumentExcludeFields>},
    {"AP_SP", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AP_SC", "DocNo", &newImportAction<TCreditNoteKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AP_SF", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"AP_ST", "DocNo", &newImportAction<TPaymentKnockOffImportAction>, &newExcludeFields<TKnockOffExcludeFields>},
    {"SL_QT", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_SO", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLSOPHPODocumentExcludeFields>},
    {"SL_DO", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_ED", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_IV", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_CS", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_CN", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_DN", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"SL_CC", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_PQ", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_PO", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLSOPHPODocumentExcludeFields>},
    {"PH_GR", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_EG", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_PI", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_CP", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_SC", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_SD", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"PH_PC", "DocNo", &newImportAction<TSLPHDocumentImportAction>, &newExcludeFields<TSLPHDocumentExcludeFields>},
    {"ST_RC", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_IS", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_XF", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_AJ", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_AS", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_DS", "DocNo", &newImportAction<TSTDocumentImportAction>, &newExcludeFields<TDocumentExcludeFields>},
    {"ST_ITEM", "Code", &newImportAction<TStockItemImportAction>, &newExcludeFields<TSTItemExcludeFields>},
};

} // namespace

// A second call on the same manager hands over every row again, since nothing here remembers an
// earlier one.
void RegisterImportActions(TImportActionManager &manager)
{
    // QLatin1String wraps the literal without copying it, which holds up because string literals
    // live as long as the program. It reads one byte per character, so names in the table have to
    // stay within Latin-1; the present ones are plain ASCII.
    for (const Registration &entry : kRegistrations)
        manager.Register(QLatin1String(entry.bizObject), QLatin1String(entry.keyField), entry.importClass,
                         entry.excludeClass);
}
