/*
 * Reads the user tables of an Access database through mdbtools. Opening the file reads the catalog
 * once and keeps the user tables with their names; a table's position in that list is the index
 * the other methods take. Field definitions and records each read the table definition anew and
 * free it when done. Records come one at a time through buffers bound to the columns and go to the
 * caller's handler as a list of values, null where a column is empty.
 */
#include "MdbDatabase.h"

#include "AppError.h"

#include <QDateTime>
#include <QFile>

#include <mdbtools.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Memo texts longer than a bound buffer would be cut; this is far beyond any import column.
constexpr size_t kBindSize = 1024 * 1024;

// Owns a table definition and frees it on every way out, also when a record handler throws. It
// must not be copied, as both copies would free the same definition.
struct TableDef
{
    MdbTableDef *def = nullptr;
    ~TableDef()
    {
        if (def)
            mdb_free_tabledef(def);
    }
};

FieldDef fieldOf(MdbHandle *mdb, const MdbColumn *column)
{
    FieldDef def;
    def.name = QString::fromUtf8(column->name);
    switch (column->col_type) {
    case MDB_BOOL: def.type = FieldType::Boolean; break;
    case MDB_BYTE:
    case MDB_INT: def.type = FieldType::SmallInt; break;
    // An automatic number is a long integer with a flag on the column, so the type alone does not
    // tell the two apart.
    case MDB_LONGINT: def.type = column->is_long_auto ? FieldType::AutoInc : FieldType::Integer; break;
    case MDB_COMPLEX: def.type = FieldType::Integer; break;
    case MDB_MONEY: def.type = FieldType::Currency; break;
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: def.type = FieldType::Float; break;
    case MDB_DATETIME: def.type = FieldType::DateTime; break;
    case MDB_BINARY: def.type = FieldType::VarBytes; def.size = column->col_size; break;
    case MDB_OLE: def.type = FieldType::Blob; break;
    case MDB_MEMO: def.type = FieldType::WideMemo; break;
    case MDB_REPID: def.type = FieldType::WideString; def.size = 38; break;
    default:
        // A size of 100 gives 50 characters, or 100 in a JET3 file; the lower bound of 1 keeps a
        // column of size 0 usable.
        def.type = FieldType::WideString;
        // JET4 and later store text columns as UTF-16: their size is in bytes.
        def.size = std::max(1, IS_JET3(mdb) ? column->col_size : column->col_size / 2);
        break;
    }
    return def;
}

// Converts the text mdbtools wrote into the bound buffer. A length of 0 gives null, so an empty
// text and a missing value look the same to the caller.
QVariant valueOf(int type, const char *text, int length)
{
    if (length <= 0)
        return QVariant();
    const QString value = QString::fromUtf8(text, length);
    switch (type) {
    case MDB_BOOL: return value != QLatin1String("0");
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX: return value.toLongLong();
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return value.toDouble();
    case MDB_DATETIME: {
        const QDateTime when = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return when.isValid() ? QVariant(when) : QVariant();
    }
    case MDB_BINARY:
    // Takes the buffer's own bytes, since decoding them as UTF-8 would change them.
    case MDB_OLE: return QByteArray(text, length);
    default: return value;
    }
}

// Access keeps a date as days since 30 December 1899, the time as the fraction (of the absolute
// value, for days before then). mdbtools' own text for such days is not a date, so the stored
// number is converted here.
QVariant storedDate(const MdbHandle *mdb, const MdbColumn *column)
{
    // The number is read straight from the page buffer, which holds the row fetched last, so this
    // must run before the next fetch. The value has to be 8 bytes long and lie wholly within the
    // buffer.
    if (column->cur_value_len != 8 || column->cur_value_start < 0
        || column->cur_value_start + 8 > int(sizeof(mdb->pg_buf)))
        return QVariant();
    double days = 0;
    std::memcpy(&days, mdb->pg_buf + column->cur_value_start, 8);
    // Infinite and NaN values cannot be turned into a day count, and 3 million days, over 8000
    // years either way, bounds the rest.
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return QVariant();
    // Truncating towards zero splits off the day: 2.5 is 1 January 1900 12:00, and -1.25 is day -1
    // plus 0.25 * 86400 = 21600 seconds, 29 December 1899 06:00. A fraction that rounds up to
    // 86400 seconds moves on to the next day.
    const double whole = std::trunc(days);
    const qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0)).addSecs(seconds);
}

} // namespace

// tables and names run in parallel, one entry each per user table. The entries belong to the
// catalog of mdb and are valid only until it is closed.
struct MdbDatabase::Impl
{
    MdbHandle *mdb = nullptr;
    QString fileName;
    std::vector<MdbCatalogEntry *> tables;
    QStringList names;

    // The index counts from 0, the message from 1. The caller owns the definition returned and has
    // to free it, which TableDef does.
    MdbTableDef *readTable(int index) const
    {
        if (index < 0 || size_t(index) >= tables.size())
            throw AppError(QStringLiteral("The database has no table number %1.").arg(index + 1));
        MdbTableDef *table = mdb_read_table(tables[size_t(index)]);
        if (!table || !mdb_read_columns(table)) {
            if (table)
                mdb_free_tabledef(table);
            throw AppError(QStringLiteral("The table %1 of %2 cannot be read.").arg(names.at(index), fileName));
        }
        return table;
    }
};

MdbDatabase::MdbDatabase(const QString &fileName) : d(std::make_unique<Impl>())
{
    d->fileName = fileName;
    if (!QFile::exists(fileName))
        throw AppError(QStringLiteral("Cannot open %1: the file does not exist.").arg(fileName));
    d->mdb = mdb_open(QFile::encodeName(fileName).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw AppError(QStringLiteral("%1 is not an Access database that can be read.").arg(fileName));
    mdb_set_date_fmt(d->mdb, "%Y-%m-%d %H:%M:%S");
    // Has to agree with the buffers readRecords() binds, which are one byte larger than this.
    mdb_set_bind_size(d->mdb, kBindSize);
    if (!mdb_read_catalog(d->mdb, MDB_TABLE))
        throw AppError(QStringLiteral("The table list of %1 cannot be read.").arg(fileName));
    for (unsigned int i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        // Access hides every object whose name starts with MSys, whatever its flags say.
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)
            || QByteArray(entry->object_name).startsWith("MSys"))
            continue;
        d->tables.push_back(entry);
        d->names << QString::fromUtf8(entry->object_name);
    }
}

MdbDatabase::~MdbDatabase()
{
    if (d->mdb)
        mdb_close(d->mdb);
}

QStringList MdbDatabase::tableNames() const
{
    return d->names;
}

std::vector<FieldDef> MdbDatabase::fields(int index) const
{
    TableDef def{d->readTable(index)};
    std::vector<FieldDef> fields;
    for (unsigned int c = 0; c < def.def->num_cols; ++c)
        fields.push_back(fieldOf(d->mdb, static_cast<MdbColumn *>(g_ptr_array_index(def.def->columns, c))));
    return fields;
}

// Both first and last count from 1 and are included.
void MdbDatabase::readRecords(int index, int first, int last, const RecordHandler &onRecord) const
{
    TableDef def{d->readTable(index)};
    const unsigned int columns = def.def->num_cols;
    // Each column gets its own buffer of 1 MiB, so a table of 20 columns takes about 20 MiB while
    // it is read.
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(columns, 0);
    std::vector<int> types(columns, 0);
    for (unsigned int c = 0; c < columns; ++c) {
        // mdbtools numbers bound columns from 1 and keeps these addresses for every fetch, so
        // buffers and lengths must not be resized from here on.
        mdb_bind_column(def.def, int(c + 1), buffers[c].data(), &lengths[c]);
        types[c] = static_cast<MdbColumn *>(g_ptr_array_index(def.def->columns, c))->col_type;
    }
    mdb_rewind_table(def.def);
    // Rows can only be fetched in sequence, so those before first are read and passed over: for 3
    // to 5, five are fetched and three handed on. Testing last first avoids fetching a row nobody
    // wants.
    for (int record = 1; record <= last && mdb_fetch_row(def.def); ++record) {
        if (record < first)
            continue;
        QVariantList values;
        values.reserve(columns);
        for (unsigned int c = 0; c < columns; ++c) {
            // A date of length 0 goes to valueOf(), which makes it null, as there is no stored
            // number to convert.
            if (types[c] == MDB_DATETIME && lengths[c] > 0)
                values << storedDate(d->mdb, static_cast<MdbColumn *>(g_ptr_array_index(def.def->columns, c)));
            else
                values << valueOf(types[c], buffers[c].data(), lengths[c]);
        }
        // The handler ends the reading early by returning false.
        if (!onRecord(record, values))
            return;
    }
}
