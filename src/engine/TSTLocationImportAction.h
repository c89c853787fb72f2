/*
 * Supplies the local table for the Code-keyed import and leaves both fill methods inherited.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Stock locations.
class TSTLocationImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
