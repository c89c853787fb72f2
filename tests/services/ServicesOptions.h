/*
 * Gives a test an option file of its own, filled from the table that DefineOptionTable builds and
 * deleted with its folder when the object goes.
 */
#pragma once

#include "MemTable.h"
#include "OptionStore.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// An option file of its own for one test, in a temporary folder.
class ServicesOptions
{
public:
    ServicesOptions()
    {
        MemTable table;
        DefineOptionTable(table);
        SaveOptionFile(table, path());
    }

    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("ProjOptions")); }
    QString folder(const QString &name) const
    {
        const QString folder = QDir(m_dir.path()).filePath(name);
        // mkpath also succeeds for a folder that exists, so asking twice is fine.
        QDir().mkpath(folder);
        return folder;
    }
    void set(const QString &key, const QString &value) { WriteOption(path(), key, value); }

private:
    QTemporaryDir m_dir;
};
