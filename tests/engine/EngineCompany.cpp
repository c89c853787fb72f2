/*
 * Builds a throwaway company in a temporary directory, logs a server into it and seeds the records
 * that documents need, once per process on the first call of instance(). The constructor keeps a
 * fixed order: database, DCF listing, login, then seed(), which already works through the
 * logged-in server. Afterwards tests take business objects, packets and query results from that
 * one shared session, and readPacket() turns packet bytes into a table.
 */
#include "EngineCompany.h"

#include "CompanyCreator.h"
#include "CompanyDatabase.h"
#include "DataPacket.h"
#include "KxServerFactory.h"

#include <QDir>

namespace {

const QString kUser = QStringLiteral("ADMIN");
const QString kPassword = QStringLiteral("engine-test");

} // namespace

EngineCompany &EngineCompany::instance()
{
    static EngineCompany company;
    return company;
}

EngineCompany::EngineCompany()
{
    CompanyDatabase::useProjectFirebirdConfig();
    const QString dcf = m_dir.filePath(QStringLiteral("Engine.DCF"));
    const QString dbName = QStringLiteral("ENGINE.FDB");
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Engine Test Company");
    newCompany.password = kPassword;
    DatabaseLocation location;
    location.path = QDir(m_dir.path()).filePath(dbName);
    CompanyCreator::create(location, newCompany);
    CompanyCreator::listInDcf(dcf, m_dir.path(), QString(), dbName, newCompany, location);
    // m_server is declared after m_dir, so it is destroyed first, before the directory that holds
    // the database is deleted.
    m_server = KxServerFactory::create(QStringLiteral("Kestrix.BizApp"));
    m_server->Login(kUser, kPassword, dcf, dbName);
    seed();
}

void EngineCompany::seed()
{
    const auto accounts = query(QStringLiteral("SELECT FIRST 1 CODE FROM GL_ACC WHERE PARENT IS NOT NULL AND PARENT <> -1 ORDER BY CODE"));
    m_account = accounts->value(QStringLiteral("CODE")).toString();
    const auto taxes = query(QStringLiteral("SELECT CODE, TAXRATE FROM TAX ORDER BY CODE"));
    // Takes the first code, in code order, with a rate above zero. The rate is read as text that
    // may carry a percent sign: "6%" becomes "6" and then 6.0, while empty or non-numeric text
    // converts to 0 and is passed over. If no code qualifies, m_taxCode stays empty and m_taxRate
    // stays 0.
    for (taxes->first(); !taxes->eof(); taxes->next()) {
        const double rate = taxes->asString(QStringLiteral("TAXRATE")).remove(QLatin1Char('%')).trimmed().toDouble();
        if (rate > 0) {
            m_taxCode = taxes->asString(QStringLiteral("CODE"));
            m_taxRate = rate;
            break;
        }
    }

    for (const QString &name : {QStringLiteral("AR_CUSTOMER"), QStringLiteral("AP_SUPPLIER")}) {
        auto party = bizObject(name);
        party->New();
        KxDataSet &main = party->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("CODE")).SetAsString(name == QLatin1String("AR_CUSTOMER") ? customer() : supplier());
        main.FindField(QStringLiteral("COMPANYNAME")).SetAsString(QStringLiteral("Engine Party"));
        party->Save();
    }
    auto item = bizObject(QStringLiteral("ST_ITEM"));
    item->New();
    KxDataSet &main = item->DataSets().Find(QStringLiteral("MainDataSet"));
    // this-> is needed because the local variable item hides the method of the same name.
    main.FindField(QStringLiteral("CODE")).SetAsString(this->item());
    main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("Engine item"));
    item->Save();
}

std::shared_ptr<KxBizObject> EngineCompany::bizObject(const QString &name)
{
    return m_server->BizObjects().Find(name);
}

QByteArray EngineCompany::newPacket(const QString &name, const std::function<void(KxBizObject &)> &fill)
{
    auto object = bizObject(name);
    object->New();
    fill(*object);
    const QByteArray xml = object->XMLData();
    object->Close();
    return xml;
}

QByteArray EngineCompany::savedPacket(const QString &name, const QString &keyField, const QString &value)
{
    auto object = bizObject(name);
    // A document is opened by its DocKey, so its number is first translated into that key; other
    // records are opened by Code itself, once a Select has shown that the code exists.
    if (keyField.compare(QLatin1String("DocNo"), Qt::CaseInsensitive) == 0) {
        const QVariant key = object->FindKeyByRef(keyField, value);
        if (!key.isValid() || key.isNull())
            return {};
        object->Params().Find(QStringLiteral("DocKey")).SetValue(key.toString());
    } else {
        const auto found = readPacket(object->Select(QStringLiteral("CODE"), QStringLiteral("CODE='%1'").arg(value),
                                                     QStringLiteral("CODE"), QStringLiteral("SX"), QStringLiteral(","), QString()));
        if (found->isEmpty())
            return {};
        object->Params().Find(QStringLiteral("Code")).SetValue(value);
    }
    object->Open();
    return object->XMLData();
}

std::unique_ptr<MemTable> EngineCompany::query(const QString &sql)
{
    return readPacket(m_server->DBManager().Execute(sql));
}

QString EngineCompany::uniqueCode(const QString &prefix)
{
    // One counter serves all prefixes: if AG gives AG1, the next call with AR gives AR2.
    return prefix + QString::number(++m_counter);
}

std::unique_ptr<MemTable> readPacket(const QByteArray &xml)
{
    auto table = std::make_unique<MemTable>();
    DataPacket::read(*table, xml);
    table->first();
    return table;
}
