#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <ibase.h>

#include <memory>
#include <vector>

class LockWatch;

// A text already in UTF-8, bound as a QString of the same text would be, without decoding and
// encoding it again. The bytes are not copied: they must stay put until execute() returns.
struct Utf8View
{
    const char *data = nullptr;
    qsizetype size = 0;
};
Q_DECLARE_TYPEINFO(Utf8View, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(Utf8View)

// A failure Firebird reported, with its message. keyConflict(): the engine refused a row because
// a unique key holds its value already (another transaction may have stored it after this one
// began). rowConflict(): another transaction changed a row this one changes after this one began.
class FbError : public AppError
{
public:
    explicit FbError(const ISC_STATUS *status);
    bool keyConflict() const { return m_keyConflict; }
    bool rowConflict() const { return m_rowConflict; }

private:
    bool m_keyConflict = false;
    bool m_rowConflict = false;
};

// A statement prepared once on a Firebird connection through Firebird's own client interface and
// run in whichever transaction of that connection the caller names, so that it outlives the
// transactions it runs in (Qt's driver ties a statement to the transaction it first ran in).
// Values are bound with their own type and Firebird converts them to the parameter's; rows read
// as Qt's driver reads them: scaled numbers as double, blobs as bytes, CHAR with its padding.
// Every failure raises FbError with Firebird's message (CompanyUnreachable when the connection is
// gone). Given a watch, the statement's calls to the server are bounded by it.
class FbStatement
{
public:
    FbStatement(isc_db_handle db, isc_tr_handle &tr, const QString &sql, LockWatch *watch = nullptr);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    // Firebird's message for a failed call: its lines joined by " - ".
    static QString errorText(const ISC_STATUS *status);
    // Whether the failure was the connection's own: the server or the network went away.
    static bool connectionLost(const ISC_STATUS *status);
    // Raises the failure in status: CompanyUnreachable when the connection is gone (noted in the
    // connection's watch), else AppError.
    [[noreturn]] static void raise(const ISC_STATUS *status, LockWatch *watch);

    void execute(isc_tr_handle &tr, const QVariantList &values);
    bool next();
    QVariant value(int column) const;
    int numRowsAffected();
    void finish(); // closes the open cursor, if any
    // The transaction ended and took the cursor it opened with it.
    void forgetCursor(const isc_tr_handle &tr)
    {
        if (m_tr == &tr)
            m_cursorOpen = m_rowPending = false;
    }

    // What was prepared: a SELECT, and the columns its rows have (as described, each column
    // read as nullable).
    bool isSelect() const { return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd; }
    int columnCount() const { return m_output.da()->sqld; }
    const XSQLVAR &column(int index) const { return m_output.da()->sqlvar[index]; }

private:
    struct Area
    {
        std::unique_ptr<char[]> memory; // the XSQLDA
        XSQLDA *da() const { return reinterpret_cast<XSQLDA *>(memory.get()); }
    };
    static Area describe(isc_stmt_handle &stmt, ISC_STATUS *status, bool input);
    static Area withoutParameters();
    void check();
    // One call to the server, bounded by the watch when there is one.
    template<typename Call>
    ISC_STATUS watched(Call call);
    void bind(isc_tr_handle &tr, int index, const QVariant &value);
    QByteArray readBlob(const ISC_QUAD &id) const;

    mutable ISC_STATUS m_status[ISC_STATUS_LENGTH] = {};
    LockWatch *m_watch = nullptr;
    isc_db_handle m_db = 0;
    isc_tr_handle *m_tr = nullptr; // the transaction of the last execute()
    isc_stmt_handle m_stmt = 0;
    int m_type = 0; // isc_info_sql_stmt_*
    Area m_input;
    Area m_output;
    struct Parameter
    {
        short type = 0; // as described, without the null flag
        short length = 0;
        short subType = 0; // a text's character set
    };
    std::vector<Parameter> m_parameters; // as described, before bind() sets each value's own type
    std::vector<QByteArray> m_values;   // what the input variables point at
    std::vector<QByteArray> m_columns;  // the output variables' buffers
    std::vector<short> m_inputNulls;
    std::vector<short> m_outputNulls;
    bool m_cursorOpen = false;
    bool m_rowPending = false; // a singleton row not yet handed out by next()
    bool m_onRow = false;
};
