/*
 * Gives tests of the database window a host, a way to make windows, and helpers that drive and
 * read them without a user. Message boxes are replaced by a presenter that records the text and
 * answers at once. A test usually makes a window, connects it to a company, then maps and reads
 * cells through the helpers.
 */
#pragma once

#include "DatabaseCombo.h"
#include "DbTestCompany.h"
#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "TfmDB.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The import windows' test host with the menu item's price-tag kind.
class DbTestHost : public ImportTestHost
{
public:
    QString ATagType() const override { return tagType; }
    QString tagType;
};

// A test of the direct database window: boxes caught as texts (the delete question answered with
// deleteAnswer), windows made as the menu items make them. Base is the test's own fixture.
template <class Base = ::testing::Test>
class DbWindowTestOn : public Base
{
protected:
    void SetUp() override
    {
        // The presenter is set for the whole program and captures this fixture. TearDown() must
        // take it away again, or a later message would reach a fixture that no longer exists.
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            // The delete question is recognised by its NoToAll button. It is tested before Yes,
            // because a box with both buttons would otherwise never get deleteAnswer.
            if (request.buttons.testFlag(QMessageBox::NoToAll))
                return deleteAnswer;
            return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }

    std::unique_ptr<TfmDB> window(const QString &bizType, const QString &caption, const QString &tagType = QString())
    {
        // The host is filled in before the window is made, since TfmDB is given it in its
        // constructor.
        host.bizType = bizType;
        host.caption = caption;
        host.tagType = tagType;
        auto made = std::make_unique<TfmDB>(host);
        // The unique_ptr owns the window. If closing deleted it too, it would be destroyed twice.
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        return made;
    }

    // Page 1 as the user goes through it: the list file, the company, the connection test.
    static void connectTo(TfmDB &w, const QString &dcf, const QString &database)
    {
        w.chooseDcf(dcf);
        w.edDatabasePropertiesInitPopup();
        w.edDatabase->choose(database);
        w.btnSQLTestClick();
    }

    QString path(const QString &name) const { return QDir(host.folder()).filePath(name); }

    // Finds the field by name, so a test does not depend on column order; rows count from 0.
    static QString cell(TfmDB &w, const QString &field, int row) { return w.cdsData.cellText(row, w.cdsData.fieldIndex(field)); }

    // Does what choosing a column for a target field does: finds the target's row, ignoring case,
    // and stores the column there. A target without a row fails the test, so that a mistyped name
    // does not pass unnoticed.
    static void map(TfmDB &w, const QString &target, const QString &column)
    {
        const int targetField = w.cdsTarget.fieldIndex(QStringLiteral("TargetField"));
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            if (w.cdsTarget.cellText(row, targetField).compare(target, Qt::CaseInsensitive) == 0) {
                w.cdsTarget.setCell(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")), column);
                return;
            }
        }
        ADD_FAILURE() << "no mapping row " << target.toStdString();
    }

    static QString mappedTo(TfmDB &w, const QString &target)
    {
        const int targetField = w.cdsTarget.fieldIndex(QStringLiteral("TargetField"));
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            if (w.cdsTarget.cellText(row, targetField).compare(target, Qt::CaseInsensitive) == 0)
                return w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")));
        }
        // Differs from the empty text of a row that exists but has nothing mapped.
        return QStringLiteral("<no row>");
    }

    DbTestHost host;
    QStringList boxes;
    // Read each time the question is asked, so a test can change it between two steps; left alone,
    // it agrees to all deletions.
    QMessageBox::StandardButton deleteAnswer = QMessageBox::YesToAll;
};

using DbWindowTest = DbWindowTestOn<>;
