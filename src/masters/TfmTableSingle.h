#pragma once

#include "SingleTableKinds.h"
#include "TfmImportWindow.h"

// The single-table import window: master data kept as one record per row (agents, areas, terms,
// projects, company categories, tariffs, shippers, stock groups, categories, price tags,
// locations, matrix profiles, currencies), points, customer and supplier deposits, and the refund
// and forfeit entries of deposits.
class TfmTableSingle : public TfmImportWindow
{
    Q_OBJECT
public:
    // Reads the caption, BizType and automation object the host stored for it.
    explicit TfmTableSingle(ImportHost &host, QWidget *parent = nullptr);

    static ImportWindowSettings windowSettings();

    const SingleTableKind &kind() const { return m_kind; }
    QString lsBizType;
    QString lBizMaster;

    // The three posting routines.
    void PostToAcc();
    void PostToAccPointDP();
    void PostToAccDPRefund();

protected:
    QString hostDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    void verifyRow(RowCheck &check) override;
    QList<RowLookup> rowLookups() const override;
    QString fileKeyTarget() const override;
    QString valueDataSet() const override;
    void postRows() override;
    bool controlColumnShown(const QString &name) const override;
    void afterCreate() override;

private:
    bool isKind(const char *bizType) const;
    void checkCompanyAndDocument(RowCheck &check);
    QString depositTable() const; // the deposit a refund or forfeit is entered against
    void checkDeposit(RowCheck &check);
    void checkReferenceCodes(RowCheck &check);
    void AssignRefundField(const QString &targetField);

    SingleTableKind m_kind;
};
