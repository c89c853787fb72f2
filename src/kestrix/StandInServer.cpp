#include "StandInServer.h"

#include "CompanyDirectory.h"
#include "LoginSessions.h"
#include "NumberKeys.h"
#include "ReadOnlyQuery.h"
#include "StandInBizObject.h"
#include "UserCheck.h"

#include "AppError.h"

#include <QFileInfo>

namespace {

QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Whether the login held is the one expected; a part left empty in the expectation matches any.
bool matches(const KxLogin &held, const KxLogin &expected)
{
    if (!expected.dcfPath.isEmpty() && (held.dcfPath.isEmpty() || canonicalPath(held.dcfPath) != canonicalPath(expected.dcfPath)))
        return false;
    if (!expected.database.isEmpty() && held.database.compare(expected.database, Qt::CaseInsensitive) != 0)
        return false;
    return expected.user.isEmpty() || held.user.compare(expected.user, Qt::CaseInsensitive) == 0;
}

// Where a statement's first word begins: past blanks, "--" comments that a line break ends and
// "/* */" comments. A lookup asks this of every text, so it is looked at in place.
qsizetype firstWord(QStringView text)
{
    static const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; };
    qsizetype at = 0;
    for (;;) {
        while (at < text.size() && blank(text[at]))
            ++at;
        const QStringView rest = text.mid(at);
        qsizetype end = -1; // where the comment's closing mark begins
        qsizetype mark = 0;
        if (rest.startsWith(u"--")) {
            end = text.indexOf(u'\n', at);
            mark = 1;
        } else if (rest.startsWith(u"/*")) {
            end = text.indexOf(u"*/", at + 2);
            mark = 2;
        }
        if (end < 0)
            return at; // no comment, or one that does not end: the statement's own text
        at = end + mark;
    }
}

// Whether text begins with word (in any letter case) as a whole word.
bool beginsWithWord(QStringView text, QLatin1StringView word)
{
    if (!text.startsWith(word, Qt::CaseInsensitive))
        return false;
    if (text.size() == word.size())
        return true;
    const QChar next = text[word.size()];
    return !(next.isLetterOrNumber() && next.unicode() < 128) && next != u'_';
}

} // namespace

StandInServer::StandInServer() = default;

StandInServer::~StandInServer() = default;

void StandInServer::attach(const DatabaseLocation &location)
{
    auto session = std::make_shared<Session>();
    session->catalog = &Catalog::builtIn();
    session->db = std::make_unique<CompanyDatabase>(location);
    m_notices = NumberKeys::protect(*session->db, *session->catalog);
    m_session = std::move(session);
    m_login = {QString(), location.path, location.user};
}

void StandInServer::logout()
{
    m_session.reset();
    m_login = {};
    m_notices.clear();
}

KxLogin StandInServer::currentLogin() const
{
    return m_login;
}

void StandInServer::Login(const QString &user, const QString &password, const QString &dcfPath, const QString &dbName)
{
    logout();
    attach(CompanyDirectory::locate(dcfPath, dbName));
    try {
        {
            CompanyDatabase::Scope scope(*m_session->db);
            UserCheck::verify(*m_session->db, user, password);
        }
        // Every window reads the company as the read-only user: a company that refuses it
        // could have nothing imported, so it is no login.
        m_session->db->checkReader();
    } catch (...) {
        logout();
        throw;
    }
    m_login = {canonicalPath(dcfPath), dbName, user};
}

bool StandInServer::IsLogin()
{
    if (m_session && !m_expected.isEmpty() && !matches(m_login, m_expected))
        logout();
    return m_session || adoptRunningLogin();
}

// The newest live login of a kestrix process that is the one expected (any, when none is).
bool StandInServer::adoptRunningLogin()
{
    m_loginError.clear();
    for (const LoginSessions::Entry &entry : LoginSessions::running()) {
        const KxLogin login{canonicalPath(entry.dcfPath), entry.database, entry.user};
        if (!matches(login, m_expected))
            continue;
        try {
            attach(CompanyDirectory::locate(entry.dcfPath, entry.database));
            m_session->db->checkReader();
        } catch (const AppError &error) {
            logout();
            m_loginError = error.message();
            continue;
        }
        m_login = login;
        m_loginError.clear();
        return true;
    }
    return false;
}

int StandInServer::BuildNo()
{
    CompanyDatabase::Scope scope(*requireSession().db, CompanyDatabase::Scope::Read);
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
    const QStringView text = QStringView(statement).mid(firstWord(statement));
    if (!beginsWithWord(text, QLatin1StringView("SELECT")) && !beginsWithWord(text, QLatin1StringView("WITH")))
        throw AppError(QStringLiteral("Only a SELECT statement can be run here"));
    return ReadOnlyQuery::packet(*session.db, statement);
}

std::shared_ptr<KxBizObject> StandInServer::Find(const QString &name)
{
    Session &session = requireSession();
    const BizObjectDef *def = session.catalog->bizObject(name);
    if (!def)
        throw AppError(QStringLiteral("Business object '%1' not found").arg(name));
    return std::make_shared<StandInBizObject>(m_session, *def);
}
