#pragma once

#include "TXMLDatabaseType.h"

// A `Database` entry whose DBPassword reads and writes the plain password; the file keeps it
// enciphered under the installation's pass phrase (TCryptoSymmetricPassword).
class TXMLDatabaseType_Encrypt : public TXMLDatabaseType
{
public:
    TXMLDatabaseType_Encrypt(const QDomElement &node, const QString &passPhrase);

    // Both throw AppError when the installation has no pass phrase. A stored text that was not
    // enciphered under this pass phrase reads as unreadable or empty text, never as an error.
    QString DBPassword() const override;
    void SetDBPassword(const QString &value) override;

private:
    QString m_passPhrase;
};

// The pass phrase of the database-list file's passwords, or AppError when there is none.
const QString &RequireDcfPassPhrase(const QString &passPhrase);
