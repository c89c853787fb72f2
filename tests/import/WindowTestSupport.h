#pragma once

#include "ImportTestHost.h"
#include "KxServer.h"
#include "MessageLayer.h"
#include "TfmTableSingle.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A test with a host, boxes caught as texts, and windows of any single-table kind.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }

    std::unique_ptr<TfmTableSingle> window(const QString &bizType, const QString &caption = QStringLiteral("Import..."))
    {
        host.bizType = bizType;
        host.caption = caption;
        auto made = std::make_unique<TfmTableSingle>(host);
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        return made;
    }

    QString path(const QString &name) const { return QDir(host.folder()).filePath(name); }

    QString column(TfmImportWindow &w, const QString &field, int row) const
    {
        return w.cdsData.cellText(row, w.cdsData.fieldIndex(field));
    }

    QString mappedTo(TfmImportWindow &w, const QString &target) const
    {
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            if (w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("TargetField"))).compare(target, Qt::CaseInsensitive) == 0)
                return w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")));
        }
        return QStringLiteral("<no row>");
    }

    void saveRecord(const QString &bizType, const ImportTestHost::Values &values) { host.saveRecord(bizType, values); }

    ImportTestHost host;
    QStringList boxes;
};
