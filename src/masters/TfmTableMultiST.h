#pragma once

#include "TfmImportWindow.h"

#include <QList>

class DetailTemplatePanel;
class TemplateSetList;

// The stock item window: one loaded row makes one stock item. Beside the master mapping list it
// keeps nine detail template sets (units, opening balances, barcodes, categories, alternative
// items, customer and supplier prices and item codes); every saved template of a set makes one
// detail row of its kind per item. New items are written through the business object, existing
// ones are replaced through the posting engine.
class TfmTableMultiST : public TfmImportWindow
{
    Q_OBJECT
public:
    explicit TfmTableMultiST(ImportHost &host, QWidget *parent = nullptr);
    ~TfmTableMultiST() override;

    static ImportWindowSettings windowSettings();

    // The nine lists in the sets' fixed order; set() finds one by its window name ("cdsBarcode").
    const QList<TemplateSetList *> &sets() const { return m_sets; }
    TemplateSetList &set(const QString &name) const;
    DetailTemplatePanel *detailPanel() const { return m_panel; }

    void ClearData() override;

protected:
    QString hostDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    void verifyRow(RowCheck &check) override;
    QList<RowLookup> rowLookups() const override;
    void postRows() override;
    QList<TemplateList> templateLists() override;
    void afterCreate() override;
    void autoMap() override;

private:
    void PrepareSets();

    QList<TemplateSetList *> m_sets;
    DetailTemplatePanel *m_panel = nullptr;
};
