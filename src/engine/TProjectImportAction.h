/*
 * Adds only the table set-up to the Code-keyed import; edit and append are inherited.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Projects.
class TProjectImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
