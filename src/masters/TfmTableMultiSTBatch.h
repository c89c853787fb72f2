#pragma once

#include "MasterDetailWindow.h"

// Stock batches (ST.BATCH.OPF): the rows of one batch code make one batch, each row a line of
// its "BatchItem" set naming an item. Only the first field of the detail list is written into a
// line, and only from a cell that is not blank.
class TfmTableMultiSTBatch : public MasterDetailWindow
{
    Q_OBJECT
public:
    explicit TfmTableMultiSTBatch(ImportHost &host, QWidget *parent = nullptr);

    static ImportWindowSettings windowSettings();

protected:
    QString hostDataSetName() const override;
    QString detailDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    bool IsDetailExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    QString duplicateTable() const override;
    QString duplicateMessage() const override;
    QStringList gridFrontColumns() const override;
    void writeDetailLines(const QList<int> &rows) override;
};
