// sheetcat: loads a file through the readers exactly as the import windows do and prints the
// loaded table as CSV with its column names, or lists the file's sheets or tables.
#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Quotes a value only when it holds a comma, a quote or a line break; other text comes back
// unchanged. For example, 5" pipe becomes "5"" pipe".
QString csvValue(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer pair is added; the other way round, the
    // enclosing quotes would be doubled too.
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints a workbook, text, JSON or Access file as the import windows load it."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The file to load."));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the sheets or tables only."));
    const QCommandLineOption sheet(QStringLiteral("sheet"), QStringLiteral("Sheet or table by number (from 0) or name."), QStringLiteral("sheet"), QStringLiteral("0"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First row (1 is the first data row)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last row; without it every row is read."), QStringLiteral("n"));
    const QCommandLineOption delimiter(QStringLiteral("delimiter"), QStringLiteral("Read as delimited text split at this character."), QStringLiteral("c"));
    const QCommandLineOption types(QStringLiteral("types"), QStringLiteral("Print each column's type and size under its name."));
    parser.addOptions({list, sheet, from, to, delimiter, types});
    parser.process(app);
    // showHelp ends the process with exit code 2, so first() below always has exactly one argument
    // to return.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        auto reader = TableReader::open(parser.positionalArguments().first(), parser.value(delimiter));
        const QStringList names = reader->tableNames();
        if (parser.isSet(list)) {
            for (const QString &name : names)
                out << name << '\n';
            return 0;
        }
        bool isNumber = false;
        // Text that parses as a whole number is taken as a position in names, the same order
        // --list prints. Other text is looked up as an exact name, and indexOf gives -1 when there
        // is none, which the range check below turns into exit code 2.
        int index = parser.value(sheet).toInt(&isNumber);
        if (!isNumber)
            index = int(names.indexOf(parser.value(sheet)));
        if (index < 0 || index >= names.size()) {
            err << "No sheet or table " << parser.value(sheet) << '\n';
            return 2;
        }
        MemTable table(QStringLiteral("cdsData"));
        reader->defineFields(table, index);
        // A sheet without columns ends as a success with no output, not even an empty header line.
        if (table.fieldCount() == 0)
            return 0;
        // The fields have to be defined before the data set is created from them, and it must
        // exist before rows are read into it.
        table.createDataSet();
        RowRange range;
        range.from = parser.value(from).toInt();
        // Without --to, range.to ends up 0, so limit tells an open-ended range apart from one that
        // stops at a given row.
        range.limit = parser.isSet(to);
        range.to = parser.value(to).toInt();
        reader->readRows(table, index, range);

        QStringList header;
        for (int f = 0; f < table.fieldCount(); ++f)
            header << csvValue(table.fieldDef(f).name);
        // Nothing is printed until readRows has returned, so a file that fails while loading
        // leaves only the error message and no partial CSV.
        out << header.join(QLatin1Char(',')) << '\n';
        if (parser.isSet(types)) {
            QStringList kinds;
            // The type is printed as its enum number, so a column of type 1 and size 20 shows as
            // 1:20.
            for (int f = 0; f < table.fieldCount(); ++f)
                kinds << QStringLiteral("%1:%2").arg(int(table.fieldDef(f).type)).arg(table.fieldDef(f).size);
            out << kinds.join(QLatin1Char(',')) << '\n';
        }
        for (int r = 0; r < table.recordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < table.fieldCount(); ++f)
                row << csvValue(table.cellText(r, f));
            out << row.join(QLatin1Char(',')) << '\n';
        }
        return 0;
    } catch (const AppError &error) {
        // The two streams buffer separately; flushing here puts any output already written ahead
        // of the error message.
        out.flush();
        err << error.message() << '\n';
        return 1;
    }
}
