#pragma once

#include "MasterDetailWindow.h"

class QCheckBox;

// Item templates (ST_ITEM_TPL, lines in "cdsItemTplDtl") and currencies (CURRENCY, rates in
// "cdsCurrencyRate"): the rows of one code make one record. Columns named after a field with
// "_HDR" or "_DTL" map onto the master or the detail list, so that one sheet can carry both.
// Lines are written only with "With Detail" ticked: always for item templates, for currencies as
// the option WithDtlCurr says; a replaced record then loses its old lines.
class TfmTableMultiSTItemTpl : public MasterDetailWindow
{
    Q_OBJECT
public:
    explicit TfmTableMultiSTItemTpl(ImportHost &host, QWidget *parent = nullptr);

    static ImportWindowSettings windowSettings(const QString &bizType);

    void cxCBWithDtlClick(); // after the user ticked or cleared "With Detail"
    bool withDetail() const;

    QCheckBox *cxCBWithDtl = nullptr;

protected:
    QString hostDataSetName() const override;
    QString detailDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    bool IsDetailExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    QString duplicateTable() const override;
    QString duplicateMessage() const override;
    QString masterSuffix() const override;
    QString detailSuffix() const override;
    void writeDetailLines(const QList<int> &rows) override;
    bool replacesDetailLines() const override;
    void afterCreate() override;
    void tuneDataGrid() override;

private:
    void showDetailList();
    bool isCurrency() const;
};
