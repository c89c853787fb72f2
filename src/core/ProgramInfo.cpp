/*
 * Answers version questions from compiled-in KX_ macros and machine questions from Qt and /proc.
 * The version functions first check that the file is the running program and otherwise return an
 * empty result. GetVersionText parses the same four-part text that GetVersionInfoValue returns as
 * it stands. Failures show as empty texts or zeros.
 */
#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

bool isRunningProgram(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString self = QCoreApplication::applicationFilePath();
    // Canonical paths resolve links and relative names, so a symbolic link to the program counts
    // as the program. Without an application object the own path is empty and no named file
    // matches.
    return !self.isEmpty() && QFileInfo(fileName).canonicalFilePath() == QFileInfo(self).canonicalFilePath();
}

QString programFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4").arg(KX_VERSION_MAJOR).arg(KX_VERSION_MINOR).arg(KX_VERSION_PATCH).arg(KX_VERSION_BUILD);
}

// Text that is not a whole number, such as "18b", gives 0, as an empty part does.
int numberOf(const QString &part)
{
    return part.trimmed().toInt();
}

bool isUsableIPv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
}

} // namespace

FileVersionNumbers ParseFileVersion(const QString &fileVersion)
{
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    FileVersionNumbers v;
    // value() gives an empty text past the end of the list, so "5" parses as 5, 0, 0, 0.
    v.major = numberOf(parts.value(0));
    v.minor = numberOf(parts.value(1));
    if (parts.size() > 3) {
        v.release = numberOf(parts.at(2));
        // The rest is joined again before conversion, so in "1.2.3.4.5" it is "4.5", which is no
        // whole number, and build becomes 0.
        v.build = numberOf(parts.mid(3).join(QLatin1Char('.')));
    } else {
        v.release = v.build = numberOf(parts.value(2));
    }
    return v;
}

std::optional<FileVersionNumbers> GetFileVersionNumbers(const QString &fileName)
{
    if (!isRunningProgram(fileName))
        return std::nullopt;
    return ParseFileVersion(programFileVersion());
}

QString GetVersionText(const QString &fileName)
{
    const std::optional<FileVersionNumbers> v = GetFileVersionNumbers(fileName);
    if (!v)
        return {};
    return QStringLiteral("Version %1.%2.%3 (%4)").arg(v->major).arg(v->minor).arg(v->release).arg(v->build);
}

QString GetVersionInfoValue(const QString &valueName, const QString &fileName)
{
    if (!isRunningProgram(fileName))
        return {};
    // Names are compared with regard to case; one not listed here gives the empty text even for
    // the running program.
    if (valueName == QLatin1String("FileVersion") || valueName == QLatin1String("ProductVersion"))
        return programFileVersion();
    if (valueName == QLatin1String("InternalName") || valueName == QLatin1String("ProductName"))
        return QStringLiteral(KX_PROGRAM_NAME);
    return {};
}

QString GetOSVersionText()
{
    // A kernel version "6.8.0-45-generic" gives 6, 8 and 0, the suffix being ignored. The third
    // number is optional, and a group without a match converts to 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"))
                                          .match(QSysInfo::kernelVersion());
    return QStringLiteral("%1 %2.%3 (Build %4)")
        .arg(QSysInfo::prettyProductName())
        .arg(m.captured(1).toInt())
        .arg(m.captured(2).toInt())
        .arg(m.captured(3).toInt());
}

QString GetPhysicalMemoryText()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // MemTotal need not be the first line; MultilineOption lets "^" match at the start of any
    // line.
    const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+)\\s+kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = total.match(QString::fromLatin1(meminfo.readAll()));
    if (!m.hasMatch())
        return {};
    return QLocale().toString(m.captured(1).toLongLong()) + QStringLiteral(" KB");
}

QString GetLocalIPAddress()
{
    // The host name may resolve to a loopback address alone, so the network interfaces are asked
    // next. Only when they have no usable address either does the last loop accept the loopback
    // one. The lookup blocks until it is answered.
    const QList<QHostAddress> resolved = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    for (const QHostAddress &address : resolved) {
        if (isUsableIPv4(address))
            return address.toString();
    }
    const QList<QHostAddress> local = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : local) {
        if (isUsableIPv4(address))
            return address.toString();
    }
    for (const QHostAddress &address : resolved) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}
