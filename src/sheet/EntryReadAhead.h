#pragma once

#include "ZipArchive.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Inflates a zip entry on a worker thread a few chunks ahead of its reader, so that inflating a
// large sheet and parsing it overlap. The worker touches nothing but the entry, which the reader
// leaves alone meanwhile; the entry must outlive this object. An entry of a chunk or two is read
// straight through: starting a thread would cost more than the overlap gains (a file of one row).
class EntryReadAhead
{
public:
    explicit EntryReadAhead(ZipArchive::Entry &entry);
    ~EntryReadAhead(); // stops the worker, also halfway through the entry
    EntryReadAhead(const EntryReadAhead &) = delete;
    EntryReadAhead &operator=(const EntryReadAhead &) = delete;

    // As ZipArchive::Entry::read: 0 at the end; the worker's AppError is thrown here.
    qint64 read(char *data, qint64 maxSize);

private:
    void run();
    bool ahead() const { return m_worker.joinable(); }

    ZipArchive::Entry &m_entry;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks; // an empty chunk marks the end
    std::vector<QByteArray> m_spare; // chunks read, to be filled again
    std::exception_ptr m_error;
    bool m_stop = false;
    QByteArray m_current;
    qsizetype m_offset = 0;
    bool m_ended = false;
    std::thread m_worker; // last: starts once the rest is ready, for a larger entry only
};
