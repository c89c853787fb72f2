#include "AppTitle.h"
#include "EngineWarnings.h"
#include "HeadlessStart.h"
#include "ProcessList.h"
#include "TfmMain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

// A scheduler may start the unattended run again while the last one still works; the second
// copy then leaves at once so that two runs never post the same files.
int main(int argc, char **argv)
{
    const QString ownName = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    const bool autoStart = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("-Auto");
    if (autoStart && ProcessList::CountRunningInstances(ownName) > 1)
        return 0;

    // A scheduled run has no display: it runs offscreen rather than fail to start.
    HeadlessStart::applyBeforeApplication(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle::title());
    InstallEngineWarnings();
    TfmMain main(StartupContext::fromApplication());
    main.showMaximized();
    return app.exec();
}
