/*
 * Changes only the table preparation; the posting walk comes from the base class.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Agents.
class TAgentImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
