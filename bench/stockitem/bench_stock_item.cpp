// Loads, verifies and posts 10,000 stock items with two units and a barcode each through the
// stock item window's own steps against the stand-in, and saves the same items bare (New, the
// fields, the unit and barcode rows, Save) for the rate the window is measured against. Prints
// both, their ratio and how often verification asked Kestrix.
//   bench_stock_item [ITEMS]   (10000 by default)

#include "BenchImportHost.h"
#include "MessageLayer.h"
#include "SampleFiles.h"
#include "TemplateSetList.h"
#include "TfmTableMultiST.h"
#include "TfrSpinEditFromTo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Pads the number to at least six digits, so W and 42 give W000042. The prefix keeps the items of
// the three runs apart in one database: B and C for the bare runs, W for the window.
QString itemCode(const QString &prefix, int i)
{
    return prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The same items saved straight through the business object: the stand-in's own rate.
qint64 postBare(KxServer &server, const QString &prefix, int rows)
{
    QElapsedTimer timer;
    timer.start();
    // The business object and its data sets are looked up once and reused for every item, so the
    // lookups hardly weigh on the measured rate.
    auto biz = server.BizObjects().Find(QStringLiteral("ST_ITEM"));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &units = biz->DataSets().Find(QStringLiteral("cdsUOM"));
    KxDataSet &barcodes = biz->DataSets().Find(QStringLiteral("cdsBarcode"));
    for (int i = 0; i < rows; ++i) {
        const QString code = itemCode(prefix, i);
        biz->New();
        main.FindField(QStringLiteral("CODE")).SetAsString(code);
        main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("Stock item number %1").arg(i));
        main.FindField(QStringLiteral("STOCKGROUP")).SetAsString(QStringLiteral("DEFAULT"));
        main.Post();
        // The first unit goes into the row already present in the new item, hence First and Edit;
        // only the second unit is appended. Appending both would leave an extra unit row.
        units.First();
        units.Edit();
        units.FindField(QStringLiteral("UOM")).SetAsString(QStringLiteral("PCS"));
        units.Post();
        units.Append();
        units.FindField(QStringLiteral("UOM")).SetAsString(QStringLiteral("BOX"));
        units.FindField(QStringLiteral("RATE")).SetAsString(QStringLiteral("12"));
        units.FindField(QStringLiteral("ISBASE")).SetAsString(QStringLiteral("0"));
        units.Post();
        barcodes.Append();
        // The code is part of the barcode, as in 95B000042, so barcodes stay distinct within a run
        // and between runs.
        barcodes.FindField(QStringLiteral("BARCODE")).SetAsString(QStringLiteral("95") + code);
        barcodes.Post();
        // Each item is saved and closed by itself, so the elapsed time covers one full New to
        // Close cycle per item.
        biz->Save();
        biz->Close();
    }
    return timer.elapsed();
}

// Adds one template to the named set from pairs of target field and value. A value starting with =
// is a constant: =0 stores 0 in DefaultValue. Any other value names a source column and goes to
// MappedField. The template is begun from the window's cdsSource, so the file has to be opened
// first.
void addTemplate(TfmTableMultiST &window, const QString &set, const QList<QPair<QString, QString>> &values)
{
    TemplateSetList &list = window.set(set);
    list.beginNew(window.cdsSource);
    MemTable &working = list.working();
    for (const auto &value : values) {
        // Edit and setAsString work on the current row, so the row of the target field is located
        // before each change.
        working.locate(QStringLiteral("TargetField"), value.first);
        working.edit();
        working.setAsString(value.second.startsWith(QLatin1Char('=')) ? QStringLiteral("DefaultValue") : QStringLiteral("MappedField"),
                            value.second.startsWith(QLatin1Char('=')) ? value.second.mid(1) : value.second);
        working.post();
    }
    list.save();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // it; the window then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // Answers every message with Ok at once, so no dialog waits for a user and stalls the timed
    // steps.
    MessageLayer::setPresenter([](QWidget *, const MessageRequest &) { return QMessageBox::Ok; });
    try {
        BenchImportHost host;
        SampleFiles::Rows data;
        for (int i = 0; i < rows; ++i) {
            const QString code = itemCode(QStringLiteral("W"), i);
            // Holds the same values postBare writes, in the order of the column names given to the
            // workbook below, so both ways save the same kind of item.
            data << QStringList {code, QStringLiteral("Stock item number %1").arg(i), QStringLiteral("DEFAULT"), QStringLiteral("PCS"),
                                 QStringLiteral("BOX"), QStringLiteral("12"), QStringLiteral("95") + code};
        }
        const QString file = QDir(host.folder()).filePath(QStringLiteral("items.xlsx"));
        SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("STOCKGROUP"), QStringLiteral("UOM1"),
                                     QStringLiteral("UOM2"), QStringLiteral("RATE2"), QStringLiteral("BARCODE")},
                              data);

        // Posting speed depends on the database's state and the disk, so the bare rate is taken
        // before and after the window and the window is measured against their mean.
        const qint64 bareBefore = postBare(host.server(), QStringLiteral("B"), rows);
        host.bizType = QStringLiteral("ST_ITEM");
        host.caption = QStringLiteral("Maintain Stock Item...");
        TfmTableMultiST window(host);
        // The window lives on the stack, so Qt must not delete it when it closes.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.frSEFT->setLimited(false); // every row, not the first 500 the range gives at creation
        QElapsedTimer timer;
        timer.start();
        window.openFile(file);
        // restart returns the time since the last start and begins the next measurement, which
        // lets one timer serve all the phases.
        const qint64 loadMs = timer.restart();
        // Two templates for cdsUOM make two unit rows out of each source row: PCS from UOM1, and
        // BOX with its rate from UOM2 and RATE2. This is why the check at the end expects twice as
        // many units as rows.
        addTemplate(window, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM1")}});
        addTemplate(window, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM2")}, {QStringLiteral("RATE"), QStringLiteral("RATE2")},
                                                       {QStringLiteral("ISBASE"), QStringLiteral("=0")}});
        addTemplate(window, QStringLiteral("cdsBarcode"), {{QStringLiteral("BARCODE"), QStringLiteral("BARCODE")}});
        // Drops the statements sent during loading and template setup, so that only those of
        // verification are counted.
        host.counting.statements.clear();
        // The result is discarded on purpose: it is the time spent on the templates, which belongs
        // to no phase.
        timer.restart();
        window.cxBtnVerifyClick();
        const qint64 verifyMs = timer.restart();
        // Taken before posting starts, since posting may add statements of its own to the same
        // list.
        const int verifyAsks = int(host.counting.statements.size());
        window.cxBtnPostClick();
        const qint64 postMs = timer.restart();
        const qint64 bareAfter = postBare(host.server(), QStringLiteral("C"), rows);
        const qint64 bareMs = (bareBefore + bareAfter) / 2;

        // The W prefix limits these counts to the window's items and leaves out the bare ones
        // saved under B and C.
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE STARTING WITH 'W'")).toInt();
        const int units = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_UOM WHERE CODE STARTING WITH 'W'")).toInt();
        const int barcodes = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_BARCODE WHERE CODE STARTING WITH 'W'")).toInt();
        std::printf("items                %d (posted %d, units %d, barcodes %d)\n", rows, posted, units, barcodes);
        std::printf("load                 %8lld ms  %10.0f rows/s\n", static_cast<long long>(loadMs), rowsPerSecond(rows, loadMs));
        std::printf("verify               %8lld ms  %10.0f rows/s  (%d statements)\n", static_cast<long long>(verifyMs),
                    rowsPerSecond(rows, verifyMs), verifyAsks);
        std::printf("post                 %8lld ms  %10.0f items/s\n", static_cast<long long>(postMs), rowsPerSecond(rows, postMs));
        std::printf("bare saving          %8lld ms  %10.0f items/s  (before %lld ms, after %lld ms)\n", static_cast<long long>(bareMs),
                    rowsPerSecond(rows, bareMs), static_cast<long long>(bareBefore), static_cast<long long>(bareAfter));
        // The lower bound of 1 avoids dividing by zero on tiny runs. With 9000 ms for posting and
        // a bare mean of 4500 ms the ratio is 2.00, just on target. The ratio is only printed and
        // does not affect the exit code.
        std::printf("post / bare          %8.2f (target <= 2.00)\n", double(postMs) / qMax<qint64>(1, bareMs));
        // Success depends on the stored counts alone: 10000 rows need 10000 items, 20000 units and
        // 10000 barcodes.
        return (posted == rows && units == 2 * rows && barcodes == rows) ? 0 : 1;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
