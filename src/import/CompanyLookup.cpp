/*
 * Finds a company's code from a key by asking the server field by field and stopping at the first
 * field that matches. If none does, FindCodeByNote reads the notes that contain the key and
 * accepts only a whole line equal to it.
 */
#include "CompanyLookup.h"

#include "HostQuery.h"
#include "MemTable.h"
#include "SqlText.h"
#include "RtfReader.h"

namespace CompanyLookup {

QStringList LookupFields(int buildNo)
{
    QStringList fields {QStringLiteral("Code"), QStringLiteral("COMPANYNAME2")};
    // Build 781 still asks for REGISTERNO; 782 asks for BRN and BRN2 instead.
    if (buildNo <= 781)
        fields << QStringLiteral("REGISTERNO");
    else
        fields << QStringLiteral("BRN") << QStringLiteral("BRN2");
    fields << QStringLiteral("GSTNO") << QStringLiteral("BIZNATURE") << QStringLiteral("REMARK");
    return fields;
}

QString GetCompanyCode(KxServer &server, int buildNo, const QString &companyTable, const QString &key)
{
    const QString literal = SqlText::QuotedStr(key);
    MemTable answer;
    for (const QString &field : LookupFields(buildNo)) {
        HostQuery::open(server, QStringLiteral("SELECT Code FROM ") + companyTable + QStringLiteral(" WHERE ") + field
                                    + QLatin1Char('=') + literal,
                        answer);
        // Leaving here keeps this query's rows in answer for the check below.
        if (answer.recordCount() > 0)
            break;
    }
    // A blank key could equal an empty field, so it never returns a company.
    const bool blankKey = key.trimmed().isEmpty();
    if (answer.recordCount() > 0) {
        answer.first();
        return blankKey ? QString() : answer.asString(QStringLiteral("Code")).trimmed();
    }
    if (blankKey)
        return {};
    MemTable notes;
    HostQuery::open(server, QStringLiteral("SELECT Code, Note FROM ") + companyTable
                                + QStringLiteral(" WHERE NOTE CONTAINING ") + literal,
                    notes);
    return FindCodeByNote(notes, key);
}

QStringList NoteToLines(const QString &note)
{
    QString text = note;
    const QString firstLine = note.section(QLatin1Char('\n'), 0, 0);
    if (firstLine.contains(QStringLiteral("{\\rtf1\\ansi\\")))
        text = RtfReader::toPlainText(note.toLatin1());
    // CRLF goes first: "A\r\nB" must give two lines, and replacing "\r" first would put an empty
    // line between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

QString FindCodeByNote(MemTable &answer, const QString &key)
{
    for (answer.first(); !answer.eof(); answer.next()) {
        const QStringList lines = NoteToLines(answer.asString(QStringLiteral("Note")));
        for (const QString &line : lines) {
            // For key "AB" the line " ab " matches after trimming, while "ABC" does not.
            if (line.compare(key, Qt::CaseInsensitive) == 0)
                return answer.asString(QStringLiteral("Code"));
        }
    }
    return {};
}

} // namespace CompanyLookup
