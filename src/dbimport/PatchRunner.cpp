/*
 * Downloads a patch archive, verifies its signature, unpacks it and runs the database scripts it
 * holds. DownloadPatch works in a strict order: address, key and folder are checked before
 * anything is fetched, and the signature and entry paths before anything is unpacked. The script
 * paths it returns go one by one through runScriptFile, which decodes the text, and ExeScript,
 * which executes it in a transaction. Failures travel as exceptions and end the run, while an
 * empty list of scripts is an ordinary outcome.
 */
#include "PatchRunner.h"

#include "PatchSignature.h"

#include "AppError.h"
#include "DataPacket.h"
#include "InstallConfig.h"
#include "MemTable.h"
#include "TextUtils.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace {

// Upper limit in bytes for the signature download, which is held in memory.
constexpr qint64 kMaxSignatureSize = 64 * 1024;

// Nothing of an archive is written unless every entry lands inside the folder.
void checkEntriesStayInside(const ZipArchive &zip, const QString &folder)
{
    const QDir target(folder);
    const QString root = QDir::cleanPath(target.absolutePath()) + QLatin1Char('/');
    for (const QString &name : zip.entryNames()) {
        const QString path = QDir::cleanPath(target.absoluteFilePath(name));
        // Both sides end in a slash so that only whole folder names match: with the root
        // "/data/patch/", the entry "../patch2/a" becomes "/data/patch2/a/" and is refused, while
        // an entry for the folder itself passes. The colon test also stops drive prefixes, which
        // are not absolute paths on every platform.
        if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')) || !(path + QLatin1Char('/')).startsWith(root))
            throw AppError(QStringLiteral("The patch archive was refused: its entry \"%1\" would be written outside %2. "
                                          "Nothing was unpacked or run.")
                               .arg(CutValue(name), QDir::toNativeSeparators(folder)));
    }
}

// The scripts the archive delivers: files at its root named *.sql2, by name.
QStringList CollectPatchScripts(const ZipArchive &zip, const QString &folder)
{
    QStringList names;
    for (const QString &name : zip.entryNames()) {
        if (!name.contains(QLatin1Char('/')) && name.endsWith(QLatin1String(".sql2"), Qt::CaseInsensitive))
            names << name;
    }
    // This order is the order of execution. It compares text, not numbers, so "10.sql2" runs
    // before "2.sql2".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}

// Matches only a statement that is COMMIT or COMMIT WORK as a whole; a longer form such as COMMIT
// RETAIN does not match and is executed like other statements.
bool isCommit(const QString &statement)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    return commit.match(statement).hasMatch();
}

// Prefers the database's own text and falls back to Qt's general one when the driver supplies
// none.
QString databaseMessage(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

} // namespace

PatchRunner::Settings PatchRunner::Settings::fromInstallation(const InstallConfig &config, const QString &folder)
{
    Settings settings;
    settings.folder = folder;
    settings.downloadUrl = config.Value(DownloadUrlKey).trimmed();
    settings.publicKey = config.Value(PatchSignature::PublicKeyKey);
    settings.cipher = PatchCipher::fromInstallation(config);
    return settings;
}

PatchRunner::PatchRunner(QSqlDatabase db, Settings settings, std::function<void(const QString &)> log)
    : m_db(std::move(db))
    , m_settings(std::move(settings))
    , m_log(std::move(log))
{
}

// A link with a scheme is returned as it stands, whatever the scheme is; DownloadPatch then checks
// the address.
QUrl PatchRunner::resolveLink(const QString &link, const QString &downloadUrl)
{
    const QUrl url(link.trimmed());
    if (!url.scheme().isEmpty())
        return url;
    if (downloadUrl.isEmpty())
        throw AppError(QStringLiteral("\"%1\" is not a full http or https link, and this installation names no folder of "
                                      "patches (%2).")
                           .arg(CutValue(link.trimmed()), DownloadUrlKey));
    // Without the closing slash, resolving would replace the last folder: for the base path
    // "/patches" the link "p1.zip" would give "/p1.zip" instead of "/patches/p1.zip".
    QUrl base(downloadUrl);
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base.resolved(url);
}

PatchRunner::Outcome PatchRunner::run(const QString &link)
{
    const QStringList scripts = DownloadPatch(link);
    if (scripts.isEmpty())
        return Outcome::NoScripts;
    // Each script has its own transaction, so when one throws, those before it stay committed and
    // those after it are not run.
    for (const QString &path : scripts)
        runScriptFile(path);
    return Outcome::Done;
}

QStringList PatchRunner::DownloadPatch(const QString &link)
{
    const QUrl url = resolveLink(link, m_settings.downloadUrl);
    PatchDownload::checkAddress(url);
    // Without the publisher's key nothing could be accepted: fetch nothing.
    PatchSignature::checkKey(m_settings.publicKey);
    if (m_settings.folder.isEmpty() || !QDir(m_settings.folder).exists())
        throw AppError(QStringLiteral("The folder for patches \"%1\" does not exist.").arg(m_settings.folder));

    const QString archivePath = QDir(m_settings.folder).filePath(ArchiveName);
    m_log(QStringLiteral("Filename...") + QDir::toNativeSeparators(archivePath));
    PatchDownload::Response response;
    {
        // The inner block closes the file before it is removed or read again below.
        QFile archive(archivePath);
        if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError(QStringLiteral("Cannot write %1: %2").arg(archivePath, archive.errorString()));
        response = PatchDownload(m_settings.limits).get(url, archive);
    }
    m_log(QStringLiteral("===="));
    m_log(QStringLiteral("** RESPONSE Status Code : ") + QString::number(response.statusCode));
    m_log(QStringLiteral("** RESPONSE Status Text : ") + response.statusText);
    // Any other status gives an empty list, which run reports as NoScripts rather than as an
    // error.
    if (response.statusCode != 200) {
        QFile::remove(archivePath);
        return {};
    }
    // What is unpacked is the very bytes the signature was checked over.
    const QByteArray archive = checkSignature(url, archivePath);

    // Wraps only errors of opening and extracting the archive. The entry check stands outside both
    // try blocks, so its refusal keeps its own wording.
    const auto unpacking = [](const AppError &error) {
        return AppError(QStringLiteral("The patch archive cannot be unpacked: %1").arg(error.message()));
    };
    std::unique_ptr<ZipArchive> zip;
    try {
        zip = std::make_unique<ZipArchive>(archive);
    } catch (const AppError &error) {
        throw unpacking(error);
    }
    checkEntriesStayInside(*zip, m_settings.folder);
    try {
        zip->extractAll(m_settings.folder);
    } catch (const AppError &error) {
        throw unpacking(error);
    }
    QStringList scripts = CollectPatchScripts(*zip, m_settings.folder);
    zip.reset();
    QFile::remove(archivePath);
    // The paths were built from entry names, so those that are no regular file on disk after
    // extraction are dropped before anything tries to load them.
    scripts.erase(std::remove_if(scripts.begin(), scripts.end(), [](const QString &path) { return !QFileInfo(path).isFile(); }),
                  scripts.end());
    return scripts;
}

// The archive is refused, and deleted, unless the publisher's key verifies the signature beside it.
QByteArray PatchRunner::checkSignature(const QUrl &url, const QString &archivePath)
{
    const auto refuse = [&](QString why) {
        QFile::remove(archivePath);
        // The message adds its own full stop after the reason, so one the reason brings along is
        // cut first.
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        throw AppError(QStringLiteral("The patch archive failed its integrity check: %1. Nothing was unpacked or run.").arg(why));
    };
    QUrl signatureUrl = url;
    // Only the path is extended, so "/p1.zip" becomes "/p1.zip.sig" and a query string stays in
    // place.
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    // Works on a copy: the signature gets the smaller size limit but keeps the time limits of the
    // archive.
    PatchDownload::Limits limits = m_settings.limits;
    limits.maxBytes = kMaxSignatureSize;
    PatchDownload::Response response;
    try {
        response = PatchDownload(limits).get(signatureUrl, signature);
    } catch (const AppError &error) {
        // refuse always throws, so the status below is read only after a completed request.
        refuse(error.message());
    }
    if (response.statusCode != 200)
        refuse(QStringLiteral("its signature %1 cannot be fetched (%2 %3)")
                   .arg(signatureUrl.toDisplayString())
                   .arg(response.statusCode)
                   .arg(response.statusText));
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(archivePath, archive.errorString()));
    const QByteArray bytes = archive.readAll();
    archive.close();
    if (!PatchSignature::verify(bytes, signature.data(), m_settings.publicKey))
        refuse(QStringLiteral("its signature does not match the publisher's key"));
    return bytes;
}

void PatchRunner::runScriptFile(const QString &path)
{
    MemTable packet;
    DataPacket::loadFromFile(packet, path);
    if (packet.fieldIndex(QStringLiteral("Data")) < 0)
        throw AppError(QStringLiteral("The patch script %1 has no field Data.").arg(QDir::toNativeSeparators(path)));
    packet.first();
    // A packet without rows counts as an empty script, which is logged and not treated as a
    // failure.
    const QString script = packet.isEmpty() ? QString() : DecodePatchText(packet.asString(QStringLiteral("Data")), m_settings.cipher);
    const QString name = QFileInfo(path).fileName();
    try {
        if (script.isEmpty())
            m_log(QStringLiteral("Patch script %1 holds no script text: nothing run.").arg(name));
        else
            ExeScript(script, name);
    } catch (...) {
        // Once decoded, the script file is deleted whether it ran or failed. Errors in loading or
        // decoding arise before the try block and leave the file in place.
        QFile::remove(path);
        throw;
    }
    QFile::remove(path);
}

// Runs all statements or none: the first failure rolls back everything the script did before it.
void PatchRunner::ExeScript(const QString &script, const QString &name)
{
    const QList<ScriptStatement> statements = SplitScript(script);
    if (!m_db.transaction())
        throw AppError(QStringLiteral("The patch script %1 cannot start a transaction: %2").arg(name, databaseMessage(m_db.lastError())));
    int run = 0;
    for (const ScriptStatement &statement : statements) {
        // The script is committed as a whole at its end.
        if (isCommit(statement.text))
            continue;
        QSqlQuery query(m_db);
        if (!query.exec(statement.text)) {
            // The message is taken before finish() and rollback(), which may reset the error, and
            // the query is released before the transaction ends.
            const QString message = databaseMessage(query.lastError());
            query.finish();
            m_db.rollback();
            throw AppError(QStringLiteral("The patch script %1 was rolled back: its statement on line %2 failed.\n%3\n\n%4")
                               .arg(name)
                               .arg(statement.line)
                               .arg(CutValue(statement.text), message));
        }
        // Skipped commits are not counted: two inserts followed by COMMIT are logged as 2
        // statements.
        ++run;
    }
    if (!m_db.commit()) {
        // Read before the rollback, which could replace the connection's last error with its own.
        const QString message = databaseMessage(m_db.lastError());
        m_db.rollback();
        throw AppError(QStringLiteral("The patch script %1 cannot be committed: %2").arg(name, message));
    }
    m_log(QStringLiteral("Patch script %1 done: %2 %3 run.").arg(name).arg(run).arg(run == 1 ? QStringLiteral("statement") : QStringLiteral("statements")));
}
