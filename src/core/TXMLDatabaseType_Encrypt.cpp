/*
 * Puts a cipher step between callers and the stored DBPassword attribute, and leaves the other
 * attributes to the base class.
 */
#include "TXMLDatabaseType_Encrypt.h"

#include "AppError.h"
#include "TCryptoSymmetricPassword.h"

// Returns its own argument, so the reference is valid only as long as the caller's string.
const QString &RequireDcfPassPhrase(const QString &passPhrase)
{
    if (passPhrase.isEmpty())
        throw AppError(QStringLiteral("The pass phrase for the passwords of the database-list file is not set "
                                      "for this installation. Please ask the administrator to set it up."));
    return passPhrase;
}

TXMLDatabaseType_Encrypt::TXMLDatabaseType_Encrypt(const QDomElement &node, const QString &passPhrase)
    : TXMLDatabaseType(node)
    , m_passPhrase(passPhrase)
{
}

QString TXMLDatabaseType_Encrypt::DBPassword() const
{
    return TCryptoSymmetricPassword::Decrypt(RequireDcfPassPhrase(m_passPhrase), TXMLDatabaseType::DBPassword());
}

void TXMLDatabaseType_Encrypt::SetDBPassword(const QString &value)
{
    // The check runs before the write, so without a pass phrase the stored password stays
    // unchanged.
    TXMLDatabaseType::SetDBPassword(TCryptoSymmetricPassword::Encrypt(RequireDcfPassPhrase(m_passPhrase), value));
}
