/*
 * Reads the sheets of an .xlsx package as rows of the texts the cells show. Making the object
 * follows the package's relations to the workbook part and takes the sheet names, their parts, the
 * date system and the kinds of the cell styles; the shared strings wait until a sheet is first
 * read. Rows are then scanned as a stream: a cell's raw value is appended to the row's buffer,
 * turned into its text in place, and handed over as a view when the row ends. Shared strings are
 * pointed at, not copied, so their buffer must stay unchanged while rows are in use.
 */
#include "XlsxSource.h"

#include "AppError.h"
#include "EntryReadAhead.h"
#include "PartMemo.h"
#include "SheetXmlScanner.h"
#include "XmlEntryReader.h"

#include <QDir>
#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The last column, XFD, is number 16384 counted from 1, so an index must stay below this.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// Room made for the shared strings at once; a larger part grows its room as it is read.
constexpr qint64 kMaxSharedReserve = qint64(64) << 20;

// Cell texts escape control characters as _xHHHH_ (and a literal "_x" as _x005F_).
QString unescape(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so the one at i + 6 must exist. "_x005F_x000D_"
        // becomes "_x000D_": the first escape gives "_" and reading goes on behind it, so the text
        // it protects is not resolved a second time.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// A cell's text as UTF-8; whole is false when an escape left half of a surrogate pair in it, which
// has no UTF-8 form: such a text is refused as any other text that is not UTF-8.
QByteArray wholeUtf8(const QString &text, bool &whole)
{
    // Stateless has each text judged as complete in itself, with nothing carried over to a later
    // call.
    QStringEncoder toUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray utf8 = toUtf8.encode(text);
    whole = !toUtf8.hasError();
    return utf8;
}

// Column index from 0 of a reference such as "AB12"; -1 when it has no letters.
int columnOf(QByteArrayView ref)
{
    int column = 0;
    int letters = 0;
    for (const char c : ref) {
        // Letters count as digits from 1 to 26 in base 26: "AB12" gives 1, then 1 * 26 + 2 = 28,
        // so index 27. The first digit of the row ends the loop.
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
        // Three letters reach 18,278 at most, so the int cannot overflow. A fourth gives a column
        // that startCell refuses.
        if (++letters > 3)
            return kMaxColumns;
    }
    return letters == 0 ? -1 : column - 1;
}

// A stored number (QString::toDouble goes through the locale machinery, many times slower).
bool parseNumber(const QString &text, double &number)
{
    char buffer[64];
    // A text too long for the buffer counts as no number, and cellText then shows it as it is
    // stored.
    if (text.size() >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 127)
            return false;
        buffer[i] = char(c);
    }
    const char *end = buffer + text.size();
    const auto [ptr, error] = std::from_chars(buffer, end, number);
    // The whole text has to be used up: "12abc" stops before the end and is no number, nor is an
    // empty text.
    return error == std::errc() && ptr == end;
}

// A non-negative decimal attribute; -1 when it is not one.
int toInt(QByteArrayView text)
{
    // Nine digits make at most 999,999,999, which fits an int, so the loop needs no overflow
    // check.
    if (text.isEmpty() || text.size() > 9)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// name() leaves out the namespace prefix, so files that write their elements with one are read as
// well.
bool isName(const QXmlStreamReader &xml, const char *name)
{
    return xml.name() == QLatin1String(name);
}

} // namespace

XlsxSource::XlsxSource(const QString &fileName) : m_zip(std::make_unique<ZipArchive>(fileName))
{
    load();
}

XlsxSource::XlsxSource(const QByteArray &buffer) : m_zip(std::make_unique<ZipArchive>(buffer))
{
    load();
}

// The archive is built on the member, not on the parameter, whose content has been moved away by
// then.
XlsxSource::XlsxSource(const QString &fileName, QByteArray bytes)
    : m_bytes(std::move(bytes)), m_zip(std::make_unique<ZipArchive>(m_bytes, fileName))
{
    load();
}

QString XlsxSource::resolve(const QString &base, const QString &target) const
{
    // In folder "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while
    // "/xl/styles.xml" starts at the package's root and only loses its slash below, as entry names
    // have none.
    QString path = target.startsWith(QLatin1Char('/')) || base.isEmpty() ? QDir::cleanPath(target)
                                                                         : QDir::cleanPath(base + QLatin1Char('/') + target);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (m_zip->contains(path))
        return path;
    // Some writers differ from the relations in the letter case of part names.
    const QString alike = m_zip->entryNamedAlike(path);
    // Without a match the path comes back all the same, so callers that can do without the part
    // ask the archive for it first.
    return alike.isEmpty() ? path : alike;
}

XlsxSource::Relations XlsxSource::readRelations(const QString &partPath) const
{
    const int slash = partPath.lastIndexOf(QLatin1Char('/'));
    Relations relations;
    relations.folder = slash < 0 ? QString() : partPath.left(slash);
    // The relations of "xl/workbook.xml" lie in "xl/_rels/workbook.xml.rels"; an empty part path
    // gives "_rels/.rels", those of the package itself.
    const QString relsPath = (relations.folder.isEmpty() ? QString() : relations.folder + QLatin1Char('/'))
        + QStringLiteral("_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
    if (!m_zip->contains(relsPath))
        return relations;
    // Targets are resolved against this package's entries, never kept: another package may hold
    // the same relations over entries named in another letter case.
    thread_local PartMemo<std::vector<Relation>> memo;
    relations.list = memo.get(*m_zip, relsPath, [&] {
        std::vector<Relation> found;
        XmlEntryReader reader(*m_zip, relsPath);
        while (reader.nextStart()) {
            const QXmlStreamReader &xml = reader.xml();
            if (!isName(xml, "Relationship"))
                continue;
            const QXmlStreamAttributes attrs = xml.attributes();
            // An external target lies outside the package, so there is no entry it could be
            // resolved to.
            if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            // Of the type only the last segment is kept, such as "styles": the transitional and
            // strict forms of the standard differ in what comes before it.
            found.push_back({attrs.value(QLatin1String("Id")).toString(),
                             attrs.value(QLatin1String("Type")).toString().section(QLatin1Char('/'), -1),
                             attrs.value(QLatin1String("Target")).toString()});
        }
        return found;
    });
    return relations;
}

// Keys are ids, or "type:" and a type; a later relation under the same key stands. Only the
// targets asked for are resolved: the others (properties, themes) are never read.
QString XlsxSource::relationTarget(const Relations &relations, QStringView key) const
{
    const bool byType = key.startsWith(u"type:");
    // Going backwards makes the first match the last one in the file.
    for (auto it = relations.list.crbegin(); it != relations.list.crend(); ++it) {
        if (it->id == key || (byType && it->type == key.mid(5)))
            return resolve(relations.folder, it->target);
    }
    return QString();
}

void XlsxSource::load()
{
    refuseOtherPackages();
    const Relations root = readRelations(QString());
    QString workbook = relationTarget(root, u"type:officeDocument");
    // Without a usable relation the workbook part is looked for under its customary name.
    if (workbook.isEmpty() || !m_zip->contains(workbook))
        workbook = resolve(QString(), QStringLiteral("xl/workbook.xml"));
    if (!m_zip->contains(workbook))
        throw AppError(QStringLiteral("The file is not a workbook: it has no workbook part."));
    readWorkbook(workbook);
}

// Zip packages that are no Office Open XML workbook, told apart before their parts are read as
// XML (which would call them damaged).
void XlsxSource::refuseOtherPackages() const
{
    const auto unsupported = [this](const QString &what) {
        return AppError(QStringLiteral("The workbook %1 cannot be read: it is %2, a format that is not supported. Save it in "
                                       "the spreadsheet program as an Excel workbook (.xlsx) and load that.")
                            .arg(m_zip->fileName(), what));
    };
    if (m_zip->contains(QStringLiteral("mimetype"))) {
        // An OpenDocument package starts with this small entry naming its kind.
        QByteArray kind(128, Qt::Uninitialized);
        // read() tells how many bytes it filled; the rest of the buffer is uninitialized and is
        // cut off.
        kind.truncate(qsizetype(m_zip->open(QStringLiteral("mimetype"))->read(kind.data(), kind.size())));
        // Comparing only the start also catches the template kind, whose name goes on after
        // "spreadsheet".
        if (kind.trimmed().startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            throw unsupported(QStringLiteral("an OpenDocument spreadsheet (.ods)"));
    }
    if (m_zip->contains(QStringLiteral("xl/workbook.bin")))
        throw unsupported(QStringLiteral("a binary workbook (.xlsb)"));
}

void XlsxSource::readWorkbook(const QString &path)
{
    const Relations relations = readRelations(path);
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    thread_local PartMemo<WorkbookPart> memo;
    // The lambda takes only what the part itself says and leaves relation ids unresolved, because
    // the memo can answer for another package with the same part.
    const WorkbookPart workbook = memo.get(*m_zip, path, [&] {
        WorkbookPart read;
        XmlEntryReader reader(*m_zip, path);
        while (reader.nextStart()) {
            const QXmlStreamReader &xml = reader.xml();
            const QXmlStreamAttributes attrs = xml.attributes();
            if (isName(xml, "workbookPr")) {
                // Without the attribute the flag stays false, which means the 1900 date system.
                const auto value = attrs.value(QLatin1String("date1904"));
                read.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (isName(xml, "workbookView")) {
                read.activeSheet = attrs.value(QLatin1String("activeTab")).toInt();
            } else if (isName(xml, "sheet")) {
                QString id;
                // The id is found by its local name, whatever prefix the file gives the relations
                // namespace. The sheet's own "sheetId" is another name and does not match.
                for (const QXmlStreamAttribute &attr : attrs) {
                    if (attr.name() == QLatin1String("id"))
                        id = attr.value().toString();
                }
                read.sheets.push_back({id, attrs.value(QLatin1String("name")).toString()});
            }
        }
        return read;
    });
    m_date1904 = workbook.date1904;
    m_activeSheet = workbook.activeSheet;
    for (const auto &[id, name] : workbook.sheets) {
        QString part = relationTarget(relations, id);
        // A sheet whose id leads nowhere gets the customary part for its position: the second one
        // "worksheets/sheet2.xml". The count works because each sheet adds its name only after
        // this.
        if (part.isEmpty())
            part = resolve(folder, QStringLiteral("worksheets/sheet%1.xml").arg(m_names.size() + 1));
        // Names and parts grow together, so one sheet number serves for both lists.
        m_names << name;
        m_sheetParts << part;
    }
    if (m_names.isEmpty())
        throw AppError(QStringLiteral("The workbook has no sheets."));
    // The stored tab may lie outside the list; the first sheet then stands in for it.
    if (m_activeSheet < 0 || m_activeSheet >= m_names.size())
        m_activeSheet = 0;
    const QString styles = relationTarget(relations, u"type:styles");
    if (!styles.isEmpty() && m_zip->contains(styles))
        readStyles(styles);
    // Only the path is settled here. Whether the part exists is asked when the strings are first
    // needed.
    m_sharedPath = relationTarget(relations, u"type:sharedStrings");
    if (m_sharedPath.isEmpty())
        m_sharedPath = resolve(folder, QStringLiteral("sharedStrings.xml"));
}

void XlsxSource::readStyles(const QString &path)
{
    thread_local PartMemo<std::vector<CellText::NumberKind>> memo;
    m_styleKinds = memo.get(*m_zip, path, [&] {
        // One kind for each xf of cellXfs, in file order: a cell's "s" attribute is an index into
        // this list.
        std::vector<CellText::NumberKind> kinds;
        QHash<int, QString> codes;
        XmlEntryReader reader(*m_zip, path);
        // Other lists in the part, such as cellStyleXfs, hold xf elements too. Counting those
        // would shift the index of every cell style, which is why the end of cellXfs has to be
        // seen as well.
        bool inCellXfs = false;
        while (reader.next()) {
            const QXmlStreamReader &xml = reader.xml();
            if (xml.isEndElement() && isName(xml, "cellXfs"))
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes attrs = xml.attributes();
            if (isName(xml, "numFmt")) {
                codes.insert(attrs.value(QLatin1String("numFmtId")).toInt(), attrs.value(QLatin1String("formatCode")).toString());
            } else if (isName(xml, "cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && isName(xml, "xf")) {
                const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                // A code the file defines outweighs the built-in meaning of its id: -1 is passed
                // instead of the id, so the code decides. An id without a code is passed as it is.
                kinds.push_back(CellText::kindOfFormat(codes.contains(id) ? -1 : id, codes.value(id)));
            }
        }
        return kinds;
    });
}

// Shared strings go through the sheet's scanner rather than a general XML reader, which would
// cost more than the sheet itself: an item's text is its <t> elements joined (the runs of rich
// text), phonetic runs left out, _xHHHH_ escapes resolved.
void XlsxSource::readSharedStrings(const QString &path)
{
    m_sharedLoaded = true;
    // A workbook without shared strings is valid. Should a cell refer to one all the same,
    // cellText finds the table empty and refuses it.
    if (!m_zip->contains(path))
        return;
    auto entry = m_zip->open(path);
    // The texts are shorter than their XML: room for them at once spares copying them as they grow
    // (pages of the room left over are never touched).
    m_sharedText.reserve(size_t(std::min<qint64>(entry->size(), kMaxSharedReserve)));
    EntryReadAhead ahead(*entry);
    SheetXmlScanner xml([&ahead](char *data, qint64 maxSize) { return ahead.read(data, maxSize); }, path);
    using Token = SheetXmlScanner::Token;
    bool inTable = false;
    while (true) {
        // The quick way takes an item in one step. An item it does not take is read token by token
        // below, with the same result kept through endSharedString.
        if (inTable && xml.nextStringItem()) {
            const size_t start = m_sharedText.size();
            endSharedString(start, xml.appendXmlText(m_sharedText));
            continue;
        }
        Token token = xml.next();
        if (token == Token::EndOfDocument)
            break;
        if (token == Token::End && xml.is("sst"))
            inTable = false;
        if (token != Token::Start)
            continue;
        if (xml.is("sst")) {
            inTable = true;
            const int count = toInt(xml.attribute("uniqueCount"));
            // The stated count serves only to make room, so it may be wrong; the upper bound keeps
            // an absurd one from claiming memory.
            if (count > 0 && count < 16 * 1024 * 1024)
                m_sharedEnds.reserve(size_t(count));
            continue;
        }
        if (!xml.is("si"))
            continue;
        const size_t start = m_sharedText.size();
        bool utf8 = true;
        // Open elements, the <si> included. In <si><r><t> the depth reaches 3 and textDepth 1;
        // </t> brings them to 2 and 0, so text between the runs is not taken.
        int depth = 1;
        int textDepth = 0; // above 0 within a <t>, whose children's texts count too
        while (depth > 0) {
            token = xml.next();
            if (token == Token::Start) {
                // skipElement also consumes the end tag, so neither depth changes.
                if (textDepth == 0 && (xml.is("rPh") || xml.is("phoneticPr"))) {
                    xml.skipElement();
                    continue;
                }
                ++depth;
                if (textDepth > 0 || xml.is("t"))
                    ++textDepth;
            } else if (token == Token::End) {
                --depth;
                if (textDepth > 0)
                    --textDepth;
            } else if (token == Token::Text && textDepth > 0) {
                utf8 = xml.appendXmlText(m_sharedText) && utf8;
            }
        }
        endSharedString(start, utf8);
    }
}

// The text of the item that starts at start in m_sharedText is complete: its escapes are resolved.
// An item that is not UTF-8 keeps no text; the cell that uses it refuses the sheet.
void XlsxSource::endSharedString(size_t start, bool utf8)
{
    // The search begins at start, so the items before this one are not looked through again.
    if (utf8 && m_sharedText.find("_x", start) != std::string::npos) {
        bool whole = true;
        const QByteArray unescaped =
            wholeUtf8(unescape(QString::fromUtf8(m_sharedText.data() + start, qsizetype(m_sharedText.size() - start))), whole);
        utf8 = whole;
        // The unescaped text is a copy of its own, so the raw one can be cut off before it is
        // appended.
        m_sharedText.resize(start);
        m_sharedText.append(unescaped.constData(), size_t(unescaped.size()));
    }
    if (!utf8) {
        m_sharedText.resize(start);
        // The size of m_sharedEnds is this item's index, as its end is not yet added. Items come
        // in order, so the list is sorted, which the binary search in sharedCell needs.
        m_notUtf8.push_back(m_sharedEnds.size());
    }
    // A refused item gets an end as well, or every later index would be off by one.
    m_sharedEnds.push_back(m_sharedText.size());
}

// Finds the shared string for the index written in bytes from start. A null view means that the
// index is not plain digits or does not exist; cellText then tries it again and reports the
// damage. An empty shared string still has a data pointer, so it is not taken for a missing one.
QByteArrayView XlsxSource::sharedCell(const std::string &bytes, size_t start, bool *utf8) const
{
    const int index = toInt(QByteArrayView(bytes.data() + start, qsizetype(bytes.size() - start)));
    *utf8 = m_notUtf8.empty() || !std::binary_search(m_notUtf8.begin(), m_notUtf8.end(), size_t(index));
    return index >= 0 && size_t(index) < m_sharedEnds.size() ? sharedString(size_t(index)) : QByteArrayView();
}

// All shared texts in one view, with which a caller can tell the cells that point into them from
// those in the row's buffer. It is empty until a sheet has been read.
QByteArrayView XlsxSource::lastingText() const
{
    return QByteArrayView(m_sharedText.data(), qsizetype(m_sharedText.size()));
}

QByteArrayView XlsxSource::sharedString(size_t index) const
{
    // A string starts where the one before it ends. With ends 3, 3 and 8, string 1 is empty and
    // string 2 takes bytes 3 to 7. The index must exist; callers check it.
    const size_t start = index == 0 ? 0 : m_sharedEnds[index - 1];
    return QByteArrayView(m_sharedText.data() + start, qsizetype(m_sharedEnds[index] - start));
}

QStringList XlsxSource::sheetNames()
{
    return m_names;
}

// The general way from a stored value to the text shown, by cell type. For a number with a value,
// a null result means a date beyond the calendar, which cellUtf8 turns into a fault.
QString XlsxSource::cellText(char type, int style, const QString &value) const
{
    if (type == 'n') {
        if (value.isEmpty())
            return value;
        double number = 0;
        // What is not a number after all is shown as it is stored.
        if (!parseNumber(value, number))
            return value;
        // A cell without a style, or with one outside the list, counts as a plain number.
        const auto kind = style >= 0 && size_t(style) < m_styleKinds.size() ? m_styleKinds[size_t(style)]
                                                                             : CellText::NumberKind::Number;
        if (kind == CellText::NumberKind::Number)
            return CellText::general(value, number);
        return CellText::serial(number, kind, m_date1904);
    }
    if (type == 's') {
        bool ok = false;
        // Trimming accepts an index with spaces around it, which sharedCell leaves to this path.
        const qint64 index = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("The workbook is damaged: a cell refers to a shared string by something other than its number."));
        if (index < 0 || size_t(index) >= m_sharedEnds.size())
            throw AppError(QStringLiteral("The workbook is damaged: a cell refers to shared string %1, which does not exist.")
                               .arg(index));
        return QString::fromUtf8(sharedString(size_t(index)));
    }
    if (type == 'b')
        return CellText::boolean(value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true"));
    if (type == 'd')
        return CellText::fromIso(value);
    return unescape(value);
}

// Replaces the raw value, which runs from start to the end of bytes, by the text the cell shows.
// On a fault bytes is left as it was, since the error message quotes the raw value.
XlsxSource::CellFault XlsxSource::cellUtf8(char type, int style, bool inlineText, std::string &bytes, size_t start)
{
    const QByteArrayView raw(bytes.data() + start, qsizetype(bytes.size() - start));
    const auto hasEscape = [&raw] {
        for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
            if (raw[i] == '_' && raw[i + 1] == 'x')
                return true;
        }
        return false;
    };
    // A cell without a value (<v/>, or no <v> at all) is empty whatever its type says.
    if (raw.isEmpty())
        return CellFault::None;
    // The common cells are settled on their bytes; the rest take the general path.
    if (inlineText || (type != 'n' && type != 's' && type != 'b' && type != 'd')) {
        // Without an escape the raw bytes are the text already, and nothing is converted.
        if (!hasEscape())
            return CellFault::None;
    } else if (type == 'n') {
        const auto kind = style >= 0 && size_t(style) < m_styleKinds.size() ? m_styleKinds[size_t(style)]
                                                                             : CellText::NumberKind::Number;
        // A number already written the way General shows it needs no change.
        if (kind == CellText::NumberKind::Number && CellText::isGeneralForm(raw))
            return CellFault::None;
        // Dates and times are first tried on their bytes. A longer value, or one that is no
        // number, goes on to the general path below.
        if (kind != CellText::NumberKind::Number && raw.size() < 64) {
            // Whole days, the common dates, are read without the general number parser.
            const int days = toInt(raw);
            double number = days;
            bool parsed = days >= 0;
            if (!parsed) {
                const auto [ptr, error] = std::from_chars(raw.data(), raw.data() + raw.size(), number);
                parsed = error == std::errc() && ptr == raw.data() + raw.size();
            }
            // Whole days repeat down a column: their texts are remembered for a while.
            DayText *remembered = days >= 0 && kind == CellText::NumberKind::Date
                ? &m_dayTexts[size_t(days) % m_dayTexts.size()]
                : nullptr;
            // Several days share a slot, so the day is compared before its text is used.
            if (remembered && remembered->day == days) {
                bytes.resize(start);
                bytes.append(remembered->text, sizeof remembered->text);
                return CellFault::None;
            }
            char text[24];
            const int length = parsed ? CellText::serialAscii(number, kind, m_date1904, text) : -1;
            // Only a text that fills the slot exactly is stored, so a hit can append the whole
            // slot without a length beside it.
            if (remembered && length == int(sizeof remembered->text)) {
                remembered->day = days;
                std::memcpy(remembered->text, text, sizeof remembered->text);
            }
            // A negative length means no text was made here. The general path then decides between
            // a text and a fault.
            if (length >= 0) {
                bytes.resize(start);
                bytes.append(text, size_t(length));
                return CellFault::None;
            }
        }
    }
    // A copy of the raw bytes, taken before bytes is cut, since raw points into it.
    const QString value = QString::fromUtf8(raw);
    const QString text = inlineText ? unescape(value) : cellText(type, style, value);
    if (type == 'n' && text.isNull())
        return CellFault::PastTheCalendar;
    bool whole = true;
    const QByteArray utf8 = wholeUtf8(text, whole);
    if (!whole)
        return CellFault::NotUtf8;
    bytes.resize(start);
    bytes.append(utf8.constData(), size_t(utf8.size()));
    return CellFault::None;
}

void XlsxSource::readRows(int sheet, const RowHandler &onRow)
{
    QStringList cells;
    readRowsUtf8(sheet, [&](int row, std::span<const QByteArrayView> texts) {
        cells.clear();
        // An empty cell and one the row does not hold both become a null string.
        for (const QByteArrayView text : texts)
            cells.append(text.isEmpty() ? QString() : QString::fromUtf8(text));
        // The handler's answer is passed on, so false ends the scan here too.
        return onRow(row, cells);
    });
}

// Calls onRow for each row element in file order, so rows the file leaves out are skipped, not
// reported as empty. Views into the row's buffer end with the call; those into the shared strings
// do not.
void XlsxSource::readRowsUtf8(int sheet, const Utf8RowHandler &onRow)
{
    if (sheet < 0 || sheet >= m_sheetParts.size())
        throw AppError(QStringLiteral("The workbook has no sheet number %1.").arg(sheet + 1));
    // Loaded once, before any row: views into the shared strings would dangle if their buffer grew
    // later.
    if (!m_sharedLoaded)
        readSharedStrings(m_sharedPath);
    auto entry = m_zip->open(m_sheetParts.at(sheet));
    EntryReadAhead ahead(*entry);
    SheetXmlScanner xml([&ahead](char *data, qint64 maxSize) { return ahead.read(data, maxSize); }, m_sheetParts.at(sheet));
    using Token = SheetXmlScanner::Token;
    // The row's cell texts one after another, and where each column's text lies in them.
    std::string bytes;
    // A cell's text lies in bytes (from start) or, for a shared string, in the shared strings.
    struct Span
    {
        // Offsets are kept, not pointers, because bytes can move while further cells are appended.
        // The shared strings no longer move, so a pointer is enough there.
        const char *shared = nullptr;
        size_t start = 0;
        size_t length = 0;
    };
    std::vector<Span> spans;
    std::vector<QByteArrayView> cells;
    int row = -1;
    bool inData = false;
    bool inRow = false;
    // A cell's column, type and style from its attributes; its text is then appended to bytes.
    int column = 0;
    char type = 'n';
    int style = -1;
    const auto startCell = [&](QByteArrayView ref, QByteArrayView typeText, QByteArrayView styleText) {
        // A cell without a reference follows the last column so far. Only the letters are used;
        // the row comes from the row element.
        column = ref.isEmpty() ? int(spans.size()) : columnOf(ref);
        if (column < 0)
            column = int(spans.size());
        if (column >= kMaxColumns)
            xml.fail(QStringLiteral("a column reference is out of range"));
        // One-letter types stay as they are and the long names get a letter. The ones cellText has
        // no case for end as text with its escapes resolved.
        type = typeText.size() == 1 ? typeText.at(0)
            : typeText.isEmpty()    ? 'n'
            : typeText == "inlineStr" ? 'i'
            : typeText == "str"     ? 't'
                                    : '?';
        style = styleText.isEmpty() ? -1 : toInt(styleText);
    };
    // A text that is not UTF-8 is damage: nothing of the sheet is read rather than a text changed.
    const auto notUtf8 = [&] {
        throw AppError(QStringLiteral("The sheet \"%1\" is damaged: cell %2 holds text that is not UTF-8.")
                           .arg(m_names.value(sheet), CellText::cellName(row, column)));
    };
    const auto appendText = [&] {
        if (!xml.appendUtf8(bytes))
            notUtf8();
    };
    // Finishes the cell whose raw value was appended from start and enters its span under the
    // column that startCell set.
    const auto endCell = [&](bool inlineText, size_t start) {
        Span span{nullptr, start, 0};
        bool utf8 = true;
        const QByteArrayView shared = inlineText || type != 's' ? QByteArrayView() : sharedCell(bytes, start, &utf8);
        if (!utf8)
            notUtf8();
        // The pointer is tested, not the length, so that an empty shared string counts as found.
        if (shared.data()) {
            // Not copied: the shared strings stay put, and the row cache keeps a reference.
            bytes.resize(start);
            span = {shared.data(), 0, size_t(shared.size())};
        } else {
            const CellFault fault = cellUtf8(type, style, inlineText, bytes, start);
            if (fault == CellFault::NotUtf8)
                notUtf8();
            // The raw value is still in place: a cell that fails keeps it.
            if (fault == CellFault::PastTheCalendar)
                throw AppError(QStringLiteral("The sheet \"%1\" cannot be read: cell %2 holds the date serial %3, which "
                                              "is past 31/12/9999.")
                                   .arg(m_names.value(sheet), CellText::cellName(row, column), QString::fromStdString(bytes.substr(start))));
            span.length = bytes.size() - start;
        }
        if (spans.size() == size_t(column)) {
            spans.push_back(span);
        } else {
            // With 2 spans and a cell in column 5 the list grows to 6, and columns 2 to 4 stay
            // empty. A second cell in the same column replaces the first.
            if (spans.size() < size_t(column))
                spans.resize(size_t(column) + 1);
            spans[size_t(column)] = span;
        }
    };
    SheetXmlScanner::Cell cell;
    for (Token token;;) {
        // Ordinary cells are taken in one step; the others go through the token loop below and end
        // in the same endCell.
        if (inRow && xml.nextCell(cell)) {
            startCell(cell.ref, cell.type, cell.style);
            const size_t start = bytes.size();
            appendText();
            endCell(cell.inlineText, start);
            continue;
        }
        if ((token = xml.next()) == Token::EndOfDocument)
            break;
        if (token == Token::End) {
            if (inRow && xml.is("row")) {
                inRow = false;
                cells.clear();
                for (const Span &span : spans) {
                    // The views are made only now, when the row is complete and bytes no longer
                    // grows.
                    cells.emplace_back(span.length ? QByteArrayView(span.shared ? span.shared : bytes.data() + span.start,
                                                                    qsizetype(span.length))
                                                   : QByteArrayView());
                }
                if (!onRow(row, cells))
                    return;
            } else if (xml.is("sheetData")) {
                inData = false;
            }
            continue;
        }
        if (token != Token::Start)
            continue;
        // Everything before the sheet's data, such as column widths, is passed over.
        if (!inData) {
            inData = xml.is("sheetData");
            continue;
        }
        if (!inRow) {
            if (!xml.is("row")) {
                xml.skipElement();
                continue;
            }
            const QByteArrayView number = xml.attribute("r");
            // A row without a number follows the one before it; row starts at -1, so the first
            // becomes 0. A number that cannot be read gives -2 and is refused below.
            row = number.isEmpty() ? row + 1 : toInt(number) - 1;
            if (row < 0 || row >= kMaxRows)
                xml.fail(QStringLiteral("a row number is out of range"));
            // This ends the views given out for the row before.
            bytes.clear();
            spans.clear();
            inRow = true;
            continue;
        }
        if (!xml.is("c")) {
            xml.skipElement();
            continue;
        }
        startCell(xml.attribute("r"), xml.attribute("t"), xml.attribute("s"));
        const size_t start = bytes.size();
        // Set by an <is> child, so that its content counts as text even when the type attribute
        // says otherwise.
        bool inlineText = false;
        // The cell's children: its value, an inline string, a formula (never evaluated).
        while ((token = xml.next()) != Token::End) {
            if (token == Token::EndOfDocument)
                xml.fail(QStringLiteral("a cell is not closed"));
            if (token != Token::Start)
                continue;
            if (xml.is("v")) {
                // A value may arrive in several pieces; each is appended, and start still marks
                // where the first began.
                while ((token = xml.next()) != Token::End) {
                    if (token == Token::Text)
                        appendText();
                    else if (token == Token::Start)
                        xml.skipElement();
                }
            } else if (xml.is("is")) {
                inlineText = true;
                // Counts open elements from the <is> itself, so that the runs of rich text, each
                // with a <t> of its own, are joined into one text.
                int depth = 1;
                bool inText = false;
                while (depth > 0) {
                    token = xml.next();
                    if (token == Token::Start) {
                        // Reading aids for the characters are not part of the cell's text.
                        if (xml.is("rPh") || xml.is("phoneticPr"))
                            xml.skipElement();
                        else if (xml.is("t"))
                            inText = true, ++depth;
                        else
                            ++depth;
                    } else if (token == Token::End) {
                        --depth;
                        inText = false;
                    } else if (token == Token::Text && inText) {
                        appendText();
                    }
                }
            } else {
                xml.skipElement();
            }
        }
        // Called for a cell without a value as well, so that it keeps its column and the cells
        // after it without a reference fall into the right place.
        endCell(inlineText, start);
    }
}
