#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A real, tiny file system (tmpfs) mounted for one test, so that writes fail with "No space left
// on device" as on a full disk. Mounting needs root; elsewhere skipReason() says why, and the
// test skips with it.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 16 * 1024)
    {
        const QByteArray where = QFile::encodeName(m_mountPoint.path());
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_skipReason = QStringLiteral("cannot mount a small tmpfs here (%1): a full disk needs root")
                               .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString filePath(const QString &name) const { return QDir(m_mountPoint.path()).filePath(name); }

    // Takes every free byte, so the next write of any file fails.
    void fill()
    {
        QFile ballast(filePath(QStringLiteral(".ballast")));
        if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (ballast.write(block) > 0) {
        }
        const QByteArray byte(1, 'x');
        while (ballast.write(byte) > 0) {
        }
    }
    // Gives the space back.
    void free() { QFile::remove(filePath(QStringLiteral(".ballast"))); }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_skipReason;
};

// Skips the current test when no small disk can be had.
#define SMALL_DISK_OR_SKIP(disk)                                                                   \
    if (!(disk).mounted())                                                                         \
    GTEST_SKIP() << (disk).skipReason().toStdString()
