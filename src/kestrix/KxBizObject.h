#pragma once

#include "KxDataSets.h"
#include "KxParams.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// One Kestrix business object (a BizType such as "AGENT", "SL_IV", "ST.BATCH.OPF") holding at
// most one record at a time. Every refusal raises AppError with the server's message.
class KxBizObject
{
public:
    enum StateValue { Closed = 0, Browse = 1, EditState = 2, Insert = 3 };

    virtual ~KxBizObject() = default;

    virtual QString Name() const = 0;
    virtual KxDataSets &DataSets() = 0;
    virtual KxParams &Params() = 0;
    virtual int State() const = 0;

    virtual void New() = 0;    // an empty record, master in insert state
    virtual void Open() = 0;   // loads the record the params name
    virtual void Edit() = 0;   // makes the opened record editable
    virtual void Save() = 0;   // master and every detail set in one transaction, or nothing
    virtual void Close() = 0;
    virtual void Delete() = 0; // removes the opened record for good

    // The key of the record whose "DocNo" or "Code" equals value; Null when there is none. When
    // several records hold the value (supplier documents of two suppliers may share a number),
    // it is always the lowest key, the record entered first: callers that must tell them apart
    // look the key up by number and supplier (Execute).
    virtual QVariant FindKeyByRef(const QString &fieldName, const QVariant &value) = 0;

    // The opened record as a data packet: detail sets nested as "sds" + name after "cds".
    virtual QByteArray XMLData() = 0;

    // Rows of the main table that match filter (an SQL condition) as a data packet holding the
    // fields named in fields (comma-separated, "*" for all), ordered by orderBy.
    virtual QByteArray Select(const QString &fields, const QString &filter, const QString &orderBy,
                              const QString &options, const QString &separator, const QString &extra) = 0;
};
