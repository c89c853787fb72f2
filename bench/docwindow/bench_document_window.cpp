// Opens an invoice workbook of ROWS lines and 30 columns in the shown document window, as a user
// does: the window's own load steps (the rows with their control columns, the grid's tuning, the
// automatic mapping) until the window has painted; and reads the same file with the bare reader
// (the sheet list, the fields and the rows into a table). The document list stays empty until a
// verification builds it, so the load makes no link. Prints both times and their ratio, which
// should stay within 2.
//   bench_document_window [ROWS] [LINES_PER_DOCUMENT]   (100000 and 10 by default)

#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "SampleFiles.h"
#include "TfmTableMultiARAPSLPH.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

void writeInvoices(const QString &file, int rows, int linesPerDocument)
{
    QStringList header {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("ItemCode"),
                        QStringLiteral("Qty"), QStringLiteral("UnitPrice")};
    while (header.size() < 30)
        header << QStringLiteral("Extra%1").arg(header.size());
    SampleFiles::Rows lines;
    lines.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const int document = i / linesPerDocument;
        QStringList line {QStringLiteral("IV-%1").arg(document, 6, 10, QLatin1Char('0')), QStringLiteral("300-%1").arg(document % 500, 3, 10, QLatin1Char('0')),
                          QStringLiteral("01/03/2026"), QStringLiteral("ITEM-%1").arg(i % 977), QString::number(1 + i % 9),
                          QStringLiteral("%1.50").arg(i % 1000)};
        while (line.size() < header.size())
            line << QStringLiteral("text %1 of row %2").arg(line.size()).arg(i);
        lines << line;
    }
    SampleFiles::workbook(file, header, lines);
}

// Shows that the load reached its automatic mapping.
int mappedTargets(const MemTable &list)
{
    const int mapped = list.fieldIndex(QStringLiteral("MappedField"));
    int count = 0;
    for (int row = 0; row < list.recordCount(); ++row)
        count += !list.cellText(row, mapped).isEmpty();
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int linesPerDocument = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 10;
    MessageLayer::setPresenter([](QWidget *, const MessageRequest &) { return QMessageBox::Ok; });
    try {
        ImportTestHost host;
        host.bizType = QStringLiteral("SL_IV");
        host.caption = QStringLiteral("Sales Invoice...");
        const QString file = QDir(host.folder()).filePath(QStringLiteral("invoices.xlsx"));
        writeInvoices(file, rows, linesPerDocument);

        QElapsedTimer timer;
        timer.start();
        MemTable bare;
        host.GetNewXlsSheet(file, QString());
        host.GetNewXlsFldDef(file, bare, 0);
        bare.createDataSet();
        host.GetNewXlsData2(file, bare, 0, 1, 0, false);
        const qint64 readerMs = timer.elapsed();

        TfmTableMultiARAPSLPH window(host);
        window.show();
        QCoreApplication::processEvents();
        timer.restart();
        window.openFile(file);
        QCoreApplication::processEvents();
        const qint64 windowMs = timer.elapsed();

        std::printf("rows %d (reader %d), mapped header targets %d\n", window.cdsData.physicalCount(), bare.physicalCount(),
                    mappedTargets(window.cdsTarget));
        std::printf("bare reader   %8lld ms\n", static_cast<long long>(readerMs));
        std::printf("window        %8lld ms (load steps, grid tuning, mapping, first paint)\n", static_cast<long long>(windowMs));
        std::printf("ratio         %8.2f (target: at most 2.00)\n", readerMs > 0 ? double(windowMs) / double(readerMs) : 0.0);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
