#include "XlsxSource.h"

#include "AppError.h"
#include "XmlEntryReader.h"

#include <QDir>
#include <QHash>

namespace {

constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

// Cell texts escape control characters as _xHHHH_ (and a literal "_x" as _x005F_).
QString unescape(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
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

// Column index from 0 of a reference such as "AB12"; -1 when it has no letters.
int columnOf(QStringView ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            column = column * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            column = column * 26 + (u - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return kMaxColumns;
    }
    return letters == 0 ? -1 : column - 1;
}

bool isName(const QXmlStreamReader &xml, const char *name)
{
    return xml.name() == QLatin1String(name);
}

// The text of a string item (<si> or <is>): plain <t>, or the runs' <t>; phonetic hints are left out.
QString stringItem(XmlEntryReader &reader, const char *endName)
{
    QString text;
    QXmlStreamReader &xml = reader.xml();
    while (reader.next()) {
        if (xml.isStartElement()) {
            if (isName(xml, "t"))
                text += reader.elementText();
            else if (isName(xml, "rPh") || isName(xml, "phoneticPr"))
                reader.skipElement();
        } else if (xml.isEndElement() && isName(xml, endName)) {
            break;
        }
    }
    return unescape(text);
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

QString XlsxSource::resolve(const QString &base, const QString &target) const
{
    QString path = target.startsWith(QLatin1Char('/')) || base.isEmpty() ? QDir::cleanPath(target)
                                                                         : QDir::cleanPath(base + QLatin1Char('/') + target);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (m_zip->contains(path))
        return path;
    // Some writers differ from the relations in the letter case of part names.
    const QStringList names = m_zip->entryNames();
    for (const QString &name : names) {
        if (name.compare(path, Qt::CaseInsensitive) == 0)
            return name;
    }
    return path;
}

QHash<QString, QString> XlsxSource::readRelations(const QString &partPath) const
{
    const int slash = partPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : partPath.left(slash);
    const QString relsPath = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + partPath.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, QString> relations;
    if (!m_zip->contains(relsPath))
        return relations;
    XmlEntryReader reader(*m_zip, relsPath);
    while (reader.nextStart()) {
        const QXmlStreamReader &xml = reader.xml();
        if (!isName(xml, "Relationship"))
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        const QString id = attrs.value(QLatin1String("Id")).toString();
        const QString type = attrs.value(QLatin1String("Type")).toString();
        const QString target = resolve(folder, attrs.value(QLatin1String("Target")).toString());
        relations.insert(id, target);
        relations.insert(QStringLiteral("type:") + type.section(QLatin1Char('/'), -1), target);
    }
    return relations;
}

void XlsxSource::load()
{
    const QHash<QString, QString> root = readRelations(QString());
    QString workbook = root.value(QStringLiteral("type:officeDocument"));
    if (workbook.isEmpty() || !m_zip->contains(workbook))
        workbook = resolve(QString(), QStringLiteral("xl/workbook.xml"));
    if (!m_zip->contains(workbook))
        throw AppError(QStringLiteral("The file is not a workbook: it has no workbook part."));
    readWorkbook(workbook);
}

void XlsxSource::readWorkbook(const QString &path)
{
    const QHash<QString, QString> relations = readRelations(path);
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    XmlEntryReader reader(*m_zip, path);
    while (reader.nextStart()) {
        const QXmlStreamReader &xml = reader.xml();
        const QXmlStreamAttributes attrs = xml.attributes();
        if (isName(xml, "workbookPr")) {
            const auto value = attrs.value(QLatin1String("date1904"));
            m_date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        } else if (isName(xml, "workbookView")) {
            m_activeSheet = attrs.value(QLatin1String("activeTab")).toInt();
        } else if (isName(xml, "sheet")) {
            QString id;
            for (const QXmlStreamAttribute &attr : attrs) {
                if (attr.name() == QLatin1String("id"))
                    id = attr.value().toString();
            }
            QString part = relations.value(id);
            if (part.isEmpty())
                part = resolve(folder, QStringLiteral("worksheets/sheet%1.xml").arg(m_names.size() + 1));
            m_names << attrs.value(QLatin1String("name")).toString();
            m_sheetParts << part;
        }
    }
    if (m_names.isEmpty())
        throw AppError(QStringLiteral("The workbook has no sheets."));
    if (m_activeSheet < 0 || m_activeSheet >= m_names.size())
        m_activeSheet = 0;
    const QString styles = relations.value(QStringLiteral("type:styles"));
    if (!styles.isEmpty() && m_zip->contains(styles))
        readStyles(styles);
    m_sharedPath = relations.value(QStringLiteral("type:sharedStrings"));
    if (m_sharedPath.isEmpty())
        m_sharedPath = resolve(folder, QStringLiteral("sharedStrings.xml"));
}

void XlsxSource::readStyles(const QString &path)
{
    QHash<int, QString> codes;
    XmlEntryReader reader(*m_zip, path);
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
            m_styleKinds.push_back(CellText::kindOfFormat(codes.contains(id) ? -1 : id, codes.value(id)));
        }
    }
}

void XlsxSource::readSharedStrings(const QString &path)
{
    m_sharedLoaded = true;
    if (!m_zip->contains(path))
        return;
    XmlEntryReader reader(*m_zip, path);
    while (reader.nextStart()) {
        const QXmlStreamReader &xml = reader.xml();
        if (isName(xml, "sst")) {
            const int count = xml.attributes().value(QLatin1String("uniqueCount")).toInt();
            if (count > 0 && count < 16 * 1024 * 1024)
                m_shared.reserve(size_t(count));
        } else if (isName(xml, "si")) {
            m_shared.push_back(stringItem(reader, "si"));
        }
    }
}

QStringList XlsxSource::sheetNames()
{
    return m_names;
}

QString XlsxSource::cellText(const QString &type, int style, const QString &value) const
{
    if (type.isEmpty() || type == QLatin1String("n")) {
        if (value.isEmpty())
            return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        const auto kind = style >= 0 && size_t(style) < m_styleKinds.size() ? m_styleKinds[size_t(style)]
                                                                             : CellText::NumberKind::Number;
        return CellText::serial(number, kind, m_date1904);
    }
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        if (!ok || index < 0 || size_t(index) >= m_shared.size())
            throw AppError(QStringLiteral("The workbook is damaged: a cell refers to shared string %1, which does not exist.")
                               .arg(value));
        return m_shared[size_t(index)];
    }
    if (type == QLatin1String("b"))
        return CellText::boolean(value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true"));
    if (type == QLatin1String("d"))
        return CellText::fromIso(value);
    return unescape(value);
}

void XlsxSource::readRows(int sheet, const RowHandler &onRow)
{
    if (sheet < 0 || sheet >= m_sheetParts.size())
        throw AppError(QStringLiteral("The workbook has no sheet number %1.").arg(sheet + 1));
    if (!m_sharedLoaded)
        readSharedStrings(m_sharedPath);
    XmlEntryReader reader(*m_zip, m_sheetParts.at(sheet));
    QXmlStreamReader &xml = reader.xml();
    QStringList cells;
    int row = -1;
    bool inRow = false;
    bool inData = false;
    while (reader.next()) {
        if (xml.isEndElement()) {
            if (inRow && isName(xml, "row")) {
                inRow = false;
                if (!onRow(row, cells))
                    return;
            } else if (isName(xml, "sheetData")) {
                inData = false;
            }
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (isName(xml, "sheetData")) {
            inData = true;
        } else if (inData && isName(xml, "row")) {
            const auto number = xml.attributes().value(QLatin1String("r"));
            row = number.isEmpty() ? row + 1 : number.toInt() - 1;
            if (row < 0 || row >= kMaxRows)
                reader.fail(QStringLiteral("a row number is out of range"));
            cells.clear();
            inRow = true;
        } else if (inRow && isName(xml, "c")) {
            const QXmlStreamAttributes attrs = xml.attributes();
            const auto ref = attrs.value(QLatin1String("r"));
            int column = ref.isEmpty() ? int(cells.size()) : columnOf(ref);
            if (column < 0)
                column = int(cells.size());
            if (column >= kMaxColumns)
                reader.fail(QStringLiteral("a column reference is out of range"));
            const QString type = attrs.value(QLatin1String("t")).toString();
            const auto styleText = attrs.value(QLatin1String("s"));
            const int style = styleText.isEmpty() ? -1 : styleText.toInt();
            QString value;
            bool inlineText = false;
            while (reader.next()) {
                if (xml.isEndElement() && isName(xml, "c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (isName(xml, "v")) {
                    value = reader.elementText();
                } else if (isName(xml, "is")) {
                    value = stringItem(reader, "is");
                    inlineText = true;
                } else {
                    reader.skipElement();
                }
            }
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = inlineText ? value : cellText(type, style, value);
        }
    }
}
