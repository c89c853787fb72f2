/*
 * Reads whole files into memory and replaces files through a QSaveFile, raising open, write and
 * commit failures as AppError with the path. save() takes one Writer through opening, writing and
 * committing. m_open is true only while a temporary file waits to be finished or dropped; once
 * commit() or a failure clears it, further calls raise an error.
 */
#include "TableFile.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TableFile {

QByteArray load(const QString &path)
{
    // Unbuffered: the whole file is read in one go, with no buffer in between.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

void save(const QString &path, const QByteArray &bytes, QFileDevice::Permissions newFilePermissions)
{
    Writer writer(path, newFilePermissions);
    writer.write(bytes);
    writer.commit();
}

Writer::Writer(const QString &path, QFileDevice::Permissions newFilePermissions)
    : m_path(path)
    , m_file(path)
{
    const bool isNew = !QFileInfo::exists(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
    m_open = true;
    if (isNew && newFilePermissions)
        m_file.setPermissions(newFilePermissions);
}

Writer::~Writer()
{
    if (m_open)
        m_file.cancelWriting();
}

void Writer::write(const QByteArray &bytes)
{
    if (!m_open)
        fail(QStringLiteral("The file was closed after an earlier error."));
    // A short write is no error by itself; the next attempt then says why the rest cannot go.
    qint64 done = 0;
    // If 6 of 10 bytes go through, the next attempt starts at offset 6 with the remaining 4.
    while (done < bytes.size()) {
        const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            fail(m_file.errorString());
        done += written;
    }
}

void Writer::commit()
{
    if (!m_open)
        fail(QStringLiteral("The file was closed after an earlier error."));
    // Cleared first because QSaveFile::commit() ends the writing whether it succeeds or not, which
    // leaves fail() and the destructor nothing to cancel.
    m_open = false;
    if (!m_file.commit())
        fail(m_file.errorString());
}

void Writer::fail(const QString &reason)
{
    if (m_open) {
        m_file.cancelWriting();
        m_open = false;
    }
    // One arg() call takes both values, so a "%2" within the path stays as it is.
    throw AppError(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(m_path), reason));
}

} // namespace TableFile
