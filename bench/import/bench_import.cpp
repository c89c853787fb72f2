// Loads, verifies and posts 10,000 agent rows from an .xlsx through the single-table window's own
// steps against the stand-in, and posts the same number of agents bare (New, fields, Save) for
// the rate the window is measured against. Prints rows per second and how often verification
// asked Kestrix.
//   bench_import [ROWS] [xlsx|xls|csv]   (xlsx by default)

#include "BenchImportHost.h"
#include "MessageLayer.h"
#include "SampleFiles.h"
#include "TfmTableSingle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// New, fields, Save, Close for every row: the bare posting rate of the stand-in.
qint64 postBare(KxServer &server, const QString &prefix, int rows)
{
    QElapsedTimer timer;
    timer.start();
    auto biz = server.BizObjects().Find(QStringLiteral("AGENT"));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    for (int i = 0; i < rows; ++i) {
        biz->New();
        main.FindField(QStringLiteral("CODE")).SetAsString(prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("Agent number %1").arg(i));
        main.FindField(QStringLiteral("ISACTIVE")).SetAsString(QStringLiteral("T"));
        biz->Save();
        biz->Close();
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    MessageLayer::setPresenter([](QWidget *, const MessageRequest &) { return QMessageBox::Ok; });
    try {
        BenchImportHost host;
        SampleFiles::Rows data;
        for (int i = 0; i < rows; ++i)
            data << QStringList {QStringLiteral("W%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Agent number %1").arg(i)};
        const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("xlsx");
        const QString file = QDir(host.folder()).filePath(QStringLiteral("agents.") + suffix);
        if (suffix == QLatin1String("csv"))
            SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, data);
        else
            SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, data);

        // Posting speed depends on the database's state and the disk, so the bare rate is taken
        // before and after the window and the window is measured against their mean.
        const qint64 bareBefore = postBare(host.server(), QStringLiteral("B"), rows);
        host.bizType = QStringLiteral("AGENT");
        host.caption = QStringLiteral("Maintain Agent...");
        TfmTableSingle window(host);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QElapsedTimer timer;
        timer.start();
        window.openFile(file);
        const qint64 loadMs = timer.restart();
        host.counting.statements.clear();
        window.cxBtnVerifyClick();
        const qint64 verifyMs = timer.restart();
        const int firstAsks = int(host.counting.statements.size());
        window.cxBtnPostClick();
        const qint64 postMs = timer.restart();
        // every code exists now: the first pass confirms each once, the second asks nothing
        host.counting.statements.clear();
        window.cxBtnVerifyClick();
        const int confirmAsks = int(host.counting.statements.size());
        host.counting.statements.clear();
        window.cxBtnVerifyClick();
        const int cachedAsks = int(host.counting.statements.size());


        const qint64 bareAfter = postBare(host.server(), QStringLiteral("C"), rows);
        const qint64 bareMs = (bareBefore + bareAfter) / 2;
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH 'W'")).toInt();
        std::printf("rows                 %d from .%s (posted %d)\n", rows, qPrintable(suffix), posted);
        std::printf("load                 %8lld ms  %10.0f rows/s\n", static_cast<long long>(loadMs), rowsPerSecond(rows, loadMs));
        std::printf("verify               %8lld ms  %10.0f rows/s  (%d statements)\n", static_cast<long long>(verifyMs),
                    rowsPerSecond(rows, verifyMs), firstAsks);
        std::printf("post                 %8lld ms  %10.0f rows/s\n", static_cast<long long>(postMs), rowsPerSecond(rows, postMs));
        std::printf("bare posting         %8lld ms  %10.0f rows/s  (before %lld ms, after %lld ms)\n", static_cast<long long>(bareMs),
                    rowsPerSecond(rows, bareMs), static_cast<long long>(bareBefore), static_cast<long long>(bareAfter));
        std::printf("verify+post / bare   %8.2f (target <= 2.00)\n", double(verifyMs + postMs) / qMax<qint64>(1, bareMs));
        std::printf("re-verify statements %d confirming, %d once confirmed (target 0)\n", confirmAsks, cachedAsks);
        return (posted == rows && cachedAsks == 0) ? 0 : 1;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
