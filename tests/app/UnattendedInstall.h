#pragma once

#include "ImportTestHost.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "ProgramTree.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

// A copy of the built program in a program tree of its own, logged in to the stand-in test company,
// with Pending and Done folders: what a test of a real unattended run (-Auto) starts from.
class UnattendedInstall
{
protected:
    // Call once the test company exists (its pass phrase and sessions folder are then in this
    // process's environment). processPrefix names the run's Kestrix processes, so that KillTask
    // ends only this test's. False when there is no built program to copy. built is the program
    // to copy, the build's kestrix-import unless a test runs another.
    bool install(const QString &processPrefix, const QString &built = TestPaths::binaryDir() + QStringLiteral("/src/main/kestrix-import"))
    {
        const QString own = QUuid::createUuid().toString(QUuid::Id128).left(8);
        program = tree.programDir() + QStringLiteral("/kestrix-import-") + own;
        if (!QFile::copy(built, program))
            return false;
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

        QDir(tree.root()).mkpath(QStringLiteral("Pending"));
        QDir(tree.root()).mkpath(QStringLiteral("Done"));
        set("LastDCF", QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")));
        set("LastDB", QStringLiteral("TEST.FDB"));
        set("UserName", QStringLiteral("ADMIN"));
        set("Password", ScrambleOptionText(QStringLiteral("secret")));
        set("PendingFolder", pending(QString()));
        set("DoneFolder", done(QString()));
        set("InclSubFolder", QStringLiteral("F"));

        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), tree.documentsDir());
        env.insert(QStringLiteral("KX_KESTRIX_SESSIONS"), sessions.path());
        env.insert(QStringLiteral("KX_KESTRIX_PROCESS"), processPrefix + own);
        return true;
    }

    void set(const char *key, const QString &value)
    {
        WriteOption(tree.sharedOptionPath(), QString::fromLatin1(key), value, QStringLiteral("Memo"));
    }
    QString pending(const QString &name) const { return QDir(tree.root() + QStringLiteral("/Pending")).filePath(name); }
    QString done(const QString &name) const { return QDir(tree.root() + QStringLiteral("/Done")).filePath(name); }
    QString others(const QString &name) const { return QDir(tree.root() + QStringLiteral("/Others")).filePath(name); }

    ProgramTree tree;
    QTemporaryDir sessions;
    QString program;
    QProcessEnvironment env;
};
