#pragma once

#include <QString>

// The value filter every poster passes a mapped cell through on its way into a Kestrix field.
// Kestrix keeps its notes and long descriptions (memo and blob fields) as rich text, so plain
// text bound for such a field becomes a rich-text document. Attachment fields ("ATTACH" in the
// target name) and texts that are rich text already pass unchanged, as does every other type.
QString CheckRTF(int dataType, const QString &value, const QString &targetField);

// The text as a rich-text document: one paragraph per line, no word wrap, characters outside
// ASCII as Unicode escapes.
QString PlainTxtToRTF(const QString &text);
