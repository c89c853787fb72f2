/*
 * Sets up one company database for the whole test process and gives each test host its own login,
 * services and temporary folder on top of it. The first host built triggers the company's
 * creation; later hosts only log in to the same database, so records saved by one test are still
 * there for the next. The services reach back into the host through callbacks, while saveRecord
 * and sql talk to the server directly, past the import windows.
 */
#include "ImportTestHost.h"

#include "CompanyCreator.h"
#include "DataPacket.h"
#include "OptionStore.h"
#include "RecordVerifier.h"

#include <QDir>

ImportTestCompany &ImportTestCompany::shared()
{
    static ImportTestCompany company;
    return company;
}

ImportTestCompany::ImportTestCompany()
{
    // Both variables apply to the whole process and are set before the company is created, so the
    // creator and later logins run under the same values.
    qputenv("KX_DCF_PASSPHRASE", "kestrix test phrase");
    qputenv("KX_KESTRIX_SESSIONS", QDir(m_dir.path()).filePath(QStringLiteral("sessions")).toLocal8Bit());
    m_dcfPath = QDir(m_dir.path()).filePath(QStringLiteral("Test.DCF"));
    DatabaseLocation location;
    location.path = QDir(m_dir.path()).filePath(QStringLiteral("TEST.FDB"));
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Import Test Sdn Bhd");
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(location, newCompany);
    CompanyCreator::listInDcf(m_dcfPath, m_dir.path(), QString(), QStringLiteral("TEST.FDB"), newCompany, location);
}

std::unique_ptr<StandInServer> ImportTestCompany::server()
{
    auto server = std::make_unique<StandInServer>();
    // The password and database name must match those the constructor gave to the creator.
    server->Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), m_dcfPath, QStringLiteral("TEST.FDB"));
    return server;
}

QString ImportTestCompany::uniqueCode(const QString &prefix)
{
    // One counter serves all prefixes: PD and then PI gives PD0001 and PI0002. Padding does not
    // truncate, so 10000 keeps its five digits.
    static int counter = 0;
    return prefix + QString::number(++counter).rightJustified(4, QLatin1Char('0'));
}

ImportTestHost::ImportTestHost()
{
    m_server = ImportTestCompany::shared().server();
    m_optionPath = QDir(m_dir.path()).filePath(QStringLiteral("ProjOptions"));
    m_othersPath = QDir(m_dir.path()).filePath(QStringLiteral("Others"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Others"));
    MemTable options;
    DefineOptionTable(options);
    SaveOptionFile(options, m_optionPath);
    WriteOption(m_optionPath, QStringLiteral("CSVChar"), QStringLiteral(","), QStringLiteral("Memo"));
    DefineVerifyCache(cdsCData);
    // The callbacks read the host when they are called, so a clrData changed after construction
    // still reaches the services.
    ServiceContext context;
    context.addLog = [this](const QString &text, int kind) { AddLog(text, kind); };
    context.bizApp = [this]() -> KxServer & { return *BizApp(); };
    context.verifyCache = [this]() -> MemTable & { return cdsCData; };
    context.isClrData = [this] { return clrData; };
    context.optionPath = [this] { return m_optionPath; };
    context.resultTable = [] { return nullptr; };
    m_services = std::make_unique<ImportServices>(context);
}

void ImportTestHost::AddLog(const QString &text, int kind)
{
    // Kind 0 adds a line; another kind overwrites the newest, so "a" with 0 and then "b" with 1
    // leaves only "b". An empty log has no last line to replace.
    if (kind == 0 || log.isEmpty())
        log << text;
    else
        log.last() = text;
}

void ImportTestHost::addWindow(const QString &, QWidget *window)
{
    windows << window;
}

void ImportTestHost::removeWindow(const QWidget *window)
{
    windows.removeAll(const_cast<QWidget *>(window));
}

QStringList ImportTestHost::GetNewXlsSheet(const QString &fileName, const QString &separator)
{
    return m_services->GetNewXlsSheet(fileName, separator);
}

void ImportTestHost::GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex)
{
    m_services->GetNewXlsFldDef(fileName, table, sheetIndex);
}

void ImportTestHost::GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to, bool limit)
{
    m_services->GetNewXlsData2(fileName, table, sheetIndex, from, to, limit);
}

void ImportTestHost::saveRecord(const QString &bizType, const Values &values, const QString &mainSet, const QString &detailSet,
                                const QList<Values> &lines)
{
    auto biz = m_server->BizObjects().Find(bizType);
    biz->New();
    KxDataSet &main = biz->DataSets().Find(mainSet);
    for (const auto &value : values)
        main.FindField(value.first).SetAsString(value.second);
    // The main record is posted before the first detail line is appended. With the default
    // arguments the loop does not run, so the empty detailSet is not looked up.
    main.Post();
    for (const Values &line : lines) {
        KxDataSet &detail = biz->DataSets().Find(detailSet);
        detail.Append();
        for (const auto &value : line)
            detail.FindField(value.first).SetAsString(value.second);
        detail.Post();
    }
    biz->Save();
    biz->Close();
}

QStringList ImportTestHost::sql(const QString &statement)
{
    MemTable answer;
    DataPacket::read(answer, m_server->DBManager().Execute(statement));
    QStringList values;
    // An answer without rows gives an empty list, which sqlValue turns into an empty string.
    for (answer.first(); !answer.eof(); answer.next())
        values << answer.asString(0);
    return values;
}
