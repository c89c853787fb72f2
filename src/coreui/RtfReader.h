#pragma once

#include <QByteArray>
#include <QString>

// Reads rich text (RTF) well enough to show it: groups, control words and symbols, paragraphs,
// line breaks, tabs, \'hh bytes in the document's code page, \uN characters, bold, italic and
// underline. Font, colour and style tables, pictures and other hidden destinations are skipped.
// Input larger than the size limit or nested deeper than the depth limit raises AppError, as does
// a text that is not RTF at all.
namespace RtfReader {

constexpr qsizetype kMaxInputBytes = 32 * 1024 * 1024;
constexpr int kMaxDepth = 200;

bool looksLikeRtf(const QByteArray &data);

QString toPlainText(const QByteArray &rtf); // paragraphs end in "\n"
QString toHtml(const QByteArray &rtf);      // a small HTML body with <p>, <br>, <b>, <i>, <u>

} // namespace RtfReader
