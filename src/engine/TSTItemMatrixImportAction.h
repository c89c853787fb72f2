/*
 * A Code-keyed import with its own table set-up and nothing else of its own.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Item matrix profiles.
class TSTItemMatrixImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
