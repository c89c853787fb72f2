/*
 * Runs the built program as a separate process over workbooks in a pending folder and then checks
 * the company's tables, the folders and the program's output. SetUp() installs the program and
 * saves the column mappings that the runs need, made by a real document window in this process. A
 * test then adds its customer, item and earlier documents to the company, writes workbooks, calls
 * run() and reads the results back through host. Two folders for templates are in play: the one of
 * host, where windows here save and load, and the one of the installed tree, which the program
 * uses; files are copied between them.
 */
#include "AutoPostList.h"
#include "DocumentKinds.h"
#include "ImportTestHost.h"
#include "KxServer.h"
#include "LastPostedStatus.h"
#include "MappingTemplate.h"
#include "MemTable.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "ProgramTree.h"
#include "SampleFiles.h"
#include "SmallDisk.h"
#include "TestPaths.h"
#include "TfmTableMultiARAPSLPH.h"
#include "UnattendedInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Mapping = QList<QPair<const char *, const char *>>;

// The real program run unattended twice over a pending folder of document files, against the
// stand-in company: what the first run posted is what the second run's files meet.
class DocumentRunTest : public ::testing::Test, protected UnattendedInstall
{
protected:
    void SetUp() override
    {
        // Comes first, because the option file and the templates folder used below belong to the
        // installed tree.
        ASSERT_TRUE(install(QStringLiteral("kx-doc-"))) << "no built program";
        set("AutoKO-AR_PM", QStringLiteral("T"));
        AutoPostList::resetTicked(tree.sharedOptionPath(),
                                  {QStringLiteral("Sales Delivery Order"), QStringLiteral("Sales Invoice"),
                                   QStringLiteral("Customer Credit Note - Knock Off"), QStringLiteral("Customer Payment")});

        // In each pair the target field comes first and the workbook column second.
        const Mapping header {{"DOCNO", "DOCNO"}, {"DOCDATE", "DOCDATE"}, {"CODE", "CODE"}};
        // One column may feed two targets: DOCTYPE fills both the document type and the payment
        // method.
        const Mapping sales = header + Mapping {{"DOCTYPE", "DOCTYPE"}, {"PAYMENTMETHOD", "DOCTYPE"}};
        const Mapping goods {{"ITEMCODE", "ITEMCODE"}, {"QTY", "QTY"}};
        saveTemplate(QStringLiteral("SL_DO"), sales, goods);
        saveTemplate(QStringLiteral("SL_IV"), sales,
                     goods + Mapping {{"FROMDOCTYPE", "FROMTYPE"}, {"FROMDOCNO", "FROMNO"}, {"FROMSEQNO", "FROMSEQ"}});
        // A payment has no detail mapping. Its file names no invoice either, so the knock-offs
        // expected later come from the AutoKO-AR_PM option set above.
        saveTemplate(QStringLiteral("AR_PM"), header + Mapping {{"PAYMENTMETHOD", "PM"}, {"DOCAMT", "AMOUNT"}}, {});
        // DOCNO means two things here: in the header it is the credit note's own number, in the
        // detail the number of the invoice to knock off, read from KONO.
        saveTemplate(QStringLiteral("AR_CN_KO"), header, {{"DOCTYPE", "KOTYPE"}, {"DOCNO", "KONO"}, {"KOAMT", "KOAMT"}});
    }

    // Targets a kind does not have (a sales document's DOCTYPE, a knock-off's DOCDATE) are passed
    // over, so one header serves several kinds.
    static void map(MemTable &list, const Mapping &pairs)
    {
        for (const auto &[target, column] : pairs) {
            // Puts the cursor back, so that a search does not depend on where the previous pair
            // left it.
            list.setRecNo(1);
            if (!list.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive))
                continue;
            list.setAsString(QStringLiteral("MappedField"), QString::fromLatin1(column));
            // Stores the changed row before the next pair moves the cursor.
            list.post();
        }
    }

    // The two mapping lists a first interactive import saves, put into the tree's templates folder.
    void saveTemplate(const QString &bizType, const Mapping &header, const Mapping &lines)
    {
        // The kind has to be set on host before the window is constructed from it.
        host.bizType = bizType;
        host.caption = DocumentKinds::find(bizType)->caption;
        {
            TfmTableMultiARAPSLPH window(host);
            // The window lives on the stack; with this attribute set, closing it would make Qt
            // delete an object that was not allocated with new.
            window.setAttribute(Qt::WA_DeleteOnClose, false);
            map(window.cdsTarget, header);
            map(window.cdsTarget2, lines);
            window.SaveSettingClick();
        }
        for (const QString &suffix : {QStringLiteral("-cdsMaster.xml"), QStringLiteral("-cdsDetail.xml")}) {
            const QString name = bizType + suffix;
            // QFile::copy() refuses to overwrite, so an earlier copy has to go first.
            QFile::remove(others(name));
            ASSERT_TRUE(QFile::copy(MappingTemplate::resolve(host.sOthersPath(), name), others(name))) << name.toStdString();
        }
    }

    // Returns the program's exit code, or -1 if it did not start, crashed, or was killed after 90
    // seconds. Both output streams end up in output, with standard error after a marker line that
    // a test matches literally.
    int run()
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("-Auto")});
        if (!process.waitForStarted(10000))
            return -1;
        const bool finished = process.waitForFinished(90000);
        if (!finished) {
            process.kill();
            // Gives the killed process time to end, so that what it wrote can still be collected
            // and no running process is destroyed.
            process.waitForFinished(5000);
        }
        output = process.readAllStandardOutput() + "\n--- standard error ---\n" + process.readAllStandardError();
        if (!finished)
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The commit is needed because the program under test is another process with its own
    // connection and sees only committed rows.
    void exec(const QString &statement)
    {
        CompanyDatabase &db = host.server().database();
        CompanyDatabase::Scope scope(db);
        db.run(statement);
        scope.commit();
    }
    // A fresh code for each call lets the queries pick out this test's rows by number, whatever
    // else the company holds.
    static QString code(const char *prefix) { return ImportTestCompany::uniqueCode(QString::fromLatin1(prefix)); }

    // A document of one line of that amount, saved through Kestrix's own business object.
    void saveDocument(const QString &bizType, const QString &docNo, const QString &account, const QString &amount)
    {
        // The order of calls matters: New() starts the document, the header and one posted detail
        // line fill it, and Save() stores it before Close(). The customer member must already hold
        // an existing customer's code.
        std::shared_ptr<KxBizObject> biz = host.server().BizObjects().Find(bizType);
        biz->New();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Code")).SetAsString(customer);
        main.FindField(QStringLiteral("DocNo")).SetAsString(docNo);
        main.FindField(QStringLiteral("DocDate")).SetAsString(QStringLiteral("01/05/2026"));
        KxDataSet &lines = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
        lines.Append();
        lines.FindField(QStringLiteral("Account")).SetAsString(account);
        lines.FindField(QStringLiteral("Amount")).SetAsString(amount);
        lines.Post();
        biz->Save();
        biz->Close();
    }
    QString sql(const QString &statement) { return host.sqlValue(statement); }
    QString outstanding(const QString &invoice)
    {
        // The cast drops the decimals, so that amounts can be compared as plain text such as
        // "100".
        return sql(QStringLiteral("SELECT CAST(OUTSTANDING AS INTEGER) FROM AR_IV WHERE DOCNO = '%1'").arg(invoice));
    }
    // Lists what a payment or credit note has knocked off, as "number amount" entries sorted by
    // number and joined with commas. The first two letters of the table choose the knock-off
    // table: "AR_PM" reads AR_KNOCKOFF joined with AR_PM. An empty result means that nothing was
    // knocked off.
    QString knockedOff(const QString &table, const QString &docNo)
    {
        return host.sql(QStringLiteral("SELECT K.DOCNO || ' ' || CAST(K.KOAMT AS INTEGER) FROM %1_KNOCKOFF K JOIN %2 P ON P.DOCKEY = K.FROMDOCKEY "
                                       "WHERE P.DOCNO = '%3' ORDER BY K.DOCNO")
                            .arg(table.left(2), table, docNo))
            .join(QLatin1Char(','));
    }

    ImportTestHost host; // makes the stand-in company and reads what landed in it
    QByteArray output;
    // Set by each test once it has made up a code; saveDocument() puts it into the header.
    QString customer;
};

} // namespace

TEST_F(DocumentRunTest, DocumentsTransfersPaymentsAndKnockOffsOverTwoRuns)
{
    customer = code("C");
    exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Customer')").arg(customer));
    const QString item = code("I");
    // Takes the next free key; COALESCE makes it 1 when the table is empty.
    exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) SELECT COALESCE(MAX(DOCKEY), 0) + 1, '%1', 'Item' FROM ST_ITEM").arg(item));
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'UNIT', 1, 1)").arg(item));
    const QString invoice = code("IV"), creditNote = code("CN");
    saveDocument(QStringLiteral("AR_IV"), invoice, QStringLiteral("500-000"), QStringLiteral("500"));
    // The credit note must exist beforehand, because the AR_CN_KO workbook only refers to it by
    // number and knocks it off against the invoice.
    saveDocument(QStringLiteral("AR_CN"), creditNote, QStringLiteral("510-000"), QStringLiteral("100"));

    const QString order = code("DO"), firstSale = code("IV"), secondSale = code("IV");
    const QString firstPayment = code("PM"), secondPayment = code("PM");
    const QString date = QStringLiteral("20260601");
    const QStringList goods {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("DOCTYPE"),
                             QStringLiteral("ITEMCODE"), QStringLiteral("QTY"), QStringLiteral("FROMTYPE"), QStringLiteral("FROMNO"),
                             QStringLiteral("FROMSEQ")};
    const QStringList paid {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("PM"), QStringLiteral("AMOUNT")};
    // The first six columns are enough for an order; the three left out say which document a line
    // is transferred from.
    SampleFiles::workbook(pending(QStringLiteral("SL_DO-orders.xlsx")), goods.mid(0, 6), {{order, date, customer, QStringLiteral("DO"), item, QStringLiteral("10")}});
    SampleFiles::workbook(pending(QStringLiteral("SL_IV-first.xlsx")), goods,
                          {{firstSale, date, customer, QStringLiteral("IV"), item, QStringLiteral("6"), QStringLiteral("DO"), order, QStringLiteral("1")}});
    SampleFiles::workbook(pending(QStringLiteral("AR_CN_KO-notes.xlsx")),
                          {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("KOTYPE"), QStringLiteral("KONO"), QStringLiteral("KOAMT")},
                          {{creditNote, date, customer, QStringLiteral("IV"), invoice, QStringLiteral("100")}});
    SampleFiles::workbook(pending(QStringLiteral("AR_PM-first.xlsx")), paid, {{firstPayment, date, customer, QStringLiteral("320-000"), QStringLiteral("300")}});

    ASSERT_EQ(run(), 0) << output.toStdString();
    for (const char *name : {"SL_DO-orders.xlsx", "SL_IV-first.xlsx", "AR_CN_KO-notes.xlsx", "AR_PM-first.xlsx"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(done(QString::fromLatin1(name)))) << output.toStdString();
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT D.FROMDOCTYPE || ' ' || CAST(D.QTY AS INTEGER) FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                 "WHERE M.DOCNO = '%1'")
                      .arg(firstSale)),
              QStringLiteral("DO 6"));
    // The entry starts with the invoice's number, not the credit note's, since it names the
    // document that was knocked off.
    EXPECT_EQ(knockedOff(QStringLiteral("AR_CN"), creditNote), invoice + QStringLiteral(" 100"));
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), firstPayment), invoice + QStringLiteral(" 300"));
    // 500 less the credit note's 100 and the payment's 300.
    EXPECT_EQ(outstanding(invoice), QStringLiteral("100"));

    // the status files the run wrote are read again by a window of the kind
    for (const QString &name : {LastPostedStatus::dataFileName(QStringLiteral("AR_PM")), LastPostedStatus::docNoFileName(QStringLiteral("AR_PM"))}) {
        // The window below loads from the folder of host, while the run wrote into the tree's
        // folder. An old file of the same name would make the copy fail.
        QFile::remove(QDir(host.sOthersPath()).filePath(name));
        ASSERT_TRUE(QFile::copy(others(name), QDir(host.sOthersPath()).filePath(name))) << name.toStdString();
    }
    host.bizType = QStringLiteral("AR_PM");
    host.caption = DocumentKinds::find(host.bizType)->caption;
    {
        TfmTableMultiARAPSLPH window(host);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.actLoadFromLastSTClick();
        // Stops the test here if no row was loaded, since the next checks read row 0.
        ASSERT_EQ(window.cdsDocNo.recordCount(), 1);
        EXPECT_EQ(window.cdsDocNo.cellText(0, window.cdsDocNo.fieldIndex(QStringLiteral("DocNo"))), firstPayment);
        EXPECT_EQ(window.cdsDocNo.cellText(0, window.cdsDocNo.fieldIndex(QStringLiteral("Status"))), QStringLiteral("Ok"));
    }

    // The second run meets what the first left: 4 of the order and 100 of the invoice. The
    // invoice asking for 5 is refused and its file stays; the payment knocks off only the 100.
    SampleFiles::workbook(pending(QStringLiteral("SL_IV-second.xlsx")), goods,
                          {{secondSale, date, customer, QStringLiteral("IV"), item, QStringLiteral("5"), QStringLiteral("DO"), order, QStringLiteral("1")}});
    // Offers 250 although only 100 of the invoice is still open.
    SampleFiles::workbook(pending(QStringLiteral("AR_PM-second.xlsx")), paid, {{secondPayment, date, customer, QStringLiteral("320-000"), QStringLiteral("250")}});

    // A refused document does not change the exit code: the run still ends with 0.
    ASSERT_EQ(run(), 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("SL_IV-second.xlsx")))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("AR_PM-second.xlsx")))) << output.toStdString();
    // The invoice is refused as a whole; not even its header may be left in the company.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO = '%1'").arg(secondSale)), QStringLiteral("0"));
    // Of the 250 paid only 100 is used, which brings the invoice to 0; the payment itself is still
    // posted and its file moved.
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), secondPayment), invoice + QStringLiteral(" 100"));
    EXPECT_EQ(outstanding(invoice), QStringLiteral("0"));
    EXPECT_TRUE(output.contains("Outstanding Qty > Transfer Qty")) << output.toStdString();
}

// Posted documents whose status cannot be kept (a full disk in the templates folder) are posted
// all the same: their file goes to the done folder, or the next run would refuse every document
// as already there, and the run ends with 1, saying why.
TEST_F(DocumentRunTest, AStatusThatCannotBeSavedMovesThePostedFileAndEndsWithOne)
{
    // 256 KiB leaves room for the templates, which the run still has to read, before the rest is
    // filled up.
    SmallDisk disk(256 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QDir templates(others(QString()));
    for (const QString &name : templates.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(templates.filePath(name), disk.filePath(name))) << name.toStdString();
    ASSERT_TRUE(QDir(others(QString())).removeRecursively());
    // Puts a link to the small disk where the templates folder was, so the program writes there
    // without knowing. The file "x" need not exist: only the folder part of its path is used.
    // cleanPath() removes a trailing slash, which the name of a link cannot have.
    ASSERT_TRUE(QFile::link(QFileInfo(disk.filePath(QStringLiteral("x"))).absolutePath(), QDir::cleanPath(others(QString()))));
    // Must come after the copying, which needs the free space.
    disk.fill();
    customer = code("C");
    exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Customer')").arg(customer));
    const QString item = code("I");
    exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) SELECT COALESCE(MAX(DOCKEY), 0) + 1, '%1', 'Item' FROM ST_ITEM").arg(item));
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'UNIT', 1, 1)").arg(item));
    const QString order = code("DO");
    SampleFiles::workbook(pending(QStringLiteral("SL_DO-orders.xlsx")),
                          {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("DOCTYPE"), QStringLiteral("ITEMCODE"), QStringLiteral("QTY")},
                          {{order, QStringLiteral("20260601"), customer, QStringLiteral("DO"), item, QStringLiteral("10")}});

    EXPECT_EQ(run(), 1) << output.toStdString();

    // The document is in the company exactly once even though the run ended with 1.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM SL_DO WHERE DOCNO = '%1'").arg(order)), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("SL_DO-orders.xlsx")))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(pending(QStringLiteral("SL_DO-orders.xlsx"))));
    EXPECT_TRUE(output.contains("] Error : The last posted status of SL_DO could not be saved: ")) << output.toStdString();
    // The failure must be reported as one of saving the status, not as a failed import of the
    // document.
    EXPECT_FALSE(output.contains("Error Import")) << output.toStdString();
    // The marker is part of the expected text, so the message must be the very first thing on
    // standard error.
    EXPECT_TRUE(output.contains("--- standard error ---\nThe last posted status of SL_DO could not be saved: ")) << output.toStdString();
}
