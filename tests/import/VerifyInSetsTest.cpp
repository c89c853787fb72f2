#include "WindowTestSupport.h"

#include "CountingServer.h"
#include "RecordVerifier.h"
#include "SampleFiles.h"

#include <QTimer>

#include <algorithm>

// Statements and columns readable in failure messages.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).left(2000).toStdString() << ']';
}

namespace {

class CountingHost : public ImportTestHost
{
public:
    CountingHost() : counting(server()) {}
    KxServer *BizApp() override { return &counting; }
    CountingServer counting;
};

QString code(const QString &prefix)
{
    return ImportTestCompany::uniqueCode(prefix);
}

} // namespace

// Verification asks Kestrix for the codes of all its rows in sets, and every row ends with the
// Status, Checked and Action that asking row by row gives: new codes, codes Kestrix holds, codes
// repeated in the file, reference columns naming codes Kestrix lacks.
class VerifyInSetsTest : public WindowTest
{
protected:
    struct Outcome
    {
        QStringList status, checked, action;
        QStringList statements;
    };

    // Verifies the file in a fresh window with an empty verify cache; clearedData 1 makes every
    // row ask Kestrix itself (row by row).
    Outcome verify(const QString &bizType, const QString &file, int clearedData)
    {
        counted.clrData = clearedData;
        DefineVerifyCache(counted.cdsCData);
        counted.bizType = bizType;
        TfmTableSingle w(counted);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.openFile(file);
        counted.counting.statements.clear();
        w.cxBtnVerifyClick();
        Outcome outcome;
        outcome.statements = counted.counting.statements;
        for (int row = 0; row < w.cdsData.recordCount(); ++row) {
            outcome.status << column(w, QStringLiteral("Status"), row);
            outcome.checked << column(w, QStringLiteral("Checked"), row);
            outcome.action << column(w, QStringLiteral("Action"), row);
        }
        return outcome;
    }

    CountingHost counted; // the windows' host
};

TEST_F(VerifyInSetsTest, ASetOfStatementsGivesEveryRowTheAnswersOfRowByRow)
{
    const QString held = code(QStringLiteral("AG")), heldToo = code(QStringLiteral("AG"));
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), held}, {QStringLiteral("Description"), QStringLiteral("Held")}});
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), heldToo}, {QStringLiteral("Description"), QStringLiteral("Held")}});
    SampleFiles::Rows agents;
    const QString repeated = code(QStringLiteral("AG"));
    for (int i = 0; i < 450; ++i)
        agents << QStringList{i % 100 == 7 ? held : i % 150 == 9 ? repeated : code(QStringLiteral("AG")), QStringLiteral("Agent")};
    agents << QStringList{heldToo, QStringLiteral("Again")} << QStringList{repeated, QStringLiteral("Again")};
    const QString agentFile = path(QStringLiteral("set-agents.xlsx"));
    SampleFiles::workbook(agentFile, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, agents);

    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Set Customer")},
                                               {QStringLiteral("BRN"), QStringLiteral("BRN-") + customer}});
    SampleFiles::Rows deposits;
    for (int i = 0; i < 60; ++i)
        deposits << QStringList{code(QStringLiteral("DS-")), QStringLiteral("BRN-") + customer, QStringLiteral("15/01/2025"), i % 4 == 1 ? QStringLiteral("NOPM") : QStringLiteral("310-000"),
                                QStringLiteral("210-000"), QStringLiteral("5"), i % 3 == 2 ? QStringLiteral("NOAGENT") : QStringLiteral("----")};
    const QString depositFile = path(QStringLiteral("set-deposits.xlsx"));
    SampleFiles::workbook(depositFile, {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                                        QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT"), QStringLiteral("AGENT")},
                          deposits);

    struct Case
    {
        const char *name;
        QString bizType;
        QString file;
        int expectedStatus; // rows whose Status is not "Ok"
        QStringList neverAskedPerRow; // statements of a row that the sets answer
    };
    const Case cases[] = {
        // the held codes, and the repetitions of the code the file names four times
        {"Agents", QStringLiteral("AGENT"), agentFile, 5 + 1 + 3, {QStringLiteral("SELECT Code FROM AGENT WHERE Code=")}},
        {"DepositReferences", QStringLiteral("AR_DP"), depositFile, 15 + 20 - 5,
         {QStringLiteral("SELECT Code FROM AGENT WHERE Code="), QStringLiteral("SELECT Code FROM PMMETHOD WHERE Code="),
          QStringLiteral("SELECT DocNo FROM GL_CB WHERE DocNo=")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome rowByRow = verify(c.bizType, c.file, 1);
        const Outcome inSets = verify(c.bizType, c.file, 0);
        EXPECT_EQ(inSets.status, rowByRow.status);
        EXPECT_EQ(inSets.checked, rowByRow.checked);
        EXPECT_EQ(inSets.action, rowByRow.action);
        EXPECT_EQ(inSets.status.size() - inSets.status.count(QStringLiteral("Ok")), c.expectedStatus) << "the file has the faults it was made with";
        for (const QString &statement : inSets.statements) {
            for (const QString &perRow : c.neverAskedPerRow)
                EXPECT_FALSE(statement.startsWith(perRow)) << statement.left(200).toStdString();
        }
        EXPECT_LT(inSets.statements.size(), rowByRow.statements.size());
    }
    // A code missing in one verification is asked again in the next.
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), agents.first().first()}, {QStringLiteral("Description"), QStringLiteral("Since")}});
    const Outcome again = verify(QStringLiteral("AGENT"), agentFile, 0);
    EXPECT_EQ(again.status.value(0), QStringLiteral("Duplicate Code - ") + agents.first().first());
    EXPECT_LE(again.statements.size(), 3) << "452 codes, 200 a statement";
}

// The window answers while its sets are asked: events pass between two sets, as between rows.
TEST_F(VerifyInSetsTest, EventsPassBetweenTheSets)
{
    SampleFiles::Rows agents;
    for (int i = 0; i < 650; ++i)
        agents << QStringList {code(QStringLiteral("AG")), QStringLiteral("Agent")};
    const QString file = path(QStringLiteral("many-agents.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, agents);
    counted.clrData = 0;
    DefineVerifyCache(counted.cdsCData);
    counted.bizType = QStringLiteral("AGENT");
    TfmTableSingle w(counted);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.openFile(file);
    counted.counting.statements.clear();
    // The statements sent by each time the window let events through.
    QList<qsizetype> sentAtEvents;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { sentAtEvents << counted.counting.statements.size(); });
    ticks.start(0);
    w.cxBtnVerifyClick();
    ticks.stop();
    const QStringList sets = counted.counting.statements.filter(QStringLiteral("SELECT Code FROM AGENT WHERE Code IN ("));
    ASSERT_GE(sets.size(), 4) << "650 codes, 200 a statement";
    EXPECT_TRUE(std::any_of(sentAtEvents.cbegin(), sentAtEvents.cend(), [&](qsizetype sent) { return sent > 0 && sent < sets.size(); }))
        << sentAtEvents.size() << " times events passed";
}

// A code longer than any key Kestrix holds is a code it does not know: that row gets its usual
// message and the other rows are verified, instead of an SQL error ending the file.
TEST_F(VerifyInSetsTest, AHugeCodeIsUnknownToItsRowOnly)
{
    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Huge Customer")},
                                               {QStringLiteral("BRN"), QStringLiteral("BRN-") + customer}});
    const QString file = path(QStringLiteral("huge-agent.csv"));
    SampleFiles::text(file, {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                             QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT"), QStringLiteral("AGENT")},
                      {{code(QStringLiteral("DH-")), QStringLiteral("BRN-") + customer, QStringLiteral("15/01/2025"), QStringLiteral("310-000"),
                        QStringLiteral("210-000"), QStringLiteral("5"), QString(300000, QLatin1Char('A'))},
                       {code(QStringLiteral("DH-")), QStringLiteral("BRN-") + customer, QStringLiteral("15/01/2025"), QStringLiteral("310-000"),
                        QStringLiteral("210-000"), QStringLiteral("5"), QStringLiteral("----")}});
    for (int clearedData : {1, 0}) {
        SCOPED_TRACE(clearedData);
        const Outcome outcome = verify(QStringLiteral("AR_DP"), file, clearedData);
        EXPECT_EQ(outcome.status, (QStringList{QStringLiteral("Invalid Agent Code"), QStringLiteral("Ok")}));
        EXPECT_EQ(outcome.checked, (QStringList{QStringLiteral("F"), QStringLiteral("T")}));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).left(300).toStdString();
    }
}
