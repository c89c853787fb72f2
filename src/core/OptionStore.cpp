/*
 * Reads and changes settings in an XML packet through a parsed table. Reads go through
 * OptionFileCache::values and need just the key-to-content map. A change takes table and map out
 * of the cache, edits both, writes the packet through reindent and hands them back if the file
 * will read back the same. An error on the way therefore leaves no half-changed table in the
 * cache. Locating a row and posting it share the table's cursor, so their order matters.
 */
#include "OptionStore.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"
#include "OptionFileCache.h"
#include "TableFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kSeq = QStringLiteral("SEQ");
const QString kType = QStringLiteral("TYPE");
const QString kDescription = QStringLiteral("DESCRIPTION");
const QString kContent = QStringLiteral("CONTENT");

QByteArray readOptionFile(const QString &fileName)
{
    try {
        return TableFile::load(fileName);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("The option file %1 cannot be read: %2").arg(fileName, e.message()));
    }
}

// Fills the table from the packet and refuses one that lacks any of the four fields. The later
// fieldIndex lookups on these names are used without a check and rely on this.
void parseOptions(MemTable &table, const QString &fileName, const QByteArray &bytes)
{
    try {
        DataPacket::read(table, bytes);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("The option file %1 cannot be read: %2").arg(fileName, e.message()));
    }
    for (const QString &name : {kSeq, kType, kDescription, kContent}) {
        if (table.fieldIndex(name) < 0)
            throw AppError(QStringLiteral("%1 is not an option file: it has no field %2.").arg(fileName, name));
    }
}

// Moves the cursor to the key's first row in file order; false when there is none.
bool locateKey(MemTable &table, const QString &key)
{
    // On success the cursor stays on the row found, and the caller's edit() or remove() acts on
    // that row. Nothing may move the cursor in between.
    const QString wanted = key.toUpper();
    const int description = table.fieldIndex(kDescription);
    for (table.first(); !table.eof(); table.next()) {
        if (table.asString(description).toUpper() == wanted)
            return true;
    }
    return false;
}

// CONTENT may be a blob or a text field, depending on the file. Blob bytes are taken as UTF-8, the
// counterpart of setContentText.
QString contentText(const MemTable &table)
{
    const QVariant value = table.value(table.fieldIndex(kContent));
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

OptionFileCache::Values optionValues(MemTable &table)
{
    OptionFileCache::Values values;
    const int description = table.fieldIndex(kDescription);
    for (table.first(); !table.eof(); table.next()) {
        const QString key = table.asString(description).toUpper();
        // A later row with the same key must not replace the first, or reads would disagree with
        // locateKey, which stops at the first. With rows "Port"=1 and "PORT"=2, the map holds
        // PORT=1.
        if (!values.contains(key))
            values.insert(key, contentText(table));
    }
    return values;
}

OptionFileCache::Parsed parsedOptions(const QString &fileName, const QByteArray &bytes)
{
    OptionFileCache::Parsed parsed {std::make_unique<MemTable>(), {}};
    parseOptions(*parsed.table, fileName, bytes);
    parsed.values = optionValues(*parsed.table);
    return parsed;
}

// Takes the options out of the cache for a change. Until saveOptions keeps them again, other
// readers parse the file itself and never see the unfinished edit.
OptionFileCache::Parsed takeOptions(const QString &fileName)
{
    return OptionFileCache::take(
        fileName, [&] { return readOptionFile(fileName); },
        [&](const QByteArray &bytes) { return parsedOptions(fileName, bytes); });
}

// Whether text stored in the packet reads back as it stands: the packet leaves out the control
// characters XML cannot carry, and neither UTF-8 nor XML carries a lone surrogate or U+FFFE/U+FFFF.
bool packetKeeps(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are the control characters below 0x20 that XML
        // allows. Lone surrogates are left to isValidUtf16 below.
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xfffe || u == 0xffff)
            return false;
    }
    return text.isValidUtf16();
}

void setContentText(MemTable &table, const QString &text)
{
    const int content = table.fieldIndex(kContent);
    if (isTextType(table.fieldDef(content).type))
        table.setValue(content, text);
    else
        table.setValue(content, text.toUtf8());
}

// Copies the XML token by token into an auto-indenting writer. A blank run cannot be judged when
// it is met, so it is held in blanks until the next token shows whether it was layout or value.
QByteArray reindent(const QString &xml)
{
    QXmlStreamReader reader(xml);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    // Blanks between elements are the old layout and make way for the new one; blanks inside an
    // element's text (all of it, or beside its other characters) are part of its value and stay.
    QString blanks;
    bool inText = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const bool isText = token == QXmlStreamReader::Characters;
        if (isText && reader.isWhitespace() && !reader.isCDATA()) {
            if (inText)
                blanks += reader.text();
            continue;
        }
        // In "<a> </a>" the end tag follows the blank, which is then the element's value and is
        // written. In "<a> <b/></a>" a start tag follows, so the blank is dropped.
        if ((isText || token == QXmlStreamReader::EndElement) && !blanks.isEmpty())
            writer.writeCharacters(blanks);
        blanks.clear();
        // Blanks can belong to a value only after a start tag or other text. After an end tag or a
        // comment they are layout and are not collected.
        inText = isText || token == QXmlStreamReader::StartElement;
        switch (token) {
        case QXmlStreamReader::StartDocument: {
            const QString version = reader.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                                       : reader.documentVersion().toString();
            if (reader.isStandaloneDocument())
                writer.writeStartDocument(version, true);
            else
                writer.writeStartDocument(version);
            break;
        }
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(reader.qualifiedName().toString());
            writer.writeAttributes(reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // CDATA is written back as CDATA, so its section survives reformatting. The whitespace
            // test above exempts it too, which keeps a section made of blanks alone.
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
            writer.writeDTD(reader.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            writer.writeEntityReference(reader.name().toString());
            break;
        default:
            break;
        }
    }
    // atEnd() also turns true on an error, so the loop may have stopped midway with partial
    // output. Throwing here, before saveFormatted touches the file, keeps that output off the
    // disk.
    if (reader.hasError())
        throw AppError(QStringLiteral("The XML text is not well-formed: %1 (line %2, column %3)")
                           .arg(reader.errorString())
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber()));
    return out;
}

QString targetOf(const QString &fileName)
{
    return fileName.trimmed().isEmpty() ? DefaultOptionFileName() : fileName;
}

// SaveFormattedXml, giving the bytes the file now holds.
QByteArray saveFormatted(const QString &xml, const QString &fileName)
{
    QByteArray bytes = reindent(xml);
    // Templates are saved at every verification and posting of every file of an unattended run,
    // mostly unchanged: rewriting the same bytes would cost a durable write each time.
    QFile current(fileName);
    // The size is compared first, so the old file is read only when it could be equal. A file that
    // does not exist has size 0 and falls through to the save. On equality the cache is left
    // alone, as the file did not change.
    if (current.size() == bytes.size() && current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return bytes;
    current.close();
    // The option file holds scrambled passwords: a new one is for its owner only.
    TableFile::save(fileName, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Comes after the save: if that throws, the old file is still described by its cache entry.
    // Once replaced, the entry is stale.
    OptionFileCache::forget(fileName);
    return bytes;
}

// Writes the changed options and keeps them parsed for the next read, when what was written reads
// back as the table holds it.
void saveOptions(OptionFileCache::Parsed options, const QString &fileName, bool readsBack)
{
    const QString target = targetOf(fileName);
    const QByteArray bytes =
        saveFormatted(QString::fromUtf8(DataPacket::write(*options.table, DataPacket::Layout::Indented)), target);
    // When readsBack is false, the table holds characters the file has lost, and keeping it would
    // serve a value that is not on disk. A blank name, redirected to the default file, is not kept
    // either; the next read parses the file.
    if (readsBack && target == fileName)
        OptionFileCache::keep(target, bytes, std::move(options));
    else
        OptionFileCache::forget(target);
}

} // namespace

const QStringList &OptionTypeNames()
{
    static const QStringList names = {
        QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Date"),
        QStringLiteral("Memo"),   QStringLiteral("Icon"),    QStringLiteral("Bitmap"),
        QStringLiteral("JPG"),    QStringLiteral("GIF"),     QStringLiteral("Blob"),
    };
    return names;
}

// CONTENT is created as a blob, so setContentText stores UTF-8 bytes in files that start from this
// table.
void DefineOptionTable(MemTable &table)
{
    table.clear();
    table.addField(kSeq, FieldType::Integer);
    table.addField(kType, FieldType::String, 10);
    table.addField(kDescription, FieldType::String, 200);
    table.addField(kContent, FieldType::Blob);
    table.createDataSet();
}

QString ReadOption(const QString &fileName, const QString &key)
{
    return ReadOptions(fileName, {key}).constFirst();
}

// The keys are answered from one copy of the map, so a write by someone else cannot mix old and
// new values in the result. An absent key gives an empty text, the same as a key stored empty.
QStringList ReadOptions(const QString &fileName, const QStringList &keys)
{
    const OptionFileCache::Values values = OptionFileCache::values(
        fileName, [&] { return readOptionFile(fileName); },
        [&](const QByteArray &bytes) { return parsedOptions(fileName, bytes); });
    QStringList found;
    found.reserve(keys.size());
    for (const QString &key : keys)
        found << values.value(key.toUpper());
    return found;
}

void WriteOption(const QString &fileName, const QString &key, const QVariant &value, const QString &typeName)
{
    OptionFileCache::Parsed options = takeOptions(fileName);
    // Refers into options, so it must not be used once options is moved into saveOptions.
    MemTable &table = *options.table;
    const QString text = value.toString();
    bool readsBack = true;
    if (locateKey(table, key)) {
        table.edit();
    } else {
        // Must come before append(): NextFreeSeq walks the cursor through the rows, which would
        // leave the new row.
        const int seq = NextFreeSeq(table, kSeq);
        table.append();
        table.setValue(kSeq, seq);
        table.setValue(kType, typeName);
        table.setValue(kDescription, key);
        // Key and type need checking only for a new row; those of an existing row came from the
        // file and stay unchanged.
        readsBack = packetKeeps(key) && packetKeeps(typeName);
    }
    setContentText(table, text);
    table.post();
    // A blob already holds the UTF-8 bytes that contentText decodes, so only a text field depends
    // on what the packet can carry.
    readsBack = readsBack && (!isTextType(table.fieldDef(table.fieldIndex(kContent)).type) || packetKeeps(text));
    // The key's first row is the one changed or, for a new key, the only one.
    options.values.insert(table.asString(table.fieldIndex(kDescription)).toUpper(), contentText(table));
    saveOptions(std::move(options), fileName, readsBack);
}

void DeleteOption(const QString &fileName, const QString &key)
{
    OptionFileCache::Parsed options = takeOptions(fileName);
    if (locateKey(*options.table, key))
        options.table->remove();
    // Rebuilt rather than just removing the key, because a second row with the same key now
    // becomes the first. With "Port"=1 and "PORT"=2, deleting "port" makes the next read give 2.
    options.values = optionValues(*options.table);
    saveOptions(std::move(options), fileName, true);
}

void SaveOptionFile(const MemTable &table, const QString &fileName)
{
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(table, DataPacket::Layout::Indented)), targetOf(fileName));
}

void SaveFormattedXml(const QString &xml, const QString &fileName)
{
    saveFormatted(xml, fileName);
}

int NextFreeSeq(MemTable &table, const QString &fieldName)
{
    const int field = table.fieldIndex(fieldName);
    if (field < 0)
        throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    // Collecting the texts once makes each candidate a single lookup. Gaps are filled first: with
    // 1, 2 and 4 taken the result is 3. A text such as "03" does not occupy 3.
    QSet<QString> taken;
    for (table.first(); !table.eof(); table.next())
        taken.insert(table.asString(field));
    for (int n = 1; n <= 99999; ++n) {
        if (!taken.contains(QString::number(n)))
            return n;
    }
    return 0;
}

QString DefaultOptionFileName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString withoutExtension = program.absolutePath() + QLatin1Char('/') + program.completeBaseName();
    // "/opt/kx/app.bin" gives "/opt/kx/app"; "/opt/kx/app" has nothing to strip and gives
    // "/opt/kx/app.xml".
    if (withoutExtension == program.absoluteFilePath())
        return withoutExtension + QStringLiteral(".xml");
    return withoutExtension;
}
