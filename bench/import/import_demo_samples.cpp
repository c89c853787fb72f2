// Writes the demo workbooks a newcomer imports into the demo company: agents, areas, terms,
// projects, and deposits with deliberate faults (a duplicate code, unknown references, a missing
// must-map column).
//   import_demo_samples FOLDER

#include "MemTable.h"
#include "TableWriter.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// Builds an in-memory table from a header and rows of text, saves it under the given folder and
// prints the path. main creates the folder, then calls this once for each workbook, the valid
// samples first and the faulty ones after them. Amounts, day counts and dates are handed over as
// text like everything else. All calls share one try block, so the first AppError ends the run and
// leaves the workbooks already written in place.
void write(const QString &folder, const QString &name, const QStringList &header, const QList<QStringList> &rows)
{
    MemTable table;
    // Every column gets the same type and width, whatever it holds. The fields have to be complete
    // before createDataSet, and records can be appended only after it.
    for (const QString &column : header)
        table.addField(column, FieldType::WideString, 200);
    table.createDataSet();
    for (const QStringList &row : rows) {
        // Cells carry no column name and are matched by position, so each row must list its values
        // in the order of its header.
        QVariantList values;
        for (const QString &cell : row)
            values << cell;
        table.appendRecord(values);
    }
    const QString path = QDir(folder).filePath(name);
    // The writer is chosen from the full path, so the file name passed in also decides how the
    // table is saved.
    TableWriter::forFile(path)->write(table, path);
    // Printed after the write has returned, so a path on standard output means that its workbook
    // was written without an exception.
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument is accepted. Wrong usage returns 2, which a script can tell from the 1
    // of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_demo_samples FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too and accepts a folder that already exists, so the program
    // can be run again on the same one.
    QDir().mkpath(folder);
    try {
        write(folder, QStringLiteral("agents.xlsx"), {QStringLiteral("Code"), QStringLiteral("Description")},
              {{QStringLiteral("AG-ALICE"), QStringLiteral("Alice Tan")},
               {QStringLiteral("AG-BEN"), QStringLiteral("Ben Lim")},
               {QStringLiteral("AG-CHONG"), QStringLiteral("Chong Wei Ming")},
               {QStringLiteral("AG-DEVI"), QStringLiteral("Devi Raj")}});
        write(folder, QStringLiteral("areas.xlsx"), {QStringLiteral("Code"), QStringLiteral("Description")},
              {{QStringLiteral("NORTH"), QStringLiteral("Northern region")},
               {QStringLiteral("SOUTH"), QStringLiteral("Southern region")},
               {QStringLiteral("CENTRAL"), QStringLiteral("Central region")},
               {QStringLiteral("EAST"), QStringLiteral("East coast")}});
        // The third cell of each row repeats the number in the code as plain digits: "14 DAYS" has
        // 14 under TermDays.
        write(folder, QStringLiteral("terms.xlsx"), {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("TermDays")},
              {{QStringLiteral("7 DAYS"), QStringLiteral("Seven days"), QStringLiteral("7")},
               {QStringLiteral("14 DAYS"), QStringLiteral("Fourteen days"), QStringLiteral("14")},
               {QStringLiteral("60 DAYS"), QStringLiteral("Sixty days"), QStringLiteral("60")}});
        // Value comes before cost in the header, so P-HQ gets 250000 as ProjectValue and 180000 as
        // ProjectCost. Swapping the two cells would still produce a workbook, with the amounts
        // under the wrong names.
        write(folder, QStringLiteral("projects.xlsx"),
              {QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("ProjectValue"), QStringLiteral("ProjectCost")},
              {{QStringLiteral("P-HQ"), QStringLiteral("Head office fit-out"), QStringLiteral("250000"), QStringLiteral("180000")},
               {QStringLiteral("P-WH2"), QStringLiteral("Second warehouse"), QStringLiteral("900000"), QStringLiteral("720000")},
               {QStringLiteral("P-WEB"), QStringLiteral("Web shop"), QStringLiteral("40000"), QStringLiteral("25000")}});
        // "----" is in every new company, so the second row is refused as a duplicate.
        write(folder, QStringLiteral("faults-agents.xlsx"), {QStringLiteral("Code"), QStringLiteral("Description")},
              {{QStringLiteral("AG-EVA"), QStringLiteral("Eva Ng")}, {QStringLiteral("----"), QStringLiteral("Duplicate of the default agent")}});
        // Unknown customer, agent and payment method on the second row.
        write(folder, QStringLiteral("faults-deposits.xlsx"),
              {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("PaymentMethod"),
               QStringLiteral("DepositAccount"), QStringLiteral("PaymentAmount"), QStringLiteral("Agent")},
              {{QStringLiteral("DP-0001"), QStringLiteral("NO-SUCH-CUSTOMER"), QStringLiteral("15/01/2025"), QStringLiteral("310-000"),
                QStringLiteral("210-000"), QStringLiteral("500"), QStringLiteral("----")},
               {QStringLiteral("DP-0002"), QStringLiteral("NOBODY"), QStringLiteral("15/01/2025"), QStringLiteral("999-999"),
                QStringLiteral("210-000"), QStringLiteral("100"), QStringLiteral("NO-AGENT")}});
        // No DepositAccount column: verification stops with "MASTER - DEPOSITACCOUNT - Must Map".
        write(folder, QStringLiteral("faults-deposits-missing-column.xlsx"),
              {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("PaymentMethod"),
               QStringLiteral("PaymentAmount")},
              {{QStringLiteral("DP-0003"), QStringLiteral("----"), QStringLiteral("15/01/2025"), QStringLiteral("310-000"),
                QStringLiteral("50")}});
    } catch (const AppError &error) {
        // Goes to standard error, which keeps standard output a plain list of the files written.
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
