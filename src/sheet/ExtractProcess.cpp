#include "ExtractProcess.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A helper that sends nothing for this long is taken to hang: opening a large workbook is the
// longest silent step, and it takes seconds.
int silenceLimitMs = 60000;
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;
const QString kProgramName = QStringLiteral("kx-sheet-extract");

} // namespace

QString ExtractProcess::program()
{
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

void ExtractProcess::setSilenceLimit(int milliseconds)
{
    silenceLimitMs = milliseconds;
}

ExtractProcess::ExtractProcess(const QStringList &arguments, const QString &fileName) : m_fileName(fileName)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(program(), arguments, QIODevice::ReadOnly);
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
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ExtractProcess::fail(const QString &why)
{
    stop();
    throw AppError(QStringLiteral("The file %1 cannot be read: %2.").arg(m_fileName, why));
}

ExtractProcess::Frame ExtractProcess::next()
{
    while (true) {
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
            fields.clear();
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
            if (m_stream.status() == QDataStream::Ok) {
                m_stream.abortTransaction();
                fail(QStringLiteral("its reader answered nonsense"));
            }
        }
        QString message;
        if (Frame(tag) == Frame::Error)
            m_stream >> message;
        if (m_stream.commitTransaction()) {
            if (Frame(tag) == Frame::Error) {
                stop();
                throw AppError(message);
            }
            return Frame(tag);
        }
        // Not a whole frame yet: wait for more, but not for ever.
        if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
            fail(QStringLiteral("it is damaged (its reader stopped unexpectedly)"));
        if (!m_process.waitForReadyRead(silenceLimitMs)) {
            if (m_process.state() != QProcess::NotRunning)
                fail(QStringLiteral("its reader stopped responding"));
            if (m_process.bytesAvailable() == 0)
                fail(QStringLiteral("it is damaged (its reader stopped unexpectedly)"));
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

void writeDone(QDataStream &out)
{
    out << quint8(ExtractProcess::Frame::Done);
}

} // namespace ExtractProtocol
