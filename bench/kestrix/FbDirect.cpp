/*
 * Runs SQL through Firebird's C interface on one connection and turns error statuses into
 * AppError. A prepared statement stays in a list and is named by its index, so it outlives the
 * transactions it runs in. Work goes in the order prepare, begin or beginReadOnly, then execute,
 * rows, firstRow or select, then commit; the single transaction handle is shared, so one
 * transaction is open at a time. Parameters are bound as texts on each run, while result columns
 * are fetched either in their own types just to be counted or as texts to be read.
 */
#include "FbDirect.h"

#include "AppError.h"

#include <QByteArray>

#include <cstring>

FbDirect::FbDirect(const QString &path, const QString &user)
{
    const QByteArray name = user.toUtf8();
    const QByteArray charset("UTF8");
    // The parameter block is a version byte, then entries of tag, one length byte and value:
    // "UTF8" goes in as tag, 4, four bytes. A user name must therefore fit a one-byte length.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(name.size())).append(name);
    dpb.append(char(isc_dpb_lc_ctype)).append(char(charset.size())).append(charset);
    const QByteArray file = path.toLocal8Bit();
    isc_attach_database(m_status, 0, file.constData(), &m_db, short(dpb.size()), dpb.constData());
    check("attach");
}

// Statements and any open transaction go before the detach, since they belong to the connection.
// Work not committed is rolled back, and statuses are not checked, so nothing is thrown from here.
FbDirect::~FbDirect()
{
    for (Statement &s : m_statements)
        isc_dsql_free_statement(m_status, &s.handle, DSQL_drop);
    if (m_tr)
        isc_rollback_transaction(m_status, &m_tr);
    isc_detach_database(m_status, &m_db);
}

void FbDirect::check(const char *what)
{
    // An error vector starts with 1 followed by a non-zero code; 1 followed by 0 is success.
    if (m_status[0] != 1 || m_status[1] == 0)
        return;
    char text[512];
    const ISC_STATUS *vector = m_status;
    QString message = QString::fromLatin1(what) + QLatin1Char(':');
    while (fb_interpret(text, sizeof text, &vector))
        message += QLatin1Char(' ') + QString::fromLocal8Bit(text);
    throw AppError(message);
}

int FbDirect::prepare(const QString &sql)
{
    Statement s;
    isc_dsql_allocate_statement(m_status, &m_db, &s.handle);
    check("allocate");
    // A transaction of its own lets this be called before begin(); the prepared handle stays valid
    // after it commits.
    isc_tr_handle tr = 0;
    isc_start_transaction(m_status, &tr, 1, &m_db, 0, nullptr);
    check("start");
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(m_status, &tr, &s.handle, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    check("prepare");
    isc_commit_transaction(m_status, &tr);
    s.input.reset(new char[XSQLDA_LENGTH(1)]());
    auto *da = reinterpret_cast<XSQLDA *>(s.input.get());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    isc_dsql_describe_bind(m_status, &s.handle, SQLDA_VERSION1, da);
    check("describe");
    s.count = da->sqld;
    // The first describe has room for one parameter but reports the true number in sqld. With six
    // placeholders, count becomes 6 and a second describe fills an area of that size; with none,
    // execute passes no area.
    if (s.count > 1) {
        s.input.reset(new char[XSQLDA_LENGTH(s.count)]());
        da = reinterpret_cast<XSQLDA *>(s.input.get());
        da->version = SQLDA_VERSION1;
        da->sqln = short(s.count);
        isc_dsql_describe_bind(m_status, &s.handle, SQLDA_VERSION1, da);
        check("describe");
    }
    m_statements.push_back(std::move(s));
    return int(m_statements.size()) - 1;
}

void FbDirect::setForcedWrites(const QString &path, bool on)
{
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    const QByteArray owner("SYSDBA");
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    dpb.append(char(isc_dpb_user_name)).append(char(owner.size())).append(owner);
    // A one-byte entry, 1 or 0: the attach itself changes the setting, which is stored in the
    // database, so detaching at once is enough.
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    const QByteArray file = path.toLocal8Bit();
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()))
        throw AppError(QStringLiteral("Cannot set the forced writes of %1").arg(path));
    isc_detach_database(status, &db);
}

void FbDirect::beginReadOnly()
{
    // With rec_version a read takes the latest committed version of a row even while another
    // transaction has a newer one uncommitted.
    static const char readCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    isc_start_transaction(m_status, &m_tr, 1, &m_db, short(sizeof readCommitted), readCommitted);
    check("start");
}

XSQLDA *FbDirect::describeColumns(isc_stmt_handle &stmt, std::unique_ptr<char[]> &area)
{
    XSQLDA *da = nullptr;
    // Starts with room for 16 columns and repeats only if there are more: for 20, sqld is 20
    // against sqln 16, so the second pass allocates 20 and ends.
    for (short room = 16; !da || da->sqld > da->sqln; room = da->sqld) {
        area.reset(new char[XSQLDA_LENGTH(room)]());
        da = reinterpret_cast<XSQLDA *>(area.get());
        da->version = SQLDA_VERSION1;
        da->sqln = room;
        isc_dsql_describe(m_status, &stmt, SQLDA_VERSION1, da);
        check("describe");
    }
    return da;
}

int FbDirect::select(const QString &sql)
{
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(m_status, &m_db, &stmt);
    check("allocate");
    const QByteArray text = sql.toUtf8();
    isc_dsql_prepare(m_status, &m_tr, &stmt, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    check("prepare");
    isc_dsql_execute(m_status, &m_tr, &stmt, SQLDA_VERSION1, nullptr);
    check("execute");
    Columns columns;
    bindColumns(stmt, columns);
    const int count = fetchAll(stmt, columns.da);
    isc_dsql_free_statement(m_status, &stmt, DSQL_drop);
    return count;
}

int FbDirect::rows(int statement, const QStringList &values)
{
    execute(statement, values);
    Statement &s = m_statements[size_t(statement)];
    // Described once and kept, so later runs of the statement reuse the same buffers.
    if (!s.columns.da)
        bindColumns(s.handle, s.columns);
    const int count = fetchAll(s.handle, s.columns.da);
    // Closes the cursor but keeps the statement prepared, so that it can be executed again.
    isc_dsql_free_statement(m_status, &s.handle, DSQL_close);
    check("close");
    return count;
}

void FbDirect::bindColumns(isc_stmt_handle &stmt, Columns &columns)
{
    columns.da = describeColumns(stmt, columns.area);
    columns.buffers.resize(size_t(columns.da->sqld));
    columns.nulls.resize(size_t(columns.da->sqld));
    for (int i = 0; i < columns.da->sqld; ++i) {
        XSQLVAR &var = columns.da->sqlvar[i];
        // The two extra bytes hold the length prefix of a VARCHAR, which sqllen leaves out.
        columns.buffers[size_t(i)] = QByteArray(var.sqllen + 2, '\0');
        var.sqldata = columns.buffers[size_t(i)].data();
        var.sqlind = &columns.nulls[size_t(i)];
    }
}

int FbDirect::fetchAll(isc_stmt_handle &stmt, XSQLDA *da)
{
    int count = 0;
    // Each row overwrites the one before in the same buffers; only the count is kept.
    while (isc_dsql_fetch(m_status, &stmt, SQLDA_VERSION1, da) == 0)
        ++count;
    return count;
}

void FbDirect::begin()
{
    // No parameter block means Firebird's defaults: read and write, snapshot isolation, waiting on
    // locks.
    isc_start_transaction(m_status, &m_tr, 1, &m_db, 0, nullptr);
    check("start");
}

void FbDirect::execute(int statement, const QStringList &values)
{
    Statement &s = m_statements[size_t(statement)];
    auto *da = reinterpret_cast<XSQLDA *>(s.input.get());
    std::vector<QByteArray> texts;
    texts.reserve(size_t(s.count));
    short notNull = 0;
    // The parameter area points into local texts, so it is bound afresh on each call. A value
    // missing from the list goes in as an empty text.
    for (int i = 0; i < s.count; ++i) {
        texts.push_back(values.value(i).toUtf8());
        XSQLVAR &var = da->sqlvar[i];
        // The added 1 marks the type as nullable, which makes Firebird read the indicator; that is
        // 0 throughout, so even a null QString is sent as an empty text, not as NULL.
        var.sqltype = SQL_TEXT + 1;
        var.sqlsubtype = 0;
        var.sqlscale = 0;
        var.sqllen = short(texts.back().size());
        var.sqldata = texts.back().data();
        var.sqlind = &notNull;
    }
    isc_dsql_execute(m_status, &m_tr, &s.handle, SQLDA_VERSION1, s.count ? da : nullptr);
    check("execute");
}

QStringList FbDirect::firstRow(int statement, const QStringList &values)
{
    execute(statement, values);
    Statement &s = m_statements[size_t(statement)];
    std::unique_ptr<char[]> area;
    XSQLDA *da = describeColumns(s.handle, area);
    // Each column as a text of up to 255 bytes: Firebird converts.
    constexpr short room = 255;
    std::vector<QByteArray> buffers(size_t(da->sqld));
    std::vector<short> nulls(size_t(da->sqld));
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &var = da->sqlvar[i];
        buffers[size_t(i)] = QByteArray(room + 2, '\0');
        var.sqltype = SQL_VARYING + 1;
        var.sqlsubtype = 0;
        var.sqlscale = 0;
        var.sqllen = room;
        var.sqldata = buffers[size_t(i)].data();
        var.sqlind = &nulls[size_t(i)];
    }
    const ISC_STATUS fetched = isc_dsql_fetch(m_status, &s.handle, SQLDA_VERSION1, da);
    // 100 means no row was found, which is an answer and not an error.
    if (fetched != 100)
        check("fetch");
    isc_dsql_free_statement(m_status, &s.handle, DSQL_close);
    check("close");
    QStringList texts;
    if (fetched == 100)
        return texts;
    for (size_t i = 0; i < buffers.size(); ++i) {
        const char *data = buffers[i].constData();
        // A varying text starts with its length in two bytes, and the characters follow: "30 Days"
        // arrives as 7 and then seven bytes.
        const auto length = *reinterpret_cast<const unsigned short *>(data);
        texts << (nulls[i] ? QString() : QString::fromUtf8(data + sizeof(unsigned short), length));
    }
    return texts;
}

void FbDirect::commit()
{
    // Success sets m_tr back to zero, which the next begin() needs and the destructor tests.
    isc_commit_transaction(m_status, &m_tr);
    check("commit");
}
