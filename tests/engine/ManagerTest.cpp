/*
 * Checks the manager that maps a business object name to an import action, its key field and an
 * optional exclude list. kTable states the expected registrations; one test compares it with the
 * manager's two lists, another creates an action for each row on the shared company's server and
 * inspects the result. The remaining tests cover ownership by the caller's QObject, names that are
 * not registered, and a name registered twice. Most of them use the shared manager from
 * ImportActionManager(); the duplicate test makes its own.
 */
#include "EngineCompany.h"

#include "TAgentImportAction.h"
#include "TCustomImportAction.h"
#include "TImportActionManager.h"
#include "TSTItemExcludeFields.h"
#include "TStockItemImportAction.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One expected registration. The class names are compared as text with what
// metaObject()->className() returns, so their spelling must match the class declarations letter
// for letter, and renaming a class means changing it here too.
struct Expected
{
    const char *bizObject;
    const char *keyField;
    const char *actionClass;
    const char *excludeClass; // nullptr: none
};

// The registration table in its fixed order: 14 master files keyed by "Code", 40 documents by "DocNo".
const Expected kTable[] = {
    {"AR_CUSTOMER", "Code", "TACCompanyImportAction", nullptr},
    {"AP_SUPPLIER", "Code", "TACCompanyImportAction", nullptr},
    {"AGENT", "Code", "TAgentImportAction", nullptr},
    {"AREA", "Code", "TAreaImportAction", nullptr},
    {"TERMS", "Code", "TTermsImportAction", nullptr},
    {"CURRENCY", "Code", "TCurrencyImportAction", nullptr},
    {"PROJECT", "Code", "TProjectImportAction", nullptr},
    {"ST_LOCATION", "Code", "TSTLocationImportAction", nullptr},
    {"ST_GROUP", "Code", "TSTGroupImportAction", nullptr},
    {"ST_PRICETAG", "Code", "TSTPriceTagImportAction", nullptr},
    {"ST_CATEGORY", "Code", "TSTCategoryImportAction", nullptr},
    {"ST_ITEM_MATRIX", "Code", "TSTItemMatrixImportAction", nullptr},
    {"CompanyCategory", "Code", "TTermsImportAction", nullptr},
    {"GL_JE", "DocNo", "TJEDocumentImportAction", "TDocumentExcludeFields"},
    {"GL_BA", "DocNo", "TDocumentImportAction", "TDocumentExcludeFields"},
    {"GL_OR", "DocNo", "TDocumentImportAction", "TKnockOffExcludeFields"},
    {"GL_PV", "DocNo", "TDocumentImportAction", "TKnockOffExcludeFields"},
    {"AR_IV", "DocNo", "TDocumentImportAction", "TInvocieDocumentExcludeFields"},
    {"AR_DN", "DocNo", "TDocumentImportAction", "TInvocieDocumentExcludeFields"},
    {"AR_PM", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AR_CN", "DocNo", "TCreditNoteKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AR_CF", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AR_CT", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AP_PI", "DocNo", "TDocumentImportAction", "TInvocieDocumentExcludeFields"},
    {"AP_SD", "DocNo", "TDocumentImportAction", "TInvocieDocumentExcludeFields"},
    {"AP_SP", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AP_SC", "DocNo", "TCreditNoteKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AP_SF", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"AP_ST", "DocNo", "TPaymentKnockOffImportAction", "TKnockOffExcludeFields"},
    {"SL_QT", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_SO", "DocNo", "TSLPHDocumentImportAction", "TSLSOPHPODocumentExcludeFields"},
    {"SL_DO", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_ED", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_IV", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_CS", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_CN", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_DN", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"SL_CC", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_PQ", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_PO", "DocNo", "TSLPHDocumentImportAction", "TSLSOPHPODocumentExcludeFields"},
    {"PH_GR", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_EG", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_PI", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_CP", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_SC", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_SD", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"PH_PC", "DocNo", "TSLPHDocumentImportAction", "TSLPHDocumentExcludeFields"},
    {"ST_RC", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_IS", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_XF", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_AJ", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_AS", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_DS", "DocNo", "TSTDocumentImportAction", "TDocumentExcludeFields"},
    {"ST_ITEM", "Code", "TStockItemImportAction", "TSTItemExcludeFields"},
};

// Collects the warnings the manager would show.
struct Warnings
{
    // The handler appends to shown through the captured this, so messages are kept in the order
    // they arrive and a test can compare both their text and their number.
    explicit Warnings(TImportActionManager &manager)
    {
        manager.setWarningHandler([this](const QString &message) { shown << message; });
    }
    QStringList shown;
};

} // namespace

// The order is part of the contract: row i of kTable is compared with entry i of both lists, so a
// new registration needs its row at the same position and a new value for the three 54s.
TEST(ImportActionManager, RegistersTheTableInOrder)
{
    const TImportActionManager &manager = ImportActionManager();
    // Both sizes are asserted before the loop because it indexes the lists up to 53; a shorter
    // list would otherwise be read past its end.
    ASSERT_EQ(manager.ImportActionList().size(), 54);
    ASSERT_EQ(manager.ExcludeFieldList().size(), 54);
    for (int i = 0; i < 54; ++i) {
        SCOPED_TRACE(kTable[i].bizObject);
        // The entry joins name and key field with an equals sign, for example "AR_CUSTOMER=Code"
        // for row 0 and "GL_JE=DocNo" for row 13.
        EXPECT_EQ(manager.ImportActionList()[i].text,
                  QStringLiteral("%1=%2").arg(QLatin1String(kTable[i].bizObject), QLatin1String(kTable[i].keyField)));
        EXPECT_EQ(manager.ExcludeFieldList()[i].bizObject, QLatin1String(kTable[i].bizObject));
        // excludeClass is a factory function in the manager but a class name in kTable, so only
        // their presence can be compared here. The class itself is checked on a created action in
        // CreatesTheRegisteredActionForEveryName.
        EXPECT_EQ(manager.ExcludeFieldList()[i].excludeClass == nullptr, kTable[i].excludeClass == nullptr);
    }
}

// Compares addresses, since two managers with equal contents would still be wrong: a registration
// made through one reference has to be seen through the other.
TEST(ImportActionManager, IsOneObjectOwnedByTheApplication)
{
    TImportActionManager &manager = ImportActionManager();
    EXPECT_EQ(&manager, &ImportActionManager());
    EXPECT_EQ(manager.parent(), QCoreApplication::instance());
}

// Every registration makes an action of its class, with its key field and exclude list, for the
// business object under its registered name, whatever the letter case of the caller.
TEST(ImportActionManager, CreatesTheRegisteredActionForEveryName)
{
    KxServer &server = EngineCompany::instance().server();
    TImportActionManager &manager = ImportActionManager();
    Warnings warnings(manager);
    for (const Expected &expected : kTable) {
        SCOPED_TRACE(expected.bizObject);
        // Declared inside the loop, so the action and exclude list of one row are freed before the
        // next row is tried.
        QObject owner;
        // Asks in lower case, for example "companycategory" for CompanyCategory, which a
        // case-sensitive lookup would not find.
        const QString asAsked = QString::fromLatin1(expected.bizObject).toLower();
        TCustomImportAction *action = manager.CreateImportAction(&owner, &server, asAsked);
        ASSERT_NE(action, nullptr);
        // The manager keeps the server passed to the latest call.
        EXPECT_EQ(manager.ComServer(), &server);
        // className() gives the most derived class that has its own meta-object, so an action
        // class without Q_OBJECT would show up here under the name of its base.
        EXPECT_STREQ(action->metaObject()->className(), expected.actionClass);
        EXPECT_EQ(action->parent(), &owner);
        EXPECT_EQ(action->KeyField(), QLatin1String(expected.keyField));
        EXPECT_EQ(action->BizObject().Name().compare(QLatin1String(expected.bizObject), Qt::CaseInsensitive), 0);
        if (expected.excludeClass) {
            ASSERT_NE(action->ExcludeFields(), nullptr);
            EXPECT_STREQ(action->ExcludeFields()->metaObject()->className(), expected.excludeClass);
            // The exclude list is a child of the owner, not of the action, so the two are siblings
            // and deleting the action alone would leave the list alive.
            EXPECT_EQ(action->ExcludeFields()->parent(), &owner);
        } else {
            EXPECT_EQ(action->ExcludeFields(), nullptr);
        }
    }
    // Checked once after all rows: a warning from any of the 54 lookups would still be in the
    // list.
    EXPECT_TRUE(warnings.shown.isEmpty());
}

// Uses ST_ITEM because its registration has an exclude list, so both objects can be followed. Each
// QPointer must turn null once the owner is gone; the caller deletes neither object itself.
TEST(ImportActionManager, OwnerFreesActionAndExcludeList)
{
    KxServer &server = EngineCompany::instance().server();
    auto owner = std::make_unique<QObject>();
    QPointer<TCustomImportAction> action = ImportActionManager().CreateImportAction(owner.get(), &server, QStringLiteral("ST_ITEM"));
    ASSERT_FALSE(action.isNull());
    QPointer<TNestedStringList> excludes = action->ExcludeFields();
    owner.reset();
    EXPECT_TRUE(action.isNull());
    EXPECT_TRUE(excludes.isNull());
}

TEST(ImportActionManager, UnregisteredNamesGiveTheWarningAndNoAction)
{
    TImportActionManager &manager = ImportActionManager();
    // The name has to match as a whole: AR_CN_KO is refused although AR_CN is registered, and
    // "ST_ITEM " is refused because the trailing space is not trimmed. The empty name is treated
    // like any other unknown one.
    for (const char *name : {"AR_CN_KO", "ST.BATCH.OPF", "AR_DPDTL_REFUND", "GL_ACC", "", "ST_ITEM "}) {
        SCOPED_TRACE(name);
        Warnings warnings(manager);
        QObject owner;
        // A null server is enough here, because an unknown name must be refused without needing
        // one.
        EXPECT_EQ(manager.CreateImportAction(&owner, nullptr, QLatin1String(name)), nullptr);
        // Comparing the whole list demands exactly one warning, so a repeated message fails as
        // well as a missing one.
        EXPECT_EQ(warnings.shown, QStringList{QStringLiteral("Unsupported Business Objects.")});
        // A refused call must not leave a half-made action or an exclude list behind on the owner.
        EXPECT_TRUE(owner.children().isEmpty());
    }
}

TEST(ImportActionManager, FirstRegistrationOfANameStays)
{
    KxServer &server = EngineCompany::instance().server();
    // A local manager keeps these two registrations out of the shared one, whose table the other
    // tests compare.
    TImportActionManager manager;
    manager.Register(QStringLiteral("Agent"), QStringLiteral("Code"), &newImportAction<TAgentImportAction>, nullptr);
    // The second registration differs in letter case, key field, action class and exclude list, so
    // if any part of it replaced the first, one of the checks below would fail.
    manager.Register(QStringLiteral("AGENT"), QStringLiteral("DocNo"), &newImportAction<TStockItemImportAction>,
                     &newExcludeFields<TSTItemExcludeFields>);
    QObject owner;
    TCustomImportAction *action = manager.CreateImportAction(&owner, &server, QStringLiteral("agent"));
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->metaObject()->className(), "TAgentImportAction");
    EXPECT_EQ(action->KeyField(), QStringLiteral("Code"));
    EXPECT_EQ(action->ExcludeFields(), nullptr);
    EXPECT_EQ(action->BizObject().Name().compare(QLatin1String("AGENT"), Qt::CaseInsensitive), 0);
}
