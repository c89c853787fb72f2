#include "KestrixConnection.h"

#include "AppLog.h"
#include "AppTitle.h"
#include "DataPacket.h"
#include "InstallConfig.h"
#include "KxServer.h"
#include "KxServerFactory.h"
#include "LoginSessions.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "OptionScrambler.h"
#include "ProcessList.h"
#include "RecordVerifier.h"

const QString KestrixConnection::kProgId = QStringLiteral("Kestrix.BizApp");
const QString KestrixConnection::kProcessNameKey = QStringLiteral("KestrixProcess");
const QString KestrixConnection::kDefaultProcessName = QStringLiteral("kestrix");

KestrixConnection::KestrixConnection(AppLog &log)
    : m_log(log)
    , m_factory([](const QString &progId) { return KxServerFactory::create(progId); })
{
    cdsCData.setName(QStringLiteral("cdsCData"));
}

KestrixConnection::~KestrixConnection() = default;

void KestrixConnection::setServerFactory(ServerFactory factory)
{
    m_factory = std::move(factory);
}

bool KestrixConnection::verifyCacheDefined() const
{
    return cdsCData.active();
}

QString KestrixConnection::profileValue(MemTable &profile, const QString &column)
{
    // A profile without the column shows it empty rather than failing the login.
    profile.first();
    const Field field = profile.findField(column);
    return !profile.isEmpty() && field.isValid() ? field.asString() : QString();
}

QString KestrixConnection::companyCaption(const QString &title, MemTable &profile)
{
    return title + QStringLiteral(" - ") + profileValue(profile, QStringLiteral("CompanyName")) + QStringLiteral(" [Remark: ")
        + profileValue(profile, QStringLiteral("Remark")) + QStringLiteral("]");
}

void KestrixConnection::CheckLogin(const QString &optionPath, bool startedAuto, QWidget *boxParent)
{
    const QString dcf = ReadOption(optionPath, QStringLiteral("LastDCF"));
    const QString db = ReadOption(optionPath, QStringLiteral("LastDB"));
    const QString user = ReadOption(optionPath, QStringLiteral("UserName"));
    const QString password = UnscrambleOptionText(ReadOption(optionPath, QStringLiteral("Password")));

    // The unattended run connects afresh after start-up with the same login: once in its log is enough.
    const QString login = dcf + QLatin1Char('\n') + db + QLatin1Char('\n') + user;
    if (login != m_loggedLogin) {
        m_loggedLogin = login;
        m_log.AddLog(QStringLiteral("DCF : ") + dcf);
        m_log.AddLog(QStringLiteral("DB : ") + db);
        m_log.AddLog(QStringLiteral("User ID : ") + user);
    }

    cdsProfile = std::make_unique<MemTable>(QStringLiteral("cdsProfile"));
    if (!BizApp)
        BizApp = std::shared_ptr<KxServer>(m_factory(kProgId));

    try {
        // A login is Kestrix's when its program bears the name KillTask ends.
        LoginSessions::setProgramName(processName(optionPath));
        // An unattended run posts into the company of its stored login: a login that another
        // Kestrix holds for another list, database or user is not taken over.
        if (startedAuto)
            BizApp->expectLogin({dcf, db, user});
        if (startedAuto && !BizApp->IsLogin())
            BizApp->Login(user, password, dcf, db);
        if (BizApp->IsLogin()) {
            readProfile();
            // The company the windows post into is the one logged in, whatever the stored login says.
            m_log.AddLog(QStringLiteral("Company : %1 (%2)")
                             .arg(profileValue(*cdsProfile, QStringLiteral("CompanyName")), BizApp->currentLogin().database));
            for (const QString &notice : BizApp->companyNotices())
                m_log.AddLog(QStringLiteral("Company : ") + notice);
            if (onCaption)
                onCaption(companyCaption(AppTitle::title(), *cdsProfile));
            lBuildNo = BizApp->BuildNo();
            m_log.AddLog(QStringLiteral("Kestrix Build : ") + QString::number(lBuildNo));
            if (!verifyCacheDefined())
                DefineVerifyCache(cdsCData);
        } else if (const QString cause = BizApp->loginError(); !cause.isEmpty()) {
            // A login is running, but its company cannot be opened: the user must know why.
            m_log.AddLog(QStringLiteral("Error : ") + cause);
            MessageLayer::warning(boxParent, QStringLiteral("Please Login the Kestrix First\n\nThe company of the running Kestrix login cannot be opened: %1").arg(cause));
        } else {
            MessageLayer::information(boxParent, QStringLiteral("Please Login the Kestrix First"));
        }
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        QString message = appError ? appError->message() : QString::fromLocal8Bit(e.what());
        message.replace(QLatin1Char('\r'), QLatin1Char(' '));
        m_log.AddLog(QStringLiteral("Error : ") + message);
    }
}

void KestrixConnection::readProfile()
{
    QByteArray packet;
    try {
        packet = BizApp->DBManager().Execute(QStringLiteral("SELECT * FROM SY_PROFILE"));
    } catch (const AppError &) {
        packet = BizApp->DBManager().Execute(QStringLiteral("SELECT * FROM PROFILE"));
    }
    DataPacket::read(*cdsProfile, packet);
}

QString KestrixConnection::processName(const QString &optionPath)
{
    const QString configured = InstallConfig(InstallConfig::FileNameBeside(optionPath)).Value(kProcessNameKey).trimmed();
    return configured.isEmpty() ? kDefaultProcessName : configured;
}

void KestrixConnection::KillTask(const QString &optionPath)
{
    m_log.AddLog(QStringLiteral("Kill Running Kestrix...-Begin"));
    ProcessList::killByName(processName(optionPath));
    m_log.AddLog(QStringLiteral("Kill Running Kestrix...-End"));
}
