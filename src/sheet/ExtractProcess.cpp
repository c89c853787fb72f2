/*
 * Starts the helper with a request and turns its output into frames, one per call of next(). The
 * bytes arrive in arbitrary pieces, so next() tries to read a whole frame and, if it is cut short,
 * waits for more and starts that frame over. Two time limits bound the waiting, and failures while
 * reading end the helper before they are thrown. The ExtractProtocol functions write the same
 * layout that next() reads, so the two must change together.
 */
#include "ExtractProcess.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

// Fixed, because the encoding of strings and variants depends on it; the writing side has to set
// the same version.
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;
const QString kProgramName = QStringLiteral("kx-sheet-extract");

// Guards currentLimits. A request copies the limits when it is constructed, so a later setLimits()
// does not touch one already running.
std::mutex limitsMutex;
ExtractProcess::Limits currentLimits;

} // namespace

QString ExtractProcess::program()
{
    // Taken as it is, ahead of the other places and without a look at the file; a wrong path shows
    // up when the start fails.
    const QString fromEnvironment = qEnvironmentVariable("KX_SHEET_EXTRACT");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kProgramName;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef KX_SHEET_EXTRACT_PATH
    if (QFileInfo(QStringLiteral(KX_SHEET_EXTRACT_PATH)).isExecutable())
        return QStringLiteral(KX_SHEET_EXTRACT_PATH);
#endif
    throw AppError(QStringLiteral("The helper program %1 is missing; it belongs beside the program.").arg(kProgramName));
}

void ExtractProcess::setLimits(const Limits &limits)
{
    const std::lock_guard lock(limitsMutex);
    currentLimits = limits;
}

ExtractProcess::Limits ExtractProcess::limits()
{
    const std::lock_guard lock(limitsMutex);
    return currentLimits;
}

ExtractProcess::ExtractProcess(const QStringList &arguments, const QString &fileName)
    : m_fileName(fileName), m_limits(limits())
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // The helper limits itself once it has started, so that even a limit too small to read
    // anything ends in the message about memory.
    QStringList request = arguments;
    if (m_limits.memoryBytes > 0)
        request = QStringList{QStringLiteral("--memory"), QString::number(m_limits.memoryBytes)} + request;
    // Started before the helper, so the time it takes to start counts towards totalMs.
    m_clock.start();
    m_process.start(program(), request, QIODevice::ReadOnly);
    if (!m_process.waitForStarted())
        throw AppError(QStringLiteral("The helper program %1 cannot be started: %2").arg(program(), m_process.errorString()));
    m_stream.setDevice(&m_process);
    m_stream.setVersion(kVersion);
}

ExtractProcess::~ExtractProcess()
{
    stop();
}

void ExtractProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Killed rather than asked to end, as a helper caught in a loop need not react to a
        // request.
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ExtractProcess::fail(const QString &why)
{
    stop();
    throw AppError(QStringLiteral("The file %1 cannot be read: %2.").arg(m_fileName, why));
}

void ExtractProcess::failEnded()
{
    // The exit code means something only after a normal exit, hence the check of both.
    if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == kOutOfMemoryExit) {
        if (m_limits.memoryBytes <= 0)
            fail(QStringLiteral("its reader ran out of memory"));
        // Shifting by 20 turns bytes into MB: the default of 1 << 30 is shown as 1024.
        fail(QStringLiteral("its reader needs more than the %1 MB of memory it may use").arg(m_limits.memoryBytes >> 20));
    }
    fail(QStringLiteral("it is damaged (its reader stopped unexpectedly)"));
}

ExtractProcess::Frame ExtractProcess::next()
{
    while (true) {
        // If the frame is incomplete, the commit below fails and rewinds to the tag, and the next
        // round reads it all again. The public members may hold half a frame until next() returns.
        m_stream.startTransaction();
        quint8 tag = 0;
        m_stream >> tag;
        switch (Frame(tag)) {
        case Frame::Names:
            m_stream >> names;
            break;
        case Frame::Fields: {
            qint32 count = 0;
            m_stream >> count;
            // A retry reads the list from its start; without this, fields from the earlier attempt
            // would appear twice.
            fields.clear();
            // The status check ends the loop once the data runs out, whatever count claims.
            for (qint32 i = 0; i < count && m_stream.status() == QDataStream::Ok; ++i) {
                FieldDef def;
                qint32 type = 0;
                qint32 size = 0;
                m_stream >> def.name >> type >> size;
                def.type = FieldType(type);
                def.size = size;
                fields.push_back(def);
            }
            break;
        }
        case Frame::Row: {
            qint32 number = 0;
            m_stream >> number >> values;
            row = number;
            break;
        }
        case Frame::Error:
        case Frame::Done:
            break;
        default:
            // With no bytes there yet, tag is still 0 and lands here too, but the status is then
            // not Ok and the code goes on to wait.
            if (m_stream.status() == QDataStream::Ok) {
                m_stream.abortTransaction();
                fail(QStringLiteral("its reader answered nonsense"));
            }
        }
        QString message;
        // Read before the commit, so that a message still arriving is waited for like the rest of
        // a frame.
        if (Frame(tag) == Frame::Error)
            m_stream >> message;
        if (m_stream.commitTransaction()) {
            if (Frame(tag) == Frame::Error) {
                stop();
                throw AppError(message);
            }
            return Frame(tag);
        }
        // Not a whole frame yet. Once the helper has ended, what is left is a frame cut short.
        if (m_process.state() == QProcess::NotRunning)
            failEnded();
        // The wait is the shorter of the two limits: with 870 of 900 seconds gone, it lasts at
        // most 30 seconds, not the 60 allowed for silence. Any new bytes end it, even if they do
        // not complete a frame.
        const qint64 left = m_limits.totalMs - m_clock.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(int(std::min<qint64>(m_limits.silenceMs, left)))) {
            // The helper ended during the wait. Going round once more reads what it wrote last,
            // and only then counts as a failure if no whole frame is left.
            if (m_process.state() == QProcess::NotRunning)
                continue;
            if (m_clock.elapsed() >= m_limits.totalMs)
                fail(QStringLiteral("its reader did not finish within %1 seconds").arg(m_limits.totalMs / 1000.0));
            fail(QStringLiteral("its reader stopped responding"));
        }
    }
}

namespace ExtractProtocol {

void writeNames(QDataStream &out, const QStringList &names)
{
    out << quint8(ExtractProcess::Frame::Names) << names;
}

void writeFields(QDataStream &out, const std::vector<FieldDef> &fields)
{
    // The count goes first and the numbers are written as qint32, the widths next() reads back.
    out << quint8(ExtractProcess::Frame::Fields) << qint32(fields.size());
    for (const FieldDef &def : fields)
        out << def.name << qint32(def.type) << qint32(def.size);
}

void writeRow(QDataStream &out, int row, const QVariantList &values)
{
    out << quint8(ExtractProcess::Frame::Row) << qint32(row) << values;
}

void writeError(QDataStream &out, const QString &message)
{
    out << quint8(ExtractProcess::Frame::Error) << message;
}

// Has to close a successful request: if the helper ends without it, a further next() finds no
// frame and reports the file as damaged, even after exit code 0.
void writeDone(QDataStream &out)
{
    out << quint8(ExtractProcess::Frame::Done);
}

} // namespace ExtractProtocol
