#pragma once

#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "SampleFiles.h"
#include "TfmDataTool.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

// A data tool's test: a host (the test host or one built on it), every box caught as its text,
// questions answered from answers (No once they run out, Ok where there is no Yes), files in the
// host's folder.
template <class Host = ImportTestHost>
class DataToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            if (!request.buttons.testFlag(QMessageBox::Yes))
                return QMessageBox::Ok;
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }

    QString path(const QString &name) const { return QDir(host.folder()).filePath(name); }

    // The file the window's next file prompt answers.
    static void chooseFile(TfmDataTool &window, const QString &file)
    {
        window.prompts.openFile = [file](const QString &, const QString &, const QString &) { return file; };
    }

    // A workbook of one sheet under a name of its own ("<stem>1.xlsx", "<stem>2.xlsx" ...).
    QString workbook(const QString &stem, const QStringList &header, const SampleFiles::Rows &rows)
    {
        const QString file = path(stem + QString::number(++m_files) + QStringLiteral(".xlsx"));
        SampleFiles::workbook(file, header, rows);
        return file;
    }

    // A file named as a workbook that no reader can open.
    QString unreadableWorkbook() const
    {
        const QString file = path(QStringLiteral("bad.xlsx"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write("not a workbook");
        return file;
    }

    Host host;
    QStringList boxes;
    QList<QMessageBox::StandardButton> answers;

private:
    int m_files = 0;
};
