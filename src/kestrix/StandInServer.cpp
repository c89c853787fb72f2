#include "StandInServer.h"

#include "CompanyDirectory.h"
#include "LoginSessions.h"
#include "RecordIo.h"
#include "StandInBizObject.h"
#include "UserCheck.h"

#include "AppError.h"

#include <QRegularExpression>

StandInServer::StandInServer() = default;

StandInServer::~StandInServer() = default;

void StandInServer::attach(const DatabaseLocation &location)
{
    auto session = std::make_shared<Session>();
    session->catalog = &Catalog::builtIn();
    session->db = std::make_unique<CompanyDatabase>(location);
    m_session = std::move(session);
}

void StandInServer::logout()
{
    m_session.reset();
}

void StandInServer::Login(const QString &user, const QString &password, const QString &dcfPath, const QString &dbName)
{
    logout();
    attach(CompanyDirectory::locate(dcfPath, dbName));
    try {
        CompanyDatabase::Scope scope(*m_session->db);
        UserCheck::verify(*m_session->db, user, password);
    } catch (...) {
        logout();
        throw;
    }
}

bool StandInServer::IsLogin()
{
    if (m_session)
        return true;
    LoginSessions::Entry entry;
    if (!LoginSessions::running(&entry))
        return false;
    try {
        attach(CompanyDirectory::locate(entry.dcfPath, entry.database));
    } catch (const AppError &) {
        return false;
    }
    return true;
}

int StandInServer::BuildNo()
{
    CompanyDatabase::Scope scope(*requireSession().db);
    return m_session->db->setting(QStringLiteral("BUILDNO")).toInt();
}

void StandInServer::setBuildNo(int buildNo)
{
    CompanyDatabase::Scope scope(*requireSession().db);
    m_session->db->setSetting(QStringLiteral("BUILDNO"), QString::number(buildNo));
}

CompanyDatabase &StandInServer::database()
{
    return *requireSession().db;
}

Session &StandInServer::requireSession()
{
    if (!m_session)
        throw AppError(QStringLiteral("Please login to Kestrix first"));
    return *m_session;
}

QByteArray StandInServer::Execute(const QString &statement)
{
    Session &session = requireSession();
    static const QRegularExpression leadingComments(QStringLiteral("^(\\s|--[^\\n]*\\n|/\\*.*?\\*/)*"),
                                                    QRegularExpression::DotMatchesEverythingOption);
    QString text = statement;
    text.remove(leadingComments);
    static const QRegularExpression selectOrWith(QStringLiteral("^(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!selectOrWith.match(text).hasMatch())
        throw AppError(QStringLiteral("Only a SELECT statement can be run here"));
    return RecordIo::queryPacket(*session.db, statement);
}

std::shared_ptr<KxBizObject> StandInServer::Find(const QString &name)
{
    Session &session = requireSession();
    const BizObjectDef *def = session.catalog->bizObject(name);
    if (!def)
        throw AppError(QStringLiteral("Business object '%1' not found").arg(name));
    return std::make_shared<StandInBizObject>(m_session, *def);
}
