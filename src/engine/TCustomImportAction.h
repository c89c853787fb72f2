#pragma once

#include "LocalDataSetList.h"
#include "TNestedStringList.h"

#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// Posts one XML data packet of an in-memory table (master rows with their detail rows nested as
// "sds" + name) into one Kestrix business object: as new records (Insert) or over the records
// that hold the same key (Edit). Descendants say which local tables they prepare and how they walk.
// Every refusal of Kestrix ends the operation with its AppError; records saved before it stay.
class TCustomImportAction : public QObject
{
    Q_OBJECT
public:
    // The exclude list, when a class is given, is owned by AOwner as the action is.
    TCustomImportAction(QObject *AOwner, KxServer *AComServer, const QString &ABizObject,
                        const QString &AKeyField, ExcludeFieldClass AExcludeFieldClass);
    ~TCustomImportAction() override;

    TNestedStringList *ExcludeFields() const { return FExcludeFields; }
    KxBizObject &BizObject() const { return *FBizObject; }
    QString KeyField() const { return FKeyField; }
    LocalDataSetList &DataSetList() { return FDataSetList; }

    virtual void Insert(const QByteArray &AXMLData);
    // True when Kestrix holds the record of the packet's first row.
    virtual bool Verify(const QByteArray &AXMLData);
    virtual void Edit(const QByteArray &AXMLData);
    // True when Kestrix's cash book (GL_CB) holds the packet's document number and type.
    bool VerifyGLCB(const QByteArray &AXMLData);

protected:
    enum class TaxStep { None, Document, Journal };
    // How the record to replace is found: FindKeyByRef on "DocNo" or "Code" then the "DocKey"
    // parameter, or the "Code" parameter itself.
    enum class KeyLookup { DocNoRef, CodeRef, CodeParam };

    // The data set of the business object a local table feeds, and what is never written there.
    struct Host
    {
        KxDataSet &dataSet;
        const QStringList *skip;
        bool isMaster;
    };

    KxServer *ComServer() const { return FComServer; }

    virtual void PrepareDataSets(const QByteArray &AXMLData);
    virtual void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                             const QString &ADataSetName, TNestedStringList *AExcludes) = 0;
    virtual void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                               const QString &ADataSetName, TNestedStringList *AExcludes) = 0;

    void CommonAppendMethod(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                            const QString &ADataSetName, TNestedStringList *AExcludes);

    // The walks the descendants are made of.
    void AppendWalk(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                    const QString &ADataSetName, TNestedStringList *AExcludes, TaxStep tax);
    void EditWalk(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                  const QString &ADataSetName, TNestedStringList *AExcludes, KeyLookup key, TaxStep tax);

    Host FindHost(KxBizObject &ABizObject, const QString &ADataSetName, TNestedStringList *AExcludes) const;
    enum class Direction { Append, Edit };
    // Copies the current local row into the host's current row; nested detail sets are walked in
    // the given direction through the class's own walk. writeCode false never writes "CODE".
    void CopyFields(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                    const QString &ADataSetName, TNestedStringList *AExcludes, const Host &host,
                    Direction direction, bool writeCode = true);
    void ApplyTaxStep(MemTable &ADataSet, KxDataSet &host, TaxStep tax) const;
    // Opens the record of the local master row for editing; a key Kestrix does not know raises
    // instead of leaving whatever record was open before to be overwritten.
    void OpenForEdit(KxBizObject &ABizObject, MemTable &master, KeyLookup key) const;
    // Whether the business object's main table has a row whose field holds the value.
    static bool RecordExists(KxBizObject &ABizObject, const QString &field, const QString &value);
    static void DeleteAllRows(KxDataSet &dataSet);
    static QString QuotedSql(const QString &text);

private:
    TNestedStringList *FExcludeFields = nullptr;
    std::shared_ptr<KxBizObject> FBizObject;
    QString FKeyField;
    LocalDataSetList FDataSetList;
    KxServer *FComServer = nullptr;
};

// An action class as the manager registers it: makes an action owned by AOwner.
using ImportActionClass = TCustomImportAction *(*)(QObject *AOwner, KxServer *AComServer, const QString &ABizObject,
                                                   const QString &AKeyField, ExcludeFieldClass AExcludeFieldClass);

template <class T>
TCustomImportAction *newImportAction(QObject *AOwner, KxServer *AComServer, const QString &ABizObject,
                                     const QString &AKeyField, ExcludeFieldClass AExcludeFieldClass)
{
    return new T(AOwner, AComServer, ABizObject, AKeyField, AExcludeFieldClass);
}
