#pragma once

#include "DocumentKinds.h"
#include "DocumentRowCheck.h"
#include "FieldDef.h"

#include <QList>
#include <QString>

class KxServer;
class MemTable;

// The values of a loaded row that Save would refuse, found at verification: a header or line value
// its Kestrix field cannot take (a date that does not exist, a number with letters), and the
// negative amount of a payment or refund. What is checked is what posting writes: the cell when
// it is not blank, otherwise the default (a line's only when it is not blank).
class DocumentValueChecks
{
public:
    // Asks Kestrix once for the types of the mapped fields of the kind's business object.
    DocumentValueChecks(KxServer &server, const DocumentKind &kind, MemTable &cdsTarget, MemTable &cdsTarget2,
                        const MemTable &cdsData);

    // The header values, read from a document's first row as posting reads them.
    void checkHeader(int physicalRow, DocumentRowCheck &check);
    void checkLine(int physicalRow, DocumentRowCheck &check);

private:
    struct Value
    {
        QString target;
        FieldType type = FieldType::Unknown;
        int column = -1;
        QString defaultValue;
        bool amount = false; // a payment's or refund's document amount, which must not be negative
        // The text checked last and what it gave: the lines of a document repeat their values.
        QString lastText;
        QString lastRefusal;
        bool checked = false;
    };
    static QList<Value> checkedValues(KxServer &server, const QString &businessObject, const QString &dataSet,
                                      MemTable &list, const MemTable &cdsData, bool payment);
    void checkValues(QList<Value> &values, int physicalRow, DocumentRowCheck &check);
    QString refusalOf(Value &value, const QString &text);

    const MemTable &m_data;
    QList<Value> m_header;
    QList<Value> m_lines;
};
