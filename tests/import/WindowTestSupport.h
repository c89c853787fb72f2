/*
 * Gives import tests a base class that opens a single-table import window for a chosen kind and
 * reads its data sets as plain text. A test calls window() first, then passes the window to the
 * readers, which look up columns by field name and leave the filter as they found it.
 */
#pragma once

#include "HostedWindowTest.h"
#include "KxServer.h"
#include "TfmTableSingle.h"

#include <QStringList>

#include <memory>

// A test with windows of any single-table kind; a box that asks is answered Yes.
class WindowTest : public HostedWindowTest
{
protected:
    WindowTest() { boxAnswer = QMessageBox::Yes; }

    std::unique_ptr<TfmTableSingle> window(const QString &bizType, const QString &caption = QStringLiteral("Import..."))
    {
        // Set before make(), so a window that reads the host while it is being built finds this
        // kind and caption.
        host.bizType = bizType;
        host.caption = caption;
        return make<TfmTableSingle>();
    }

    QString column(TfmImportWindow &w, const QString &field, int row) const
    {
        return w.cdsData.cellText(row, w.cdsData.fieldIndex(field));
    }

    // The column's cells of every row, whatever the filter.
    QStringList columnValues(TfmImportWindow &w, const QString &field) const
    {
        // recordCount() follows the filter, so it is switched off for the loop and then put back.
        const bool filtered = w.cdsData.filtered();
        w.cdsData.setFiltered(false);
        QStringList out;
        for (int row = 0; row < w.cdsData.recordCount(); ++row)
            out << column(w, field, row);
        w.cdsData.setFiltered(filtered);
        return out;
    }

    QString mappedTo(TfmImportWindow &w, const QString &target) const
    {
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            // Target names match in any case. "<no row>" keeps a missing target apart from one
            // that is there but unmapped.
            if (w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("TargetField"))).compare(target, Qt::CaseInsensitive) == 0)
                return w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")));
        }
        return QStringLiteral("<no row>");
    }

    void saveRecord(const QString &bizType, const ImportTestHost::Values &values) { host.saveRecord(bizType, values); }
};
