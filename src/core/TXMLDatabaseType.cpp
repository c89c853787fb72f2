/*
 * Maps each property of a database entry to the XML attribute of the same name, using the read and
 * write helpers of TXMLNode. Nothing is cached: a getter reads the element on each call and a
 * setter changes it at once.
 */
#include "TXMLDatabaseType.h"

QString TXMLDatabaseType::CompanyName() const { return readText(QStringLiteral("CompanyName")); }
QString TXMLDatabaseType::Remark() const { return readText(QStringLiteral("Remark")); }
QString TXMLDatabaseType::DBUsername() const { return readText(QStringLiteral("DBUsername")); }
// Returns the attribute as stored. TXMLDatabaseType_Encrypt overrides this and calls it to fetch
// the enciphered text.
QString TXMLDatabaseType::DBPassword() const { return readText(QStringLiteral("DBPassword")); }
QString TXMLDatabaseType::Database() const { return readText(QStringLiteral("Database")); }
// Throws AppError when the entry has no Version, where the text getters return an empty text.
int TXMLDatabaseType::Version() const { return readInteger(QStringLiteral("Version")); }
QString TXMLDatabaseType::Logo() const { return readText(QStringLiteral("Logo")); }

void TXMLDatabaseType::SetCompanyName(const QString &value) { writeText(QStringLiteral("CompanyName"), value); }
void TXMLDatabaseType::SetRemark(const QString &value) { writeText(QStringLiteral("Remark"), value); }
void TXMLDatabaseType::SetDBUsername(const QString &value) { writeText(QStringLiteral("DBUsername"), value); }
void TXMLDatabaseType::SetDBPassword(const QString &value) { writeText(QStringLiteral("DBPassword"), value); }
void TXMLDatabaseType::SetDatabase(const QString &value) { writeText(QStringLiteral("Database"), value); }
void TXMLDatabaseType::SetVersion(int value) { writeInteger(QStringLiteral("Version"), value); }
void TXMLDatabaseType::SetLogo(const QString &value) { writeText(QStringLiteral("Logo"), value); }
