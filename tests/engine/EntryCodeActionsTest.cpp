/*
 * Runs Insert and Edit of import actions for records keyed by Code against the shared test
 * company, then reads the stored result back. Packets come from a business object or a saved
 * record, are altered through PacketEdit where a test needs it, and go to an action made by the
 * manager. The cases cover an unknown code, packets with more than one master row, and memo text
 * against Null. Because the company outlives each test, the records are told apart by codes from
 * uniqueCode().
 */
#include "EngineCompany.h"
#include "PacketEdit.h"

#include "TCustomImportAction.h"
#include "TImportActionManager.h"

#include "AppError.h"
#include "MemTable.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

class EntryCodeActions : public ::testing::Test
{
protected:
    EngineCompany &company = EngineCompany::instance();
    // GoogleTest builds a new fixture for each test, so the actions parented to this object are
    // freed when the test ends.
    QObject owner;

    TCustomImportAction *action(const char *bizObject)
    {
        return ImportActionManager().CreateImportAction(&owner, &company.server(), QLatin1String(bizObject));
    }

    // Saves through the import action's Insert, not through the business object's own Save, so the
    // tests that start here depend on Insert working. Returns the new code for later lookups.
    QString saveAgent(const QString &description)
    {
        const QString code = company.uniqueCode(QStringLiteral("AG"));
        action("AGENT")->Insert(company.newPacket(QStringLiteral("AGENT"), [&](KxBizObject &object) {
            KxDataSet &main = object.DataSets().Find(QStringLiteral("MainDataSet"));
            main.FindField(QStringLiteral("CODE")).SetAsString(code);
            main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(description);
        }));
        return code;
    }

    // Reads the record afresh from the server on each call, so it shows what was stored and not
    // what a test still holds in memory.
    QString description(const QString &code)
    {
        return readPacket(company.savedPacket(QStringLiteral("AGENT"), QStringLiteral("Code"), code))
            ->asString(QStringLiteral("DESCRIPTION"));
    }
};

TEST_F(EntryCodeActions, ReplacingAnUnknownCodeFailsAndCreatesNothing)
{
    const QString code = saveAgent(QStringLiteral("kept"));
    // Starts from a packet that was really saved and changes the code alone, so the unknown code
    // is the one difference that can make Edit fail.
    const QByteArray unknown = PacketEdit::change(company.savedPacket(QStringLiteral("AGENT"), QStringLiteral("Code"), code),
                                                  [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("CODE"), QStringLiteral("NO-AGENT"));
    });
    try {
        action("AGENT")->Edit(unknown);
        FAIL() << "an unknown code was replaced";
    } catch (const AppError &error) {
        // The message has to name the code that was not found, so that a user can tell which row
        // was refused.
        EXPECT_TRUE(error.message().contains(QStringLiteral("NO-AGENT"))) << error.message().toStdString();
    }
    // Two outcomes are ruled out: that Edit fell back to inserting NO-AGENT, and that it wrote to
    // the record the packet was taken from.
    EXPECT_TRUE(company.savedPacket(QStringLiteral("AGENT"), QStringLiteral("Code"), QStringLiteral("NO-AGENT")).isEmpty());
    EXPECT_EQ(description(code), QStringLiteral("kept"));
}

// Each master row of a packet replaces its own record, never the one opened for the row before.
TEST_F(EntryCodeActions, EditReplacesEveryRecordOfAPacket)
{
    const QString first = saveAgent(QStringLiteral("one"));
    const QString second = saveAgent(QStringLiteral("two"));
    const QByteArray packet = PacketEdit::change(company.savedPacket(QStringLiteral("AGENT"), QStringLiteral("Code"), first),
                                                 [&](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DESCRIPTION"), QStringLiteral("one replaced"));
        // The second row is added by hand with just its key and description; its record already
        // exists, so Edit must find it by CODE.
        PacketEdit::appendRow(master, {{"CODE", second}, {"DESCRIPTION", "two replaced"}});
    });
    action("AGENT")->Edit(packet);
    EXPECT_EQ(description(first), QStringLiteral("one replaced"));
    EXPECT_EQ(description(second), QStringLiteral("two replaced"));
}

TEST_F(EntryCodeActions, InsertWritesEveryRowAsItsOwnRecord)
{
    const QString first = company.uniqueCode(QStringLiteral("AR"));
    const QString second = company.uniqueCode(QStringLiteral("AR"));
    QByteArray packet = company.newPacket(QStringLiteral("AREA"), [&](KxBizObject &object) {
        KxDataSet &main = object.DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("CODE")).SetAsString(first);
        main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("north"));
    });
    // newPacket() yields one unsaved master row; the second is appended here, so a single Insert
    // call has two new records to write.
    packet = PacketEdit::change(packet, [&](MemTable &master) {
        PacketEdit::appendRow(master, {{"CODE", second}, {"DESCRIPTION", "south"}});
    });
    action("AREA")->Insert(packet);
    EXPECT_EQ(readPacket(company.savedPacket(QStringLiteral("AREA"), QStringLiteral("Code"), first))->asString(QStringLiteral("DESCRIPTION")),
              QStringLiteral("north"));
    EXPECT_EQ(readPacket(company.savedPacket(QStringLiteral("AREA"), QStringLiteral("Code"), second))->asString(QStringLiteral("DESCRIPTION")),
              QStringLiteral("south"));
}

// A memo goes in as its text; an empty one as Null.
TEST_F(EntryCodeActions, MemoFieldsGoInAsTextOrNull)
{
    const QString code = company.uniqueCode(QStringLiteral("CU"));
    // The line break and the single quotes check that the text is stored unchanged, whatever way
    // it travels to the database.
    const QString note = QStringLiteral("first line\nsecond line, with 'quotes'");
    action("AR_CUSTOMER")->Insert(company.newPacket(QStringLiteral("AR_CUSTOMER"), [&](KxBizObject &object) {
        KxDataSet &main = object.DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("CODE")).SetAsString(code);
        main.FindField(QStringLiteral("COMPANYNAME")).SetAsString(QStringLiteral("Memo Ltd"));
        main.FindField(QStringLiteral("NOTE")).SetAsString(note);
    }));
    QByteArray packet = company.savedPacket(QStringLiteral("AR_CUSTOMER"), QStringLiteral("Code"), code);
    EXPECT_EQ(readPacket(packet)->asString(QStringLiteral("NOTE")), note);

    packet = PacketEdit::change(packet, [](MemTable &master) { PacketEdit::set(master, QStringLiteral("NOTE"), QVariant()); });
    action("AR_CUSTOMER")->Edit(packet);
    // Asks the database itself, since a stored NULL is what counts here. The count is 1 only if
    // the customer still exists and its NOTE is NULL; a missing record or an empty string would
    // give 0.
    const auto nulls = company.query(QStringLiteral("SELECT COUNT(*) AS N FROM AR_CUSTOMER WHERE CODE = '%1' AND NOTE IS NULL").arg(code));
    EXPECT_EQ(nulls->value(QStringLiteral("N")).toInt(), 1);
}

} // namespace
