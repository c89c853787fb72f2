/*
 * Opens a zip archive from a file or a buffer and hands out its entries by name, whole, in pieces,
 * still packed or extracted to a folder. Both ways of opening end in checkOpen, which also indexes
 * names written with backslashes, so that lookups can use forward slashes throughout. open()
 * checks an entry's declared sizes before anything is unpacked, and Entry::read then holds the
 * data to that declared size. libzip does the inflating except for LZMA entries, which are fetched
 * packed and decoded here with liblzma.
 */
#include "ZipArchive.h"

#include "AppError.h"
#include "ZipLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <lzma.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr zip_uint16_t kMethodLzma = 14;
constexpr qint64 kChunk = 64 * 1024;

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

// Decoder state that lasts from one read to the next. The stream points into input, so the buffer
// must stay untouched until the decoder has used it up; inputDone means the packed bytes are all
// fetched, ended that no more output will come.
struct ZipArchive::Entry::Lzma
{
    lzma_stream stream = LZMA_STREAM_INIT;
    QByteArray input;
    bool ended = false;
    bool inputDone = false;
    ~Lzma() { lzma_end(&stream); }
};

ZipArchive::Entry::Entry(zip_file *file, const QString &name, qint64 size, bool lzma, const QString &archive)
    : m_file(file), m_name(name), m_archive(archive), m_size(size)
{
    if (!lzma)
        return;
    m_lzma = std::make_unique<Lzma>();
    // zip's LZMA header: version (2 bytes), size of the properties (2 bytes), the properties.
    unsigned char head[4];
    if (zip_fread(m_file, head, 4) != 4)
        fail(QStringLiteral("the LZMA header is missing"));
    // The size is little-endian: the bytes 5 and 0 give 5, the fixed length of LZMA1 properties
    // (one byte of coding parameters and four of dictionary size).
    const int propSize = head[2] | (head[3] << 8);
    if (propSize != 5)
        fail(QStringLiteral("the LZMA header is invalid"));
    unsigned char props[5];
    if (zip_fread(m_file, props, 5) != 5)
        fail(QStringLiteral("the LZMA header is missing"));
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    // liblzma finds the end of a filter chain by this id.
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    if (lzma_properties_decode(&filters[0], nullptr, props, 5) != LZMA_OK)
        fail(QStringLiteral("the LZMA properties are invalid"));
    // The decoder takes the whole dictionary the header names when it starts, up to 4 GiB for a
    // few bytes of a hostile file. Nothing in an entry reaches back further than the entry's own
    // size, so a dictionary of that size decodes it alike.
    auto *options = static_cast<lzma_options_lzma *>(filters[0].options);
    // An entry of 1000000 bytes that names a 64 MiB dictionary gets one of 1000000 bytes; an entry
    // of 100 bytes gets the library's minimum. The cast loses nothing, as size is below a 32-bit
    // value here.
    if (quint64(size) < options->dict_size)
        options->dict_size = std::max<uint32_t>(uint32_t(size), LZMA_DICT_SIZE_MIN);
    const lzma_ret ret = lzma_raw_decoder(&m_lzma->stream, filters);
    // lzma_properties_decode allocated the options with malloc, since it was given no allocator.
    // They are freed before ret is tested, so that a throw does not leak them.
    free(filters[0].options);
    if (ret != LZMA_OK)
        fail(QStringLiteral("the LZMA decoder cannot start"));
}

// The entry reads through the handle of the archive that opened it, so the archive has to outlive
// the entry.
ZipArchive::Entry::~Entry()
{
    if (m_file)
        zip_fclose(m_file);
}

void ZipArchive::Entry::fail(const QString &why) const
{
    throw AppError(QStringLiteral("The entry %1 of %2 cannot be read: %3.").arg(m_name, m_archive, why));
}

// Decodes until data is full, the stream ends or the declared size is reached, and returns the
// bytes produced. Packed input left over stays in the stream for the next call.
qint64 ZipArchive::Entry::readLzma(char *data, qint64 maxSize)
{
    Lzma &z = *m_lzma;
    if (z.ended)
        return 0;
    z.stream.next_out = reinterpret_cast<uint8_t *>(data);
    z.stream.avail_out = size_t(maxSize);
    while (z.stream.avail_out > 0) {
        // Refilled only when the decoder has used up everything, because the new chunk overwrites
        // the buffer next_in points into.
        if (z.stream.avail_in == 0 && !z.inputDone) {
            z.input.resize(kChunk);
            const zip_int64_t got = zip_fread(m_file, z.input.data(), kChunk);
            if (got < 0)
                fail(QString::fromUtf8(zip_file_strerror(m_file)));
            // An empty read is the end of the packed data; from then on the decoder is told to
            // finish instead of waiting for more.
            z.inputDone = got == 0;
            z.stream.next_in = reinterpret_cast<const uint8_t *>(z.input.constData());
            z.stream.avail_in = size_t(got);
        }
        const lzma_ret ret = lzma_code(&z.stream, z.inputDone ? LZMA_FINISH : LZMA_RUN);
        if (ret == LZMA_STREAM_END) {
            z.ended = true;
            break;
        }
        // LZMA_BUF_ERROR only says that no progress was possible. Once the input is used up that
        // is an ordinary stop, and read() decides by the byte count whether the entry is complete.
        if (ret != LZMA_OK && !(ret == LZMA_BUF_ERROR && z.inputDone))
            fail(QStringLiteral("the LZMA data are damaged"));
        if (z.inputDone && z.stream.avail_in == 0) {
            // Without an end marker the data simply stop once the declared size is reached.
            z.ended = true;
            break;
        }
        // Counts earlier calls too: with 600 of 1000 bytes delivered, 400 more end the loop. A
        // further call still runs the decoder, so data past the declared size are noticed.
        if (m_delivered + (maxSize - qint64(z.stream.avail_out)) >= m_size)
            break;
    }
    return maxSize - qint64(z.stream.avail_out);
}

qint64 ZipArchive::Entry::read(char *data, qint64 maxSize)
{
    // An empty request must not get as far as the checks below, where 0 bytes mean the end and
    // would make an unfinished entry look too short.
    if (maxSize <= 0)
        return 0;
    qint64 got = 0;
    if (m_lzma) {
        got = readLzma(data, maxSize);
    } else {
        got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0)
            fail(QString::fromUtf8(zip_file_strerror(m_file)));
    }
    m_delivered += got;
    // The declared size was checked against the limits; data running past it are a lie.
    if (m_delivered > m_size)
        fail(QStringLiteral("it holds more data than it declares"));
    if (got == 0 && m_delivered < m_size)
        fail(QStringLiteral("it is shorter than it declares"));
    return got;
}

// Expects an entry nothing has been read from yet. The buffer is allocated at the declared size,
// which open() has already held against the limits.
QByteArray ZipArchive::Entry::readAll()
{
    QByteArray all;
    all.resize(qsizetype(m_size));
    qint64 done = 0;
    while (done < m_size) {
        // One call may deliver less than asked for, so each continues where the last one stopped.
        const qint64 got = read(all.data() + done, m_size - done);
        if (got == 0)
            break;
        done += got;
    }
    char probe;
    // Only a read beyond the declared size shows whether the data end there; for an entry of size
    // 0 it is the sole read.
    if (read(&probe, 1) != 0)
        fail(QStringLiteral("it holds more data than it declares"));
    return all;
}

ZipArchive::ZipArchive(const QString &fileName, Limits limits) : m_fileName(fileName), m_limits(limits)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    checkOpen(error, QFileInfo(fileName).size());
}

ZipArchive::ZipArchive(const QByteArray &buffer, Limits limits)
    : ZipArchive(buffer, QStringLiteral("the archive"), limits)
{
}

ZipArchive::ZipArchive(const QByteArray &buffer, const QString &fileName, Limits limits)
    : m_fileName(fileName), m_limits(limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads it in place, so it must outlive the
    // archive.
    zip_source_t *source = zip_source_buffer_create(buffer.constData(), zip_uint64_t(buffer.size()), 0, &error);
    if (source) {
        // libzip's consistency check is left out only where it could refuse nothing.
        const int check = ZipLayout::plainlyConsistent(buffer) ? 0 : ZIP_CHECKCONS;
        m_zip = zip_open_from_source(source, ZIP_RDONLY | check, &error);
        // The archive takes over the source only when the open succeeds; after a failure it still
        // has to be freed here.
        if (!m_zip)
            zip_source_free(source);
    }
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    // A failure without a code is reported as an internal error, so the message never pairs a
    // failed open with the text for success.
    checkOpen(m_zip ? 0 : (code ? code : ZIP_ER_INTERNAL), buffer.size());
}

// Runs inside the constructors, where a throw means the destructor will not run; m_zip is
// therefore discarded by hand before the overlap error.
void ZipArchive::checkOpen(int error, qint64 archiveSize)
{
    if (!m_zip)
        throw AppError(QStringLiteral("%1 is not a readable zip archive: %2.").arg(m_fileName, zipErrorText(error)));
    // Entries must not share packed data: the packed sizes together cannot exceed the archive.
    qint64 packed = 0;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE))
            packed += qint64(st.comp_size);
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name && std::strchr(name, '\\'))
            m_backslashed.insert(QString::fromUtf8(name).replace(QLatin1Char('\\'), QLatin1Char('/')), qint64(i));
    }
    // Two entries of 600 packed bytes in an archive of 1000 add up to 1200 and are refused. An
    // unknown archive size, given as 0, skips the comparison.
    if (archiveSize > 0 && packed > archiveSize) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw AppError(QStringLiteral("%1 is not a readable zip archive: its entries overlap.").arg(m_fileName));
    }
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

QStringList ZipArchive::entryNames() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Entries without a readable name are left out, so a position in the list is not
        // necessarily an entry's index.
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            names << QString::fromUtf8(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return names;
}

qint64 ZipArchive::indexOf(const QString &name) const
{
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    // The name as stored wins; the index of backslashed names is asked only when libzip finds
    // none. The result is -1 when neither has it.
    return index >= 0 ? qint64(index) : m_backslashed.value(name, -1);
}

bool ZipArchive::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

// Returns the first entry whose name equals the given one regardless of case, in the archive's own
// spelling but with forward slashes, or a null string. The result can be passed to open(), since
// indexOf knows the slashed form.
QString ZipArchive::entryNamedAlike(const QString &name) const
{
    const auto asciiText = [](QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    const auto asciiLower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const bool ascii = asciiText(name);
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QByteArrayView bytes(raw);
        // Two ASCII names are alike letter by letter: compared as bytes, without a string made of
        // each entry's name. Other letters may fold into ASCII ones (the Kelvin sign into k).
        if (ascii && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            if (bytes.size() != name.size())
                continue;
            bool alike = true;
            for (qsizetype k = 0; k < bytes.size() && alike; ++k) {
                // A stored XL\Styles.xml thus matches xl/styles.xml.
                const char16_t c = bytes[k] == '\\' ? u'/' : char16_t(bytes[k]);
                alike = asciiLower(c) == asciiLower(name[k].unicode());
            }
            if (alike)
                return QString::fromLatin1(bytes).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // Both names are ASCII, so the byte comparison is final and the slower one below is
            // not needed.
            continue;
        }
        const QString entry = QString::fromUtf8(bytes).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

std::unique_ptr<ZipArchive::Entry> ZipArchive::open(const QString &name) const
{
    const qint64 index = indexOf(name);
    if (index < 0)
        throw AppError(QStringLiteral("%1 has no entry %2.").arg(m_fileName, name));
    zip_stat_t st;
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        throw AppError(QStringLiteral("The entry %1 of %2 cannot be read.").arg(name, m_fileName));
    const qint64 size = qint64(st.size);
    checkLimits(name, st);
    const bool lzma = st.comp_method == kMethodLzma;
    // LZMA entries are opened packed because Entry decodes them itself; the others come out of
    // libzip already inflated.
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), lzma ? ZIP_FL_COMPRESSED : 0);
    if (!file)
        throw AppError(QStringLiteral("The entry %1 of %2 cannot be read: %3.")
                           .arg(name, m_fileName, QString::fromUtf8(zip_strerror(m_zip))));
    return std::unique_ptr<Entry>(new Entry(file, name, size, lzma, m_fileName));
}

QByteArray ZipArchive::read(const QString &name) const
{
    return open(name)->readAll();
}

void ZipArchive::checkLimits(const QString &name, const zip_stat_t &st) const
{
    const qint64 size = qint64(st.size);
    // At least 1, as an entry may declare no packed bytes and the size is divided by this.
    const qint64 packed = std::max<qint64>(1, qint64(st.comp_size));
    // A declared size of 2^63 or more turns negative in the conversion and is caught by the second
    // test. The ratio is a whole-number division: under a maxRatio of 100, 100 packed bytes may
    // stand for 10099 bytes but not for 10100. Sizes up to ratioFloor are exempt from it.
    if (size > m_limits.maxEntrySize || size < 0
        || (size > m_limits.ratioFloor && size / packed > m_limits.maxRatio))
        throw AppError(QStringLiteral("The entry %1 of %2 inflates to an implausible size; the file is refused.")
                           .arg(name, m_fileName));
}

QByteArray ZipArchive::packedForm(const QString &name, qint64 maxPacked) const
{
    const qint64 index = indexOf(name);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        throw AppError(QStringLiteral("The entry %1 of %2 cannot be read.").arg(name, m_fileName));
    checkLimits(name, st);
    // An empty result means too large; every other form has at least its 24-byte header.
    if (qint64(st.comp_size) > maxPacked)
        return QByteArray();
    // Written field by field: a data stream costs more than the small parts this is asked for.
    char header[24];
    // Fixed offsets and big-endian order give 2 + 2 + 4 + 8 + 8 = 24 bytes, the same on every
    // machine.
    qToBigEndian(quint16(st.comp_method), header);
    qToBigEndian(quint16(st.encryption_method), header + 2);
    qToBigEndian(quint32(st.crc), header + 4);
    qToBigEndian(quint64(st.size), header + 8);
    qToBigEndian(quint64(st.comp_size), header + 16);
    const qsizetype start = qsizetype(sizeof header);
    QByteArray form(start + qsizetype(st.comp_size), Qt::Uninitialized);
    std::memcpy(form.data(), header, sizeof header);
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    const zip_int64_t got = file ? zip_fread(file, form.data() + start, st.comp_size) : -1;
    if (file)
        zip_fclose(file);
    // The form's buffer started uninitialized, so anything but a full read is an error; the file
    // is already closed when this throws.
    if (got != zip_int64_t(st.comp_size))
        throw AppError(QStringLiteral("The entry %1 of %2 cannot be read.").arg(name, m_fileName));
    return form;
}

void ZipArchive::extractAll(const QString &targetDir) const
{
    const QDir target(targetDir);
    // The closing slash makes the prefix test stop at a folder boundary: for a target /tmp/out,
    // the entry ../outside/x becomes /tmp/outside/x/, which does not start with /tmp/out/.
    const QString root = QDir::cleanPath(target.absolutePath()) + QLatin1Char('/');
    for (const QString &name : entryNames()) {
        const QString path = QDir::cleanPath(target.absoluteFilePath(name));
        // The slash added to path lets an entry that names the target folder itself pass. Absolute
        // names need their own test, because absoluteFilePath returns them unchanged and one below
        // root would match the prefix.
        if (!(path + QLatin1Char('/')).startsWith(root) || QDir::isAbsolutePath(name))
            throw AppError(QStringLiteral("The entry %1 of %2 points outside the target folder.").arg(name, m_fileName));
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // An archive need not list a folder before the files in it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("Cannot write %1.").arg(path));
        auto entry = open(name);
        QByteArray buffer(int(kChunk), Qt::Uninitialized);
        // Copies in pieces of 64 KiB, so a large entry is never held whole. The loop ends at 0
        // only, as read() throws on errors.
        for (qint64 got; (got = entry->read(buffer.data(), kChunk)) > 0;) {
            if (out.write(buffer.constData(), got) != got)
                throw AppError(QStringLiteral("Cannot write %1.").arg(path));
        }
    }
}
