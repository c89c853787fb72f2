/*
 * Opens, creates and saves the database-list document and puts encryption between its password
 * attributes and the callers. Loading runs from the raw bytes through a DOCTYPE check and the DOM
 * parser to GetDatabaseGroup, which checks or adds the root and binds it to the pass phrase. The
 * password accessors wrap those of the base class, which still handle the stored text.
 */
#include "TXMLDatabaseGroupType_Encrypt.h"

#include "AppError.h"
#include "THash_Password.h"
#include "TCryptoSymmetricPassword.h"
#include "TXMLDatabaseType_Encrypt.h"
#include "TableFile.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

const QString kRootTag = QStringLiteral("DatabaseGroup");

// The file comes from outside: a DTD could define entities, so a document with one is refused
// before the DOM parser sees it.
void refuseDoctype(const QByteArray &content, const QString &fileName)
{
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            throw AppError(QStringLiteral("The database-list file %1 contains a document type declaration, "
                                          "which is not allowed.").arg(fileName));
        // A DTD can stand only before the root element, so the scan may end at the first start
        // tag. Malformed input is left to the DOM parser, whose error carries the line.
        if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::Invalid)
            return;
    }
}

QString lineStart(const QByteArray &content, int lineNumber)
{
    const QList<QByteArray> lines = content.split('\n');
    // Line numbers count from 1; a number outside the content gives an empty text, so building the
    // error message cannot itself fail.
    if (lineNumber < 1 || lineNumber > lines.size())
        return {};
    return QString::fromUtf8(lines.at(lineNumber - 1).trimmed().left(60));
}

QDomDocument parse(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open the database-list file %1: %2").arg(fileName, file.errorString()));
    const QByteArray content = file.readAll();
    refuseDoctype(content, fileName);
    QDomDocument doc;
    QString reason;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so a prefix would stay part of the tag name and fail the later
    // root comparison.
    if (!doc.setContent(content, false, &reason, &line, &column))
        throw AppError(QStringLiteral("The database-list file %1 is not valid XML: %2\nLine: %3\n%4")
                           .arg(fileName, reason, QString::number(line), lineStart(content, line)));
    return doc;
}

} // namespace

TXMLDatabaseGroupType_Encrypt::TXMLDatabaseGroupType_Encrypt(const QDomElement &node, const QString &passPhrase)
    : TXMLDatabaseGroupType(node)
    , m_passPhrase(passPhrase)
{
}

IXMLDatabaseGroupTypePtr TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(const QString &FileName, const QString &passPhrase)
{
    QDomDocument doc = FileName.isEmpty() ? QDomDocument() : parse(FileName);
    return GetDatabaseGroup(doc, passPhrase);
}

IXMLDatabaseGroupTypePtr TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(const QString &passPhrase)
{
    QDomDocument doc;
    // The declaration is appended first because XML allows nothing before it; GetDatabaseGroup
    // then adds the root behind it.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    return GetDatabaseGroup(doc, passPhrase);
}

IXMLDatabaseGroupTypePtr TXMLDatabaseGroupType_Encrypt::GetDatabaseGroup(QDomDocument &Doc, const QString &passPhrase)
{
    QDomElement root = Doc.documentElement();
    if (root.isNull()) {
        root = Doc.createElement(kRootTag);
        Doc.appendChild(root);
    }
    if (root.tagName() != kRootTag)
        throw AppError(QStringLiteral("Interface not supported: the root element of the database-list file is "
                                      "%1, not %2.").arg(root.tagName(), kRootTag));
    return std::make_shared<TXMLDatabaseGroupType_Encrypt>(root, passPhrase);
}

void TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(const IXMLDatabaseGroupType &group, const QString &FileName)
{
    TableFile::save(FileName, group.OwnerDocument().toByteArray(2));
}

QString TXMLDatabaseGroupType_Encrypt::DBPassword() const
{
    // The qualified call fetches the enciphered text; without the qualifier this method would call
    // itself.
    return TCryptoSymmetricPassword::Decrypt(RequireDcfPassPhrase(m_passPhrase), TXMLDatabaseGroupType::DBPassword());
}

void TXMLDatabaseGroupType_Encrypt::SetDBPassword(const QString &value)
{
    TXMLDatabaseGroupType::SetDBPassword(TCryptoSymmetricPassword::Encrypt(RequireDcfPassPhrase(m_passPhrase), value));
}

void TXMLDatabaseGroupType_Encrypt::SetDCFPassword(const QString &value)
{
    // The empty salt does not have the required length, so Create draws a new one and the same
    // password gives a different hash each time.
    TXMLDatabaseGroupType::SetDCFPassword(value.isEmpty() ? QString() : QString(THash_Password::Create(value, QString())));
}

IXMLDatabaseTypePtr TXMLDatabaseGroupType_Encrypt::makeItem(const QDomElement &node) const
{
    // Items, Add and Insert of the base class arrive here, so new and existing entries alike share
    // the root's pass phrase.
    return std::make_shared<TXMLDatabaseType_Encrypt>(node, m_passPhrase);
}
