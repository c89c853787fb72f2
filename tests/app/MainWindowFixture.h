#pragma once

#include "MessageLayer.h"
#include "ProgramTree.h"
#include "KxServer.h"
#include "TfmMain.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Opens TfmMain on a temporary program tree; boxes are recorded instead of shown, logins of
// Kestrix processes elsewhere on the machine are not seen and none of them is ever ended.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("KX_KESTRIX_SESSIONS", m_sessions.path().toUtf8());
        // An unattended start ends "every running Kestrix": here only a name nothing runs under.
        qputenv("KX_KESTRIX_PROCESS", "kx-fixture-no-such-process");
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        main.reset();
        MessageLayer::setPresenter({});
    }
    StartupContext context(const QStringList &arguments = {}) const
    {
        StartupContext c;
        c.programDir = tree.programDir();
        c.documentsDir = tree.documentsDir();
        c.arguments = arguments;
        return c;
    }
    TfmMain &open(const QStringList &arguments = {})
    {
        main = std::make_unique<TfmMain>(context(arguments));
        return *main;
    }
    TfmMain &openWith(const StartupContext &c)
    {
        main = std::make_unique<TfmMain>(c);
        return *main;
    }
    QString sessionsFolder() const { return m_sessions.path(); }

    ProgramTree tree;
    QStringList boxes;
    std::unique_ptr<TfmMain> main;

private:
    QTemporaryDir m_sessions;
};
