#pragma once

#include "FileStamp.h"

#include <QHash>
#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

class MemTable;

// Mapping templates: a mapping list saved as an indented XML data packet in the templates folder.
// Names are found without regard to case, because an unattended run upper-cases the BizType that
// names the file ("SALES.POINTS.OPF.xml" and "Sales.Points.OPF.xml" are one template).
namespace MappingTemplate {

// The path of the folder's file whose name equals fileName without regard to case; when there is
// none, the path the file would get.
QString resolve(const QString &folder, const QString &fileName);

// Writes the list, replacing the template of that name whatever the case of its name.
void save(const MemTable &list, const QString &folder, const QString &fileName);

// Saves as save() does, passing over a list that is what this memo last wrote to a file that is
// still as it left it: an unattended run saves its template at every verification and posting
// of every file, nearly always unchanged.
class SaveMemo
{
public:
    void save(const MemTable &list, const QString &folder, const QString &fileName);

private:
    struct Saved
    {
        std::string content;
        std::optional<FileStamp> stamp;
    };
    QHash<QString, Saved> m_saved; // by path
};

// Replaces the list's structure and rows by the template's; a missing file raises AppError.
void load(MemTable &list, const QString &folder, const QString &fileName);

// Loads as load() does, reading the packet as XML again only when the file's bytes differ from
// those this memo last read there: an unattended run loads its template for every file. A file
// whose stamp had settled when it was read (see FileStamp::settledAt) is not even read again while
// its stamp stays the same.
class LoadMemo
{
public:
    LoadMemo();
    ~LoadMemo();
    void load(MemTable &list, const QString &folder, const QString &fileName);

private:
    struct Read
    {
        QByteArray bytes;
        std::unique_ptr<MemTable> table;
        FileStamp stamp;      // the file's when it was read
        bool settled = false; // the stamp alone shows the file still holds the bytes
    };
    std::map<QString, Read> m_read; // by path
};

} // namespace MappingTemplate
