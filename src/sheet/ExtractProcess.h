#pragma once

#include "FieldDef.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QVariantList>

#include <vector>

// Runs the extract helper (kx-sheet-extract) for one request on a file and hands back its frames
// as they arrive. freexl and mdbtools, which read .xls and Access files, can crash or loop on
// damaged or hostile files; in a process of their own that ends one request with an AppError
// instead of ending the program.
class ExtractProcess
{
public:
    enum class Frame : quint8 { Names = 'N', Fields = 'F', Row = 'R', Error = 'E', Done = 'D' };

    // arguments: the request (see SheetExtract.cpp); fileName: the file, for messages.
    ExtractProcess(const QStringList &arguments, const QString &fileName);
    ~ExtractProcess();
    ExtractProcess(const ExtractProcess &) = delete;
    ExtractProcess &operator=(const ExtractProcess &) = delete;

    // The next frame: Names, Fields, Row or Done. Throws AppError with the helper's message for an
    // Error frame, and when the helper crashes, stops responding or breaks the protocol.
    Frame next();
    // Ends the helper early (the caller has what it needs).
    void stop();

    QStringList names;
    std::vector<FieldDef> fields;
    int row = 0;
    QVariantList values;

    // What one request may use before it is ended. A damaged file can make freexl or mdbtools
    // loop or grow without end; the limits turn that into an error instead of a swapping machine.
    struct Limits
    {
        int silenceMs = 60000;                   // without a frame: opening a large workbook is the longest silent step
        int totalMs = 15 * 60000;                // the whole request, however chatty
        qint64 memoryBytes = qint64(1) << 30;    // address space of the helper (a quarter: a text header); 0 for none
    };

    // Where the helper is: $KX_SHEET_EXTRACT, beside the program, or in the build tree.
    static QString program();
    // The limits of the requests started from now on (the installation may set its own).
    static void setLimits(const Limits &limits);
    static Limits limits();

    // The helper's exit code when it ran out of the memory it may use.
    static constexpr int kOutOfMemoryExit = 86;

private:
    [[noreturn]] void fail(const QString &why);
    [[noreturn]] void failEnded();

    QProcess m_process;
    QDataStream m_stream;
    QString m_fileName;
    Limits m_limits;
    QElapsedTimer m_clock;
};

// The helper's side of the protocol.
namespace ExtractProtocol {

void writeNames(QDataStream &out, const QStringList &names);
void writeFields(QDataStream &out, const std::vector<FieldDef> &fields);
void writeRow(QDataStream &out, int row, const QVariantList &values);
void writeError(QDataStream &out, const QString &message);
void writeDone(QDataStream &out);

} // namespace ExtractProtocol
