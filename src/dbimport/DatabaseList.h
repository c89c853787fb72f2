#pragma once

#include <QList>
#include <QString>

class MemTable;

// Kestrix's database-list file as the direct database window reads it: the list's server and
// folder and one entry per company database, passwords deciphered.
struct DatabaseList
{
    struct Entry
    {
        QString database;
        QString companyName;
        QString remark;
        QString dbUser;
        QString dbPassword;
    };

    QString server; // blank: the companies are opened embedded on this computer
    QString folder;
    QList<Entry> entries;

    // Reads the file with the installation's pass phrase; an unreadable file raises AppError.
    static DatabaseList load(const QString &dcfPath, const QString &passPhrase);

    // The window's cdsDCF: Database, CompanyName, Remark, DBUN, DBPW.
    static void defineTable(MemTable &cdsDCF);
    // Empties cdsDCF and appends one row per entry; the first row becomes current.
    void fill(MemTable &cdsDCF) const;
};
