/*
 * Declares one import action per single-table master file, all derived directly from
 * TEntryCodeImportAction. They differ from one another only in their type: each inherits the base
 * constructors and overrides just PrepareDataSets(), which adds the packet's master table after
 * the base class has prepared its part. Everything else an action does comes from the base class.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// The single-table master files: only the master row is written; any nested detail set in the
// packet is left alone.

class TAgentImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    // Extends the base version instead of replacing it, so an override must keep the call to
    // TEntryCodeImportAction::PrepareDataSets().
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TAreaImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TTermsImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TCurrencyImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TProjectImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

// With the constructors inherited, a member added to a class like this one needs a default
// initialiser, as no constructor here would set it.
class TSTPriceTagImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TSTLocationImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TSTCategoryImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TSTItemMatrixImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};

class TSTGroupImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    // Stays protected like the others, so code holding an action of this type cannot call the step
    // directly.
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
