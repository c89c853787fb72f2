#pragma once

#include "AppError.h"
#include "ZipArchive.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <utility>

// What was read from a small part of a zip package, kept by the part's exact packed form (which
// decides its bytes without inflating them): the many one-sheet workbooks of an unattended run
// carry the same relations, workbook and styles parts, and reading them as XML costs more than
// their rows. Only what the bytes alone decide may be kept; whatever depends on the rest of the
// package is worked out again by the caller.
template <typename Parsed>
class PartMemo
{
public:
    // parse() reads the part as if there were no memo; its answer is kept for these bytes when it
    // returns. A part that is large or cannot be read whole goes to parse() alone, which raises
    // its errors as it always did.
    template <typename Parse>
    Parsed get(const ZipArchive &zip, const QString &path, Parse &&parse)
    {
        QByteArray bytes;
        try {
            bytes = zip.packedForm(path, kMaxPartSize);
        } catch (const AppError &) {
            return parse();
        }
        if (bytes.isEmpty())
            return parse();
        for (const auto &kept : m_kept) {
            if (kept.first == bytes)
                return kept.second;
        }
        Parsed parsed = parse();
        m_kept.emplace_front(std::move(bytes), parsed);
        if (m_kept.size() > kParts)
            m_kept.pop_back();
        return parsed;
    }

private:
    static constexpr qint64 kMaxPartSize = 64 * 1024;
    static constexpr size_t kParts = 4;
    std::deque<std::pair<QByteArray, Parsed>> m_kept; // the newest first
};
