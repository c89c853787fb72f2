// The program as a user runs it, with the user's clicks made by the program itself: it starts like
// kestrix-import, opens "&1. Maintain Agent..." through its menu item, takes the workbook given as
// the first argument (in place of the file dialog), verifies and presses "&4. Post To A/c". At the
// row given as the second argument it chooses "E&xit..." from the File menu. It prints "posting"
// once the posting has passed its tenth row, so that a test can send a signal then.
#include "AppTitle.h"
#include "EngineWarnings.h"
#include "TfmMain.h"
#include "TfmTableSingle.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle::title());
    InstallEngineWarnings();
    TfmMain main(StartupContext::fromApplication());
    main.showMaximized();
    const QString file = QApplication::arguments().value(1);
    const int exitAtRow = QApplication::arguments().value(2).toInt();
    QTimer::singleShot(0, &main, [&main, file, exitAtRow] {
        main.findChild<QAction *>(QStringLiteral("dxbb_Agent"))->trigger();
        auto *window = qobject_cast<TfmTableSingle *>(main.mdiArea->subWindowList().last()->widget());
        window->openFile(file);
        window->cxBtnVerify->click();
        QObject::connect(window->cxPB, &QProgressBar::valueChanged, &main, [&main, exitAtRow, said = false](int row) mutable {
            if (row >= 10 && !said) {
                said = true;
                std::puts("posting");
                std::fflush(stdout);
            }
            if (row == exitAtRow)
                main.findChild<QAction *>(QStringLiteral("dxbb_Exit"))->trigger();
        });
        window->cxBtnPost->click();
    });
    return app.exec();
}
