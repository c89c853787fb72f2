#pragma once

#include "AppError.h"

#include <QStringList>

// A delimited text file read with another delimiter than its own comes out as one column whose
// name holds its own ("CODE;DESCRIPTION" read with ","): each row would land whole in one field,
// and a mapping by name would put that one field onto every target its name contains.
class LikelyDelimiterError : public AppError
{
public:
    // finding: what the file gave; the message adds what to do.
    LikelyDelimiterError(const QString &finding, QChar delimiter);

    const QString &finding() const { return m_finding; }
    // The delimiter the file likely uses.
    QChar delimiter() const { return m_delimiter; }

private:
    QString m_finding;
    QChar m_delimiter;
};

namespace LikelyDelimiter {

// How a message names a delimiter: in quotes, a tab in words.
QString named(QChar delimiter);

// Throws LikelyDelimiterError when the header cells read with used name one column only and its
// name holds another common delimiter (";", a tab, "|" or ","): the one it holds most often.
// fileName names the file in the message.
void refuseOneColumnOfAnother(const QStringList &header, QChar used, const QString &fileName);

} // namespace LikelyDelimiter
