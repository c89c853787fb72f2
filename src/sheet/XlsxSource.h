#pragma once

#include "CellText.h"
#include "SheetSource.h"
#include "ZipArchive.h"

#include <QHash>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Office Open XML workbooks (.xlsx, .xlsm) read straight from the archive: the sheet XML streams
// through a pull parser; only the shared strings and the number formats are kept in memory.
class XlsxSource : public SheetSource
{
public:
    explicit XlsxSource(const QString &fileName);
    // A workbook held in memory (the buffer must outlive the source).
    explicit XlsxSource(const QByteArray &buffer);
    // The file's bytes, read whole by the caller and kept here; messages name the file.
    XlsxSource(const QString &fileName, QByteArray bytes);

    QStringList sheetNames() override;
    void readRows(int sheet, const RowHandler &onRow) override;
    void readRowsUtf8(int sheet, const Utf8RowHandler &onRow) override;
    QByteArrayView lastingText() const override;
    int activeSheet() const { return m_activeSheet; }
    bool date1904() const { return m_date1904; }

private:
    void load();
    void refuseOtherPackages() const;
    void readWorkbook(const QString &path);
    struct Relations;
    Relations readRelations(const QString &partPath) const;
    // The target of the relation under key (an id, or "type:" and a type); empty when none.
    QString relationTarget(const Relations &relations, QStringView key) const;
    void readStyles(const QString &path);
    void readSharedStrings(const QString &path);
    void endSharedString(size_t start, bool utf8);
    QByteArrayView sharedString(size_t index) const;
    // The shared string a cell's raw value (bytes from start) refers to; a null view when the
    // value is no index of one. utf8 is false when the string's text is not UTF-8.
    QByteArrayView sharedCell(const std::string &bytes, size_t start, bool *utf8) const;
    QString resolve(const QString &base, const QString &target) const;
    // type: the cell's t attribute when one letter ('n' when absent), 'i' inline, 't' formula text.
    QString cellText(char type, int style, const QString &value) const;
    // What keeps a cell's value from arriving as its text.
    enum class CellFault { None, NotUtf8, PastTheCalendar };
    // Replaces the raw value at the end of bytes (from start) with the cell's text as UTF-8.
    CellFault cellUtf8(char type, int style, bool inlineText, std::string &bytes, size_t start);

    // A relation as its part states it, the target not yet resolved; external ones left out.
    struct Relation
    {
        QString id;
        QString type; // the last part of the type's URI ("styles")
        QString target;
    };
    // A part's relations and the folder their targets are relative to.
    struct Relations
    {
        QString folder;
        std::vector<Relation> list;
    };
    struct WorkbookPart
    {
        bool date1904 = false;
        int activeSheet = 0;
        std::vector<std::pair<QString, QString>> sheets; // relation id and name
    };

    struct DayText
    {
        int day = -1;
        char text[10];
    };

    QByteArray m_bytes; // the workbook's bytes when it was read whole; before m_zip, which reads them
    std::unique_ptr<ZipArchive> m_zip;
    QStringList m_names;
    QStringList m_sheetParts;
    std::string m_sharedText;         // the shared strings as UTF-8, one after another
    std::vector<size_t> m_sharedEnds; // where each ends in m_sharedText
    std::vector<size_t> m_notUtf8;    // the shared strings whose text is not UTF-8, ascending
    std::vector<CellText::NumberKind> m_styleKinds;
    bool m_date1904 = false;
    int m_activeSheet = 0;
    bool m_sharedLoaded = false;
    QString m_sharedPath;
    std::array<DayText, 64> m_dayTexts; // recent whole-day dates and their texts
};
