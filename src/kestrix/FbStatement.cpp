/*
 * Prepares one SQL text and runs it repeatedly through Firebird's C interface. The constructor
 * prepares the statement and lays out the input and output descriptors; execute() binds the values
 * into the first, and next() fills the buffers of the second, which value() decodes. The
 * descriptors point into buffers the object owns, so those vectors keep their size after
 * construction. Calls share m_status, which the next call overwrites, so a failure has to be read,
 * or copied, before any clean-up call. The transaction passed to execute() is remembered by
 * address, because blobs are read through it later.
 */
#include "FbStatement.h"

#include "AppError.h"
#include "CompanyUnreachable.h"
#include "LockWatch.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr short utf8CharSet = 4;
// Firebird counts days from 17 November 1858 and time in ten-thousandths of a second.
constexpr qint64 julianDayOfDayZero = 2400001;

ISC_DATE encodeDate(const QDate &date)
{
    // Qt's Julian day less that of Firebird's day zero: 1 January 2000 is 2451545, which gives
    // 51544.
    return ISC_DATE(date.toJulianDay() - julianDayOfDayZero);
}

ISC_TIME encodeTime(const QTime &time)
{
    // Milliseconds to ten-thousandths: 1.5 seconds after midnight is 1500 ms, stored as 15000.
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

QDate decodeDate(ISC_DATE date)
{
    return QDate::fromJulianDay(qint64(date) + julianDayOfDayZero);
}

QTime decodeTime(ISC_TIME time)
{
    // The division drops what is finer than a millisecond: 12345 becomes 1234 ms.
    return QTime::fromMSecsSinceStartOfDay(int(time / 10));
}

// Copies the bytes out instead of casting the pointer, since a value in a byte buffer need not be
// aligned for its type: a VARCHAR's length, for one, is read this way.
template<typename T>
T read(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// A value's bytes into the buffer its variable points at: the buffer is kept from one run to
// the next, so that binding a value allocates nothing once the buffer is large enough.
void store(QByteArray &buffer, const void *data, qsizetype size)
{
    buffer.resize(size);
    std::memcpy(buffer.data(), data, size_t(size));
}

QVariant scaled(qint64 value, short scale, bool wide)
{
    // A negative scale counts the decimals: 12345 with scale -2 is 12345 / 100 = 123.45. Without
    // one the number stays whole, as int or, for a 64-bit column, as qlonglong.
    if (scale < 0)
        return double(value) / std::pow(10.0, -scale);
    return wide ? QVariant(qlonglong(value)) : QVariant(int(value));
}

} // namespace

QString FbStatement::errorText(const ISC_STATUS *status)
{
    QString message;
    char text[512];
    const ISC_STATUS *vector = status;
    // Each call writes one line and moves vector on to the next; zero means that no line is left.
    while (fb_interpret(text, sizeof text, &vector)) {
        if (!message.isEmpty())
            message += QLatin1String(" - ");
        message += QString::fromUtf8(text);
    }
    return message;
}

FbError::FbError(const ISC_STATUS *status)
    : AppError(FbStatement::errorText(status))
{
    // The codes stand after isc_arg_gds; the other arguments take one value each, a counted
    // string two.
    for (const ISC_STATUS *at = status; *at != isc_arg_end;) {
        // Steps over the kind, so that at stands on its first value. A code is looked at and then
        // passed by the increment at the end of the loop; a counted string needs one more for its
        // length and pointer. A wrong step would take a value for a kind and misread the rest.
        const ISC_STATUS kind = *at++;
        if (kind == isc_arg_gds) {
            const ISC_STATUS code = *at;
            m_keyConflict = m_keyConflict || code == isc_unique_key_violation || code == isc_no_dup;
            m_rowConflict = m_rowConflict || code == isc_update_conflict || code == isc_deadlock;
        } else if (kind == isc_arg_cstring) {
            ++at;
        }
        ++at;
    }
}

bool FbStatement::connectionLost(const ISC_STATUS *status)
{
    static const ISC_STATUS lost[] = {isc_network_error, isc_net_read_err,  isc_net_write_err, isc_lost_db_connection,
                                      isc_conn_lost,     isc_att_shutdown, isc_shutdown,      isc_connect_reject};
    // Looks at the whole vector, not just its first code, because the network error may stand
    // behind a more general one.
    for (const ISC_STATUS *at = status; at[0] != isc_arg_end; at += 2) {
        if (at[0] == isc_arg_gds && std::find(std::begin(lost), std::end(lost), at[1]) != std::end(lost))
            return true;
        if (at[0] == isc_arg_cstring)
            ++at; // a length and a pointer
    }
    return false;
}

void FbStatement::raise(const ISC_STATUS *status, LockWatch *watch)
{
    if (!connectionLost(status))
        throw FbError(status);
    // The watch is told first, since the call below throws and nothing after it runs.
    if (watch)
        watch->noteBroken();
    CompanyUnreachable::raise(CompanyUnreachable::Lost, errorText(status));
}

template<typename Call>
ISC_STATUS FbStatement::watched(Call call)
{
    // With a watch, the call may also end in an exception from around(), so callers must be ready
    // for a throw as well as for a failure in m_status.
    return m_watch ? m_watch->around(call) : call();
}

void FbStatement::check()
{
    // A failed call leaves isc_arg_gds (1) followed by a code other than zero; after success the
    // second element is 0.
    if (m_status[0] == 1 && m_status[1] != 0)
        raise(m_status, m_watch);
}

// Asks Firebird for the variables of the prepared statement, the parameters or the columns. It
// first offers room for 8; if sqld reports more, say 20, it allocates for exactly 20 and asks
// again, because only the first 8 were filled in.
FbStatement::Area FbStatement::describe(isc_stmt_handle &stmt, ISC_STATUS *status, bool input)
{
    Area area;
    for (short room = 8;;) {
        area.memory.reset(new char[XSQLDA_LENGTH(room)]());
        area.da()->version = SQLDA_VERSION1;
        area.da()->sqln = room;
        if (input)
            isc_dsql_describe_bind(status, &stmt, SQLDA_VERSION1, area.da());
        else
            isc_dsql_describe(status, &stmt, SQLDA_VERSION1, area.da());
        if (status[0] == 1 && status[1] != 0)
            throw AppError(errorText(status));
        if (area.da()->sqld <= room)
            return area;
        room = area.da()->sqld;
    }
}

// An empty descriptor in place of a described one, so that the constructor and execute() can read
// sqld as 0 without a special case.
FbStatement::Area FbStatement::withoutParameters()
{
    Area area;
    area.memory.reset(new char[XSQLDA_LENGTH(1)]());
    area.da()->version = SQLDA_VERSION1;
    area.da()->sqln = 1;
    area.da()->sqld = 0;
    return area;
}

FbStatement::FbStatement(isc_db_handle db, isc_tr_handle &tr, const QString &sql, LockWatch *watch)
    : m_watch(watch)
    , m_db(db)
{
    isc_dsql_allocate_statement(m_status, &m_db, &m_stmt);
    check();
    const QByteArray text = sql.toUtf8();
    const auto prepare = [&] { return isc_dsql_prepare(m_status, &tr, &m_stmt, 0, text.constData(), SQL_DIALECT_V6, nullptr); };
    try {
        watched(prepare);
    } catch (const AppError &) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // dropped here when the watch gives up on the call.
        isc_dsql_free_statement(m_status, &m_stmt, DSQL_drop);
        throw;
    }
    if (m_status[0] == 1 && m_status[1] != 0) {
        // A text that does not prepare (callers' SELECT texts) leaves no statement behind.
        ISC_STATUS failure[ISC_STATUS_LENGTH];
        // Dropping the statement writes to m_status, so the reason for the failure is copied out
        // first.
        std::copy(std::begin(m_status), std::end(m_status), std::begin(failure));
        isc_dsql_free_statement(m_status, &m_stmt, DSQL_drop);
        raise(failure, m_watch);
    }
    const char item = isc_info_sql_stmt_type;
    char answer[16] = {};
    isc_dsql_sql_info(m_status, &m_stmt, 1, &item, sizeof answer, answer);
    check();
    // The answer is the item byte, a two-byte length and then the value, hence offsets 1 and 3.
    // The type decides in execute() whether a cursor is opened.
    if (answer[0] == isc_info_sql_stmt_type)
        m_type = int(isc_vax_integer(answer + 3, short(isc_vax_integer(answer + 1, 2))));
    // A parameter is always written "?": a text without one has none, and describing them would
    // still cost the engine a walk over the statement (most of a short SELECT's preparing).
    m_input = text.contains('?') ? describe(m_stmt, m_status, true) : withoutParameters();
    m_output = describe(m_stmt, m_status, false);

    XSQLDA *in = m_input.da();
    // bind() overwrites the descriptor's types, so the described ones are kept apart. The lowest
    // bit of sqltype only says that the variable may be null, and is masked off.
    for (int i = 0; i < in->sqld; ++i)
        m_parameters.push_back({short(in->sqlvar[i].sqltype & ~1), in->sqlvar[i].sqllen, in->sqlvar[i].sqlsubtype});
    m_values.resize(size_t(in->sqld));
    m_inputNulls.resize(size_t(in->sqld));
    XSQLDA *out = m_output.da();
    // Sized once, before the loop stores addresses of the elements in the descriptor; resizing
    // later would leave those pointers dangling.
    m_columns.resize(size_t(out->sqld));
    m_outputNulls.resize(size_t(out->sqld));
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &var = out->sqlvar[i];
        const int type = var.sqltype & ~1;
        // A VARCHAR arrives with a two-byte length in front, so a described length of 120 needs
        // 122 bytes.
        m_columns[size_t(i)] = QByteArray(var.sqllen + (type == SQL_VARYING ? 2 : 0), '\0');
        var.sqldata = m_columns[size_t(i)].data();
        var.sqlind = &m_outputNulls[size_t(i)];
        // Setting the null bit on every column makes Firebird fill the indicator, which value()
        // reads before it looks at the data.
        var.sqltype = short(type | 1);
    }
}

FbStatement::~FbStatement()
{
    isc_dsql_free_statement(m_status, &m_stmt, DSQL_drop);
}

// Points one input variable at a buffer holding the value, and sets the variable's type to the
// value's own. It needs the transaction because a value for a blob parameter is stored on the
// server at once, under an id that is valid there.
void FbStatement::bind(isc_tr_handle &tr, int index, const QVariant &value)
{
    XSQLVAR &var = m_input.da()->sqlvar[index];
    QByteArray &data = m_values[size_t(index)];
    short &null = m_inputNulls[size_t(index)];
    const Parameter &parameter = m_parameters[size_t(index)];
    const bool blobParameter = parameter.type == SQL_BLOB;
    null = 0;
    // Clears what the description or an earlier run left. Were a described scale of -2 to stay,
    // the whole number 5 would be taken as 0.05.
    var.sqlscale = 0;
    var.sqlsubtype = 0;
    // Puts text or bytes in place in one of three ways, by the described parameter: a blob is
    // written piece by piece and bound by its id; a parameter that is neither blob nor text gets a
    // VARCHAR of the value's own length for Firebird to convert; a text parameter keeps its
    // described type and length.
    const auto text = [&](const QByteArray &bytes, short charSet) {
        if (blobParameter) {
            ISC_QUAD id{};
            isc_blob_handle blob = 0;
            isc_create_blob2(m_status, &m_db, &tr, &blob, &id, 0, nullptr);
            check();
            // A segment's length is an unsigned short, so the bytes go in pieces: 70000 become
            // 32768, 32768 and 4464. An empty value writes no segment and leaves an empty blob,
            // not a null.
            for (qsizetype at = 0; at < bytes.size(); at += 32768) {
                const qsizetype piece = std::min<qsizetype>(32768, bytes.size() - at);
                isc_put_segment(m_status, &blob, static_cast<unsigned short>(piece), bytes.constData() + at);
                check();
            }
            isc_close_blob(m_status, &blob);
            check();
            store(data, &id, sizeof id);
            var.sqltype = SQL_BLOB + 1;
            var.sqllen = sizeof(ISC_QUAD);
            return;
        }
        if (parameter.type != SQL_TEXT && parameter.type != SQL_VARYING) {
            const quint16 length = quint16(bytes.size());
            data.resize(qsizetype(sizeof length) + bytes.size());
            std::memcpy(data.data(), &length, sizeof length);
            std::memcpy(data.data() + sizeof length, bytes.constData(), size_t(bytes.size()));
            var.sqltype = SQL_VARYING + 1;
            var.sqlsubtype = charSet;
            var.sqllen = short(bytes.size());
            return;
        }
        // A text parameter takes the text as it is described, so that Firebird takes it as it
        // stands, as through Qt's driver: a text longer than the parameter is cut to it (values
        // headed for a column are checked against its length before they get here).
        qsizetype size = std::min<qsizetype>(bytes.size(), parameter.length);
        // Looks at the first byte cut off; if it continues a character, the cut moves back to
        // where that character starts. "aé" is 61 C3 A9: cut to 2 bytes, A9 is a continuation, so
        // size drops to 1, where C3 is not, and "a" remains.
        while (size < bytes.size() && size > 0 && (uchar(bytes.at(size)) & 0xC0) == 0x80)
            --size; // not inside a character
        var.sqltype = short(parameter.type + 1);
        var.sqlsubtype = parameter.subType;
        var.sqllen = parameter.length;
        if (parameter.type == SQL_TEXT) {
            // CHAR has a fixed width and no length of its own, so the rest is filled with blanks.
            data.resize(parameter.length);
            std::memcpy(data.data(), bytes.constData(), size_t(size));
            std::memset(data.data() + size, ' ', size_t(parameter.length - size));
        } else {
            // The client copies the whole described length, not the text's, so the buffer holds
            // that much; the bytes past the text are zeros.
            const quint16 length = quint16(size);
            data.resize(qsizetype(sizeof length) + parameter.length);
            std::memcpy(data.data(), &length, sizeof length);
            std::memcpy(data.data() + sizeof length, bytes.constData(), size_t(size));
            std::memset(data.data() + sizeof length + size, 0, size_t(parameter.length - size));
        }
    };
    // A null fits a parameter of any type: an empty text with the indicator at -1. The one byte
    // gives sqldata something to point at.
    if (value.isNull()) {
        null = -1;
        data.resize(1);
        data[0] = '\0';
        var.sqltype = SQL_TEXT + 1;
        var.sqllen = 0;
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            // The integer types listed all travel as 64-bit, and Firebird narrows the number to
            // the parameter's type.
            const qint64 number = value.toLongLong();
            store(data, &number, sizeof number);
            var.sqltype = SQL_INT64 + 1;
            var.sqllen = sizeof number;
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            store(data, &number, sizeof number);
            var.sqltype = SQL_DOUBLE + 1;
            var.sqllen = sizeof number;
            break;
        }
        case QMetaType::Bool: {
            const FB_BOOLEAN flag = value.toBool() ? FB_TRUE : FB_FALSE;
            store(data, &flag, sizeof flag);
            var.sqltype = SQL_BOOLEAN + 1;
            var.sqllen = sizeof flag;
            break;
        }
        case QMetaType::QDate: {
            const ISC_DATE date = encodeDate(value.toDate());
            store(data, &date, sizeof date);
            var.sqltype = SQL_TYPE_DATE + 1;
            var.sqllen = sizeof date;
            break;
        }
        case QMetaType::QTime: {
            const ISC_TIME time = encodeTime(value.toTime());
            store(data, &time, sizeof time);
            var.sqltype = SQL_TYPE_TIME + 1;
            var.sqllen = sizeof time;
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime when = value.toDateTime();
            const ISC_TIMESTAMP stamp{encodeDate(when.date()), encodeTime(when.time())};
            store(data, &stamp, sizeof stamp);
            var.sqltype = SQL_TIMESTAMP + 1;
            var.sqllen = sizeof stamp;
            break;
        }
        case QMetaType::QByteArray:
            text(value.toByteArray(), 1); // OCTETS
            break;
        default:
            // Types without a case of their own go as text; an unsigned 64-bit number, for
            // example, is sent as its digits.
            if (value.metaType() == QMetaType::fromType<Utf8View>()) {
                const auto view = value.value<Utf8View>();
                // Wraps the caller's bytes without copying; text() has copied them into the buffer
                // or the blob before this returns.
                text(QByteArray::fromRawData(view.data, view.size), utf8CharSet);
            } else {
                text(value.toString().toUtf8(), utf8CharSet);
            }
            break;
        }
    }
    // Set last, because filling the buffer may have moved its memory.
    var.sqldata = data.data();
    var.sqlind = &null;
}

// Starts a run; its rows, if any, are then taken with next(). There must be exactly one value for
// each parameter, in order. The variable passed as tr has to outlive the reading of the rows,
// since its address is kept for blobs and for forgetCursor().
void FbStatement::execute(isc_tr_handle &tr, const QVariantList &values)
{
    // A cursor left open by the last run must be closed before the statement can run again.
    finish();
    m_onRow = false;
    m_tr = &tr;
    XSQLDA *in = m_input.da();
    if (values.size() != in->sqld)
        throw AppError(QStringLiteral("The statement takes %1 values, %2 given").arg(in->sqld).arg(values.size()));
    for (int i = 0; i < in->sqld; ++i)
        bind(tr, i, values.at(i));
    XSQLDA *input = in->sqld > 0 ? in : nullptr;
    const bool cursor = isSelect();
    // Not a SELECT, yet it gives values back, as INSERT ... RETURNING does. Its single row comes
    // with the call itself, straight into the output buffers, and no cursor is opened;
    // m_rowPending lets next() hand it out once.
    if (!cursor && m_output.da()->sqld > 0) {
        watched([&] { return isc_dsql_execute2(m_status, &tr, &m_stmt, SQLDA_VERSION1, input, m_output.da()); });
        check();
        m_rowPending = true;
        return;
    }
    watched([&] { return isc_dsql_execute(m_status, &tr, &m_stmt, SQLDA_VERSION1, input); });
    check();
    m_cursorOpen = cursor;
}

// Moves to the next row and overwrites the buffers of the one before, so values must be read
// first.
bool FbStatement::next()
{
    m_onRow = false;
    if (m_rowPending) {
        m_rowPending = false;
        m_onRow = true;
        return true;
    }
    if (!m_cursorOpen)
        return false;
    const ISC_STATUS fetched = watched([&] { return isc_dsql_fetch(m_status, &m_stmt, SQLDA_VERSION1, m_output.da()); });
    // 100 is the end of the rows, not a failure. Closing the cursor here makes further calls
    // return false without asking the server.
    if (fetched == 100) {
        finish();
        return false;
    }
    check();
    m_onRow = true;
    return true;
}

// Decodes one column of the current row. A null, a column out of range and a call without a
// current row all give an invalid QVariant, so the caller cannot tell them apart.
QVariant FbStatement::value(int column) const
{
    const XSQLDA *out = m_output.da();
    if (!m_onRow || column < 0 || column >= out->sqld)
        return {};
    const XSQLVAR &var = out->sqlvar[column];
    if (*var.sqlind < 0)
        return {};
    const char *data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
        // Takes the full described length, which is why the padding stays; callers trim where it
        // matters.
        return QString::fromUtf8(data, var.sqllen);
    case SQL_VARYING:
        return QString::fromUtf8(data + 2, read<quint16>(data));
    case SQL_SHORT:
        return scaled(read<short>(data), var.sqlscale, false);
    case SQL_LONG:
        return scaled(read<ISC_LONG>(data), var.sqlscale, false);
    case SQL_INT64:
        return scaled(read<ISC_INT64>(data), var.sqlscale, true);
    case SQL_FLOAT:
        return double(read<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return read<double>(data);
    case SQL_BOOLEAN:
        return read<FB_BOOLEAN>(data) != FB_FALSE;
    case SQL_TYPE_DATE:
        return decodeDate(read<ISC_DATE>(data));
    case SQL_TYPE_TIME:
        return decodeTime(read<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
        const auto stamp = read<ISC_TIMESTAMP>(data);
        return QDateTime(decodeDate(stamp.timestamp_date), decodeTime(stamp.timestamp_time));
    }
    case SQL_BLOB:
        // The row holds only the blob's id. The contents are fetched now, in the transaction of
        // the last execute(), which must still be running.
        return readBlob(read<ISC_QUAD>(data));
    default:
        return {};
    }
}

QByteArray FbStatement::readBlob(const ISC_QUAD &id) const
{
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    isc_db_handle db = m_db;
    isc_open_blob2(m_status, &db, m_tr, &blob, &blobId, 0, nullptr);
    if (m_status[0] == 1 && m_status[1] != 0)
        raise(m_status, m_watch);
    QByteArray bytes;
    char piece[32768];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS got = isc_get_segment(m_status, &blob, &length, sizeof piece, piece);
        // isc_segment means that the segment was larger than the buffer: this part is good and the
        // next call brings more. Any other code ends the loop, be it the end of the blob or an
        // error.
        if (got != 0 && got != isc_segment)
            break;
        bytes.append(piece, length);
    }
    // The code that ended the loop is still in m_status; it is copied because closing the blob
    // overwrites it.
    const bool failed = m_status[1] != isc_segstr_eof;
    ISC_STATUS failure[ISC_STATUS_LENGTH];
    std::copy(std::begin(m_status), std::end(m_status), std::begin(failure));
    isc_close_blob(m_status, &blob);
    if (failed)
        raise(failure, m_watch);
    return bytes;
}

// Adds up the rows inserted, updated and deleted by the last run; rows merely read are left out.
// Gives -1 when the server's answer is not the record counts.
int FbStatement::numRowsAffected()
{
    const char item = isc_info_sql_records;
    char answer[64] = {};
    isc_dsql_sql_info(m_status, &m_stmt, 1, &item, sizeof answer, answer);
    check();
    if (answer[0] != isc_info_sql_records)
        return -1;
    int count = 0;
    // Past the item byte and its two-byte length come entries of a kind byte, a two-byte length
    // and a number. An entry of length 4 is thus 7 bytes long, and the next begins there.
    const char *at = answer + 3;
    while (*at != isc_info_end && at < answer + sizeof answer - 3) {
        const char what = *at;
        const short length = short(isc_vax_integer(at + 1, 2));
        const int number = int(isc_vax_integer(at + 3, length));
        if (what == isc_info_req_update_count || what == isc_info_req_delete_count || what == isc_info_req_insert_count)
            count += number;
        at += 3 + length;
    }
    return count;
}

void FbStatement::finish()
{
    m_rowPending = false;
    m_onRow = false;
    // Firebird reports an error for closing a cursor that is not open, so the call is made only
    // when there is one.
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    // DSQL_close ends the cursor but keeps the statement prepared for the next execute();
    // DSQL_drop would discard it.
    isc_dsql_free_statement(m_status, &m_stmt, DSQL_close);
}
