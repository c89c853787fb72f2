/*
 * Turns the result of one query into a delimited text file. The file name, the export folder and
 * the finished statement are checked before the database is asked, and the file is opened only
 * once there are rows to write. The date is filled in before the statement check, so the text that
 * is checked is also the text that is logged and run. Refusals are raised as AppError, while an
 * empty result text means there was nothing to export.
 */
#include "CsvExport.h"

#include "SqlText.h"
#include "TextUtils.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"
#include "OptionStore.h"
#include "TableFile.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QChar kDelimiter = QLatin1Char('|');

// Inner quotes are doubled before the outer pair is added; the other way round, the outer pair
// would be doubled too. The value a"b becomes "a""b", and a plain value is returned unchanged.
QString csvValue(const QString &value)
{
    if (!value.contains(kDelimiter) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The query without a closing ";"; refused unless it is one SELECT (or WITH) statement.
QString singleSelect(const QString &sql)
{
    // Trimming after each cut also removes separated semicolons: "SELECT 1 ; ;" ends as "SELECT
    // 1".
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    bool inQuote = false;
    bool inIdentifier = false;
    // A semicolon counts only outside quotes. A doubled quote flips the flag twice and so leaves
    // it as it was: in 'it''s; here' the semicolon is still inside the text.
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('\'') && !inIdentifier)
            inQuote = !inQuote;
        else if (c == QLatin1Char('"') && !inQuote)
            inIdentifier = !inIdentifier;
        else if (c == QLatin1Char(';') && !inQuote && !inIdentifier)
            throw AppError(QStringLiteral("Only a single SELECT statement can be exported."));
    }
    // The word boundary keeps a longer word such as "SELECTED" from passing as SELECT.
    static const QRegularExpression select(QStringLiteral("^(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!select.match(text).hasMatch())
        throw AppError(QStringLiteral("Only a single SELECT statement can be exported."));
    return text;
}

// The stem becomes part of a path, so separators, "..", colons and control characters are refused,
// as is a blank stem. Single dots are allowed.
void requireBareFileName(const QString &stem)
{
    bool control = false;
    for (const QChar c : stem)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7f;
    if (stem.trimmed().isEmpty() || control || stem.contains(QLatin1Char('/')) || stem.contains(QLatin1Char('\\'))
        || stem.contains(QLatin1String("..")) || stem.contains(QLatin1Char(':')))
        throw AppError(QStringLiteral("Invalid export file name: %1").arg(stem));
}

} // namespace

QString ExpandDateTo(const QString &sql, const QString &lastDateExp)
{
    const qint64 seconds = StrToInt64(lastDateExp);
    // The day is taken in local time and the time of day is dropped: a last export at any hour of
    // 31 January gives 01 Feb.
    const QDate dateTo = QDateTime::fromSecsSinceEpoch(seconds).addDays(1).date();
    QString expanded = sql;
    expanded.replace(QLatin1String(":DateTo"),
                     SqlText::QuotedStr(QLocale(QLocale::English).toString(dateTo, QStringLiteral("dd MMM yyyy"))));
    return expanded;
}

QString ExpCSV(const ServiceContext &context, const QString &sql, const QString &fileStem)
{
    // Blank SQL returns before the other checks, so it raises no error even with a bad stem or no
    // export folder.
    if (sql.trimmed().isEmpty())
        return QString();
    requireBareFileName(fileStem);
    const QString optionPath = context.optionPath();
    const QString folder = ReadOption(optionPath, QStringLiteral("ExportFolder")).trimmed();
    if (folder.isEmpty())
        throw AppError(QStringLiteral("Export folder is not set."));
    const QString statement = singleSelect(ExpandDateTo(sql, ReadOption(optionPath, QStringLiteral("LastDateExp"))));
    context.log(statement);

    MemTable local;
    // When the context supplies a result table, the rows are loaded into it and remain there for
    // the caller; otherwise a local table holds them for this call.
    MemTable *target = context.resultTable ? context.resultTable() : nullptr;
    MemTable &rows = target ? *target : local;
    DataPacket::read(rows, context.bizApp().DBManager().Execute(statement));
    if (rows.isEmpty()) {
        context.log(QStringLiteral("No data to Export..."));
        return QString();
    }

    QStringList lines;
    QStringList values;
    for (const QString &name : rows.fieldNames())
        values << csvValue(name);
    lines << values.join(kDelimiter);
    for (rows.first(); !rows.eof(); rows.next()) {
        values.clear();
        for (int f = 0; f < rows.fieldCount(); ++f)
            values << csvValue(rows.asString(f));
        lines << values.join(kDelimiter);
    }
    // The loop leaves the cursor past the last row; a table shared with the caller is put back on
    // its first.
    rows.first();

    const QString path = QDir(folder).filePath(fileStem + QLatin1Char('.')
                                               + context.now().toString(QStringLiteral("yyyyMMddHHmmss"))
                                               + QStringLiteral(".csv"));
    TableFile::Writer file(path);
    file.write("\xEF\xBB\xBF");
    file.write(lines.join(QLatin1String("\r\n")).toUtf8());
    // join() puts line ends only between lines, so the last line gets its own here.
    file.write("\r\n");
    // Comes after the last write, so an error raised earlier leaves the file uncommitted.
    file.commit();
    return path;
}
