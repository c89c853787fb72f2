/*
 * Passes an entry's bytes from a worker to its reader through a bounded queue. run() inflates
 * chunks into m_chunks and waits while the queue is full; read() takes the front chunk as
 * m_current and returns finished buffers through m_spare. m_mutex guards the queue, the spares,
 * m_error and m_stop, while m_current, m_offset and m_ended belong to the reader alone and are
 * used without it.
 */
#include "EntryReadAhead.h"

#include <cstring>

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr size_t kChunksAhead = 4;
constexpr qint64 kReadStraight = 2 * kChunk;

} // namespace

EntryReadAhead::EntryReadAhead(ZipArchive::Entry &entry) : m_entry(entry)
{
    if (entry.size() > kReadStraight)
        m_worker = std::thread([this] { run(); });
}

EntryReadAhead::~EntryReadAhead()
{
    if (!ahead())
        return;
    {
        // Set under the lock, so that the worker cannot check the condition, miss the change and
        // then sleep through the notification.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void EntryReadAhead::run()
{
    try {
        QByteArray chunk;
        while (true) {
            chunk.resize(kChunk);
            chunk.resize(m_entry.read(chunk.data(), kChunk));
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < kChunksAhead; });
            if (m_stop)
                return;
            // Noted before the chunk is moved away. The empty chunk is queued too, as the reader
            // learns of the end from it.
            const bool end = chunk.isEmpty();
            m_chunks.push_back(std::move(chunk));
            // A chunk the reader is done with is filled again: no allocation, no fresh pages.
            chunk = QByteArray();
            if (!m_spare.empty()) {
                chunk = std::move(m_spare.back());
                m_spare.pop_back();
            }
            lock.unlock();
            m_changed.notify_all();
            if (end)
                return;
        }
    } catch (...) {
        {
            // An exception leaving the thread would end the program. Chunks queued before it are
            // still delivered first.
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        m_changed.notify_all();
    }
}

qint64 EntryReadAhead::read(char *data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    if (!ahead())
        return m_entry.read(data, maxSize);
    if (m_offset == m_current.size()) {
        if (m_ended)
            return 0;
        std::unique_lock lock(m_mutex);
        if (!m_current.isNull())
            m_spare.push_back(std::move(m_current));
        m_changed.wait(lock, [this] { return !m_chunks.empty() || m_error; });
        if (m_chunks.empty())
            std::rethrow_exception(m_error);
        m_current = std::move(m_chunks.front());
        m_chunks.pop_front();
        lock.unlock();
        m_changed.notify_all();
        m_offset = 0;
        m_ended = m_current.isEmpty();
        if (m_ended)
            return 0;
    }
    // Never crosses a chunk: with 10000 bytes left in it, a request for 65536 gets 10000. A short
    // read is therefore not the end.
    const qint64 got = std::min(maxSize, qint64(m_current.size() - m_offset));
    std::memcpy(data, m_current.constData() + m_offset, size_t(got));
    m_offset += got;
    return got;
}
