/*
 * Overrides just the table set-up; replacing and adding records follow the inherited Code-keyed
 * paths.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Stock groups.
class TSTGroupImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
