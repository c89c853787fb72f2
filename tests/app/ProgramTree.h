/*
 * Builds a throwaway installation on disk and hands out the paths into it. The constructor makes
 * the folders and copies the option file in. The path methods only put strings together, so the
 * per-user folders under docs do not exist until something else creates them. Everything is
 * deleted with the object.
 */
#pragma once

#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program installed in a temporary folder: bin/ (the program folder), Common/ProjOptions
// (from the fixture), Others/, and a documents folder of its own.
class ProgramTree
{
public:
    ProgramTree()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("bin"));
        root.mkpath(QStringLiteral("Common"));
        root.mkpath(QStringLiteral("Others"));
        root.mkpath(QStringLiteral("docs"));
        QFile::copy(TestPaths::fixture(QStringLiteral("app/Common/ProjOptions")), sharedOptionPath());
        // The copy takes over the permissions of its source, so a read-only fixture would give an
        // option file the tests could not write.
        QFile::setPermissions(sharedOptionPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString root() const { return m_dir.path(); }
    QString programDir() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString commonDir() const { return m_dir.filePath(QStringLiteral("Common")); }
    QString sharedOptionPath() const { return m_dir.filePath(QStringLiteral("Common/ProjOptions")); }
    QString documentsDir() const { return m_dir.filePath(QStringLiteral("docs")); }
    QString perUserBase() const { return documentsDir() + QStringLiteral("/Tessavin/Utilities/Drovalenk"); }
    QString perUserOptionPath() const { return perUserBase() + QStringLiteral("/Common/ProjOptions"); }

private:
    QTemporaryDir m_dir;
};
