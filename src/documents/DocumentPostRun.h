#pragma once

#include "DocumentKinds.h"
#include "DocumentRowCheck.h"
#include "MessageLayer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>

class ImportServices;
class KxBizObject;
class KxDataSet;
class KxServer;
class MemTable;

// The tables of the document window that posting reads.
struct DocumentTables
{
    MemTable &cdsData;    // the loaded rows with their control columns
    MemTable &cdsTarget;  // the header mapping list
    MemTable &cdsTarget2; // the line mapping list
    MemTable &cdsDocNo;   // the document list verification built
};

// One mapping list as a posting run reads it: its rows in order, each target's mapped column in
// the loaded rows and its default, all read once. Cells are read by physical row, so the link and
// filter of the loaded rows do not matter.
class PostMapping
{
public:
    struct Row
    {
        QString target;
        int column = -1; // in the loaded rows; -1 when unmapped
        QString defaultValue; // trimmed
    };

    // A mapped column the loaded rows lack (a template of another file) raises AppError before
    // anything is written.
    PostMapping(MemTable &list, const MemTable &cdsData);

    const QList<Row> &rows() const { return m_rows; }
    // Targets compare without regard to case; the first row of a target counts.
    bool mapped(const QString &target) const;
    QString cell(const QString &target, int physicalRow) const; // as read; empty when unmapped
    QString cell(const Row &row, int physicalRow) const;
    QString defaultValue(const QString &target) const;

private:
    const Row *find(const QString &target) const;

    const MemTable &m_data;
    QList<Row> m_rows;
    QHash<QString, int> m_index; // case-folded target -> row
};

// Writing one mapping row into a Kestrix data set. A value from a cell passes the value filter;
// a default is written as it stands, except the must-map marker, which is no value: a record that
// would get it fails with "<target> - Mapping Field can't be empty".
namespace PostFieldRule {

enum class Form { Header, Line };

// The field rule: a cell that is not blank is written filtered; otherwise the header takes the
// default even when it is empty, a line only a default that is not.
void write(ImportServices &services, KxDataSet &dataSet, const PostMapping &mapping, const PostMapping::Row &row,
           int physicalRow, Form form);
// Writes a default value, refusing the must-map marker.
void writeDefault(KxDataSet &dataSet, const QString &target, const QString &value);

} // namespace PostFieldRule

// What a posting run did, and the box that closes it.
struct DocumentPostOutcome
{
    int documents = 0; // in the range
    int posted = 0;
    int refused = 0;   // opened but not saved: Kestrix refused the document
    int unticked = 0;  // no ticked row, or the document itself unticked
    int notReached = 0; // left untouched because the run was stopped before them
    int notKnockedOff = 0; // rows of posted documents naming a document with nothing outstanding

    // Whether an unattended run may move its file: no document was refused or left unposted by a stop.
    bool canMove() const { return refused == 0 && notReached == 0; }
    // "Record(s) successfully posted to database" only when every document of the range was
    // posted; otherwise a warning that counts and says where to look. Knock-off rows that were
    // not knocked off are counted as well, as a warning.
    MessageRequest closingMessage() const;
};

// The document loop every posting path of the document window shares: the documents of the
// document list whose Seq lies in the range, each written whole through the kind's business
// object and saved, or not at all. A document qualifies when it is ticked and one of its loaded
// rows is; it then gets Status "Ok" once saved. One that does not qualify gets "Fail" and is not
// touched. One that Kestrix refuses (while it is filled or at Save) is closed unsaved, gets "Fail",
// the refusal in the Status of each of its loaded rows, the log line "Error Post : Message
// <BizType> - <key name> : <key> - <message>", and the next document is posted. A run that ends part-way (stopped, a document refused, an error) unticks the
// documents it saved: they keep "Ok", and a later run passes over an unticked "Ok" document
// instead of posting it again or calling it failed.
class DocumentPostRun
{
public:
    struct Document
    {
        int seq = 0;
        QString key;    // DocNo, or Code for kinds whose documents are named by their code
        QString action; // "IM" or "RR"
        QString code;
        QString docKey;
        QString pmCode;
        QList<int> rows; // physical rows of the loaded rows, in load order
    };
    using Fill = std::function<void(KxBizObject &bizObject, const Document &document)>;

    DocumentPostRun(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                    const DocumentSwitches &switches);

    // The record range in documents (Seq), both ends included.
    void setRange(int from, int to);
    // Called before each document with the number taken so far, this one included, and the
    // number of documents in the list.
    std::function<void(int done, int total)> progress;
    // Asked before each document with the number taken so far and the number of documents in the
    // list; true stops the run there, the documents left keep their status.
    std::function<bool(int done, int total)> stop;
    // Logs "Function : <name>..." (and the mode, when given, right after), then fills and saves
    // each qualifying document.
    DocumentPostOutcome run(const QString &functionName, const Fill &fill, const QString &mode = QString());

    // Called while a document is filled, for a knock-off row of it that sets nothing: the line is
    // logged, and the row counted, once the document is saved; a refused document drops it.
    void notKnockedOff(const QString &logLine) { m_notKnockedOff << logLine; }

private:
    QHash<QString, QList<int>> groupRows() const;
    QString rowKey(int physicalRow, int keyColumn, int coColumn) const;
    // Puts a refusal into the Status of every loaded row of the document.
    void reportOnRows(const Document &document, const QString &message);

    ImportServices &m_services;
    KxServer &m_server;
    const DocumentKind &m_kind;
    DocumentTables m_tables;
    DocumentSwitches m_switches;
    int m_from = 1;
    int m_to = INT_MAX;
    QStringList m_notKnockedOff; // of the document being posted
};
