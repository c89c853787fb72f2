#pragma once

#include "TfmImportWindow.h"

class DetailTemplatePanel;
class QAction;
class TemplateSetList;

// The customer and supplier window (AR_CUSTOMER or AP_SUPPLIER): every loaded row of the range
// becomes a new record, with its branch rows made from the branch templates, each saved template
// giving at most one branch row per record. Three steps: there is no verification and the loaded
// rows carry no control columns. The master list and the branch templates are saved together by
// "&A. Save Setting..." (and at every posting) and loaded by "&B. Load Setting...".
class TfmTableMultiARAP : public TfmImportWindow
{
    Q_OBJECT
public:
    explicit TfmTableMultiARAP(ImportHost &host, QWidget *parent = nullptr);
    ~TfmTableMultiARAP() override;

    static ImportWindowSettings windowSettings();

    TemplateSetList &branches() const { return *m_branches; }
    DetailTemplatePanel *detailPanel() const { return m_panel; }

    // A new file keeps only the blank branch template.
    void ClearData() override;
    // Each mapped column's blank cells take the master list's default, in the loaded rows
    // themselves, so the grid shows what was posted.
    void ApplyDefaultValues();

    QAction *SaveSetting = nullptr;

protected:
    QString hostDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    void postRows() override;
    QList<TemplateList> templateLists() override;
    void afterCreate() override;
    void autoMap() override;

private:
    void PrepareBranch();

    TemplateSetList *m_branches = nullptr;
    DetailTemplatePanel *m_panel = nullptr;
};
