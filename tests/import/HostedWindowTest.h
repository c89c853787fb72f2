#pragma once

#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "SampleFiles.h"

#include <QDir>
#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A test with a host and its message boxes caught as texts. A box is answered with `boxAnswer` when it
// offers that button, else with OK.
class HostedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            return request.buttons.testFlag(boxAnswer) ? boxAnswer : QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }

    // A window on the host, kept when it closes so that the test can still look at it.
    template <class Window>
    std::unique_ptr<Window> make()
    {
        auto made = std::make_unique<Window>(host);
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        return made;
    }

    // The window `window()` makes, with a fresh workbook of these rows loaded (one sheet: loaded at
    // once); the workbooks of one test are `stem` numbered 1, 2...
    template <class MakeWindow>
    auto loadedWith(MakeWindow window, const QString &stem, const QStringList &header, const SampleFiles::Rows &rows)
    {
        const QString file = path(QStringLiteral("%1%2.xlsx").arg(stem).arg(++m_files));
        SampleFiles::workbook(file, header, rows);
        auto w = window();
        w->openFile(file);
        return w;
    }

    QString path(const QString &name) const { return QDir(host.folder()).filePath(name); }

    // The pending and done folders of an unattended run, made below the host's folder and kept as
    // options, sub-folders left out.
    void usePendingFolders()
    {
        QDir(host.folder()).mkpath(QStringLiteral("pending"));
        QDir(host.folder()).mkpath(QStringLiteral("done"));
        WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), pending(QString()), QStringLiteral("Memo"));
        WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), done(QString()), QStringLiteral("Memo"));
        WriteOption(host.sOptionPath(), QStringLiteral("InclSubFolder"), QStringLiteral("F"));
    }
    QString pending(const QString &name) const { return QDir(path(QStringLiteral("pending"))).filePath(name); }
    QString done(const QString &name) const { return QDir(path(QStringLiteral("done"))).filePath(name); }

    ImportTestHost host;
    QStringList boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;

private:
    int m_files = 0;
};
