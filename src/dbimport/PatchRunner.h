#pragma once

#include "PatchDownload.h"
#include "PatchScript.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class InstallConfig;

// Applies a patch archive to a company database. The archive is fetched from the link, its
// detached signature (the link's address with ".sig" added) checked with the publisher's key
// before anything is unpacked, every entry checked to stay inside the folder before any is
// written, and then each ".sql2" script at its root decoded and run on the given connection, one
// transaction a script. Log lines go to the callback; every failure throws AppError.
class PatchRunner
{
public:
    // The publisher's folder of patches: a link that is only a file name is fetched from there.
    static inline const QString DownloadUrlKey = QStringLiteral("PatchUrl");
    static inline const QString ArchiveName = QStringLiteral("_Patch.zip");

    struct Settings
    {
        QString folder;      // where the archive is written and unpacked: the user's documents
        QString downloadUrl; // DownloadUrlKey
        QString publicKey;   // PatchSignature::PublicKeyKey
        PatchCipher cipher;
        PatchDownload::Limits limits;

        static Settings fromInstallation(const InstallConfig &config, const QString &folder);
    };

    enum class Outcome { NoScripts, Done };

    PatchRunner(QSqlDatabase db, Settings settings, std::function<void(const QString &)> log);

    // One run: DownloadPatch, then every listed script loaded, decoded, run and deleted (deleted
    // also when it fails; the later ones then stay and do not run).
    Outcome run(const QString &link);

    // Fetches, checks and unpacks the archive; the full paths of its root scripts, by name.
    // An answer other than 200 gives none.
    QStringList DownloadPatch(const QString &link);
    // Runs a script in one transaction; a failing statement rolls the whole script back and
    // throws with its line, its text and the database's message. "name" is for that message.
    void ExeScript(const QString &script, const QString &name = QString());

    // The link as an address: full http(s) links as they are, a bare name below downloadUrl.
    static QUrl resolveLink(const QString &link, const QString &downloadUrl);

private:
    QByteArray checkSignature(const QUrl &url, const QString &archivePath); // the archive's bytes
    void runScriptFile(const QString &path);

    QSqlDatabase m_db;
    Settings m_settings;
    std::function<void(const QString &)> m_log;
};
