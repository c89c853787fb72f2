#pragma once

#include "TfmImportWindow.h"

class QLabel;

// The general-ledger account window: one new account per loaded row, each linked to its parent
// account, or to the root account of its type when the parent is not in Kestrix (yet). Beside the
// import it hands the user a copy of the delete script for general-ledger accounts. Interactive
// only: it takes part in no unattended run.
class TfmTableSingleGLAcc : public TfmImportWindow
{
    Q_OBJECT
public:
    explicit TfmTableSingleGLAcc(ImportHost &host, QWidget *parent = nullptr);

    static ImportWindowSettings windowSettings();

    void PostToAcc();
    // "Generate Delete GL Acc Patch": asks where, then writes the copy.
    void lbPatchClick();
    // The copy of the delete script, once the file name is chosen.
    void savePatch(const QString &fileName);

    // The delete script the copy is made from: Common/Patch-DelGLAcc.sql2 below the program's folder.
    QString patchSource;
    // The save dialog of the patch command; tests put answers in its place. Empty: cancelled.
    std::function<QString()> patchFilePrompt;

    QLabel *lbPatch = nullptr;

protected:
    QString hostDataSetName() const override;
    bool IsExclude(const QString &fieldName) const override;
    QVariant GetDefaultValue(const QString &fieldName) const override;
    void verifyRow(RowCheck &check) override;
    void postRows() override;
    void afterCreate() override;
};
