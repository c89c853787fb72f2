#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The record kinds of the document import window, one row each, with everything that depends on
// the kind: the caption the menu hands over, the posting path, the option box, the host objects,
// the link between the document list and the loaded rows, and the lookup columns shown. Kinds are
// upper case and compare exactly.

// Which routine "&4. Post To A/c" runs.
enum class DocumentPoster { PostToAcc, PostToAccPM, PostToAccCNKO, PostToAccDRCR, PostToAccGLStk };

// The check box cxCBIsOpening: hidden, or shown with one of three captions.
enum class OpeningBox { Hidden, NoBranchInfo, IsOpening, SystemAutoDetail };

// How the loaded rows are grouped under the documents of the document list.
struct DocumentLink
{
    QString target;       // master target whose mapped source column indexes the loaded rows
    bool withCompany = false; // the rows' index is that column then _CoCode
    QString masterFields; // fields of cdsDocNo the rows link to ("DocNo", "Code" or "DocNo;Code")
};

struct DocumentKind
{
    QString bizType;
    QString caption;        // lCaption of the menu item
    bool isMaster = false;  // opened as "- New": customers and suppliers with their branches
    DocumentPoster poster = DocumentPoster::PostToAcc;
    OpeningBox openingBox = OpeningBox::Hidden; // with the kind's own isMaster
    bool autoKnockOffItem = false;              // "Auto &KnockOff..." shown
    QString bizMaster;      // "AR_CUSTOMER" or "AP_SUPPLIER": the company master of the lookups
    QString businessObject; // the host business object: the BizType without "_KO"
    QString detailDataSet;  // "cdsKnockOff", "cdsBranch" or "cdsDocDetail"
    bool transferRows = false;    // the detail list ends with "FromDocNo" and "FromSeqNo"
    bool knockOffMapPass = false; // a third automatic mapping onto the detail list with "KO"
    DocumentLink link;
    bool showCoCode = false;      // _CoCode visible in the data grid
    bool showItemColumns = false; // _ItemCode and _UOM visible
    bool showTransferColumns = false; // _FromDocKey, _FromDtlKey and _OSQty visible

    // The option box as creation leaves it when the window is opened with this IsMaster: the
    // "- New" flag of an unattended entry need not agree with the kind's own.
    OpeningBox openingBoxWhen(bool isMaster) const;
};

// What a kind's family, the first two letters of its BizType, settles for every kind of it: the
// one place that reads those letters for what they mean.
struct KindFamily
{
    QString prefix;    // "AR", "AP", "SL", "PH", "GL", "ST", "PD"; also how Kestrix's tables of the family begin
    QString bizMaster; // the company master its documents name: "AR_CUSTOMER" or "AP_SUPPLIER"
    enum class Side { Sales, Purchase, None };
    Side side;         // customers' and sales documents, or suppliers' and purchase documents
    bool trade;        // sales or purchase documents, whose lines may be taken from earlier documents
    bool stock;        // stock documents
    bool itemLines;    // lines name items
    bool stockLines;   // lines move stock (batches and locations)
    bool showCoCode;   // _CoCode visible in the data grid
    bool showItemColumns; // _ItemCode and _UOM visible
    bool showTransferColumns; // _FromDocKey, _FromDtlKey and _OSQty visible
};

namespace DocumentKinds {

// The family of a BizType ("_KO" kinds in their documents' family); a BizType of no family gets
// one that names suppliers and nothing else.
const KindFamily &familyOf(const QString &bizType);

// All 39 kinds, in the order of the menus' kind table.
const QList<DocumentKind> &all();
// The kind of a BizType compared exactly; null for a BizType the window does not serve.
const DocumentKind *find(const QString &bizType);

// Whether the kind is a payment or refund (posted by PostToAccPM).
bool isPayment(const QString &bizType);

// The document types a payment, refund or credit note of the base kind knocks off, as Kestrix
// lists them in "cdsKnockOff" (exact codes); none for the other kinds.
QStringList knockOffTypes(const QString &baseKind);

// The caption of the option box; empty for Hidden.
QString openingBoxCaption(OpeningBox box);
// The option that remembers the box ("NoDtl-" + BizType) for the "- New" kinds; empty otherwise.
QString openingBoxOption(const DocumentKind &kind, bool isMaster);

} // namespace DocumentKinds
