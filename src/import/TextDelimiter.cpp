/*
 * Asks for the delimiter of a text file, keeps it in the option file and hands it back to whoever
 * reads the file, turning a tab into a typable form and back.
 */
#include "TextDelimiter.h"

#include "AppError.h"
#include "FileDialogs.h"
#include "OptionStore.h"

namespace TextDelimiter {

namespace {

const QString kOption = QStringLiteral("CSVChar");
const QString kTabAnswer = QStringLiteral("\\t");

QString offered(const QString &kept)
{
    return kept.startsWith(QLatin1Char('\t')) ? kTabAnswer : kept;
}

QString delimiterOf(const QString &answer)
{
    // Trimmed for the comparison only: " TAB " gives a tab, while other answers are kept exactly
    // as typed. A real tab pasted in trims to nothing, matches neither word and is returned
    // unchanged.
    const QString typed = answer.trimmed();
    if (typed == kTabAnswer || typed.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\t");
    return answer;
}

} // namespace

void askFor(const QString &optionPath, const QString &fileName, const Ask &ask)
{
    if (!FileDialogs::isTextFile(fileName))
        return;
    const std::optional<QString> answer =
        ask(QStringLiteral("Enter Your Delimiter Value..."), QStringLiteral("Delimiter Value :"), offered(ReadOption(optionPath, kOption)));
    if (!answer)
        return;
    // Blanks separate nothing: the file would be refused later with no word of what to type.
    if (QString(*answer).remove(QLatin1Char(' ')).isEmpty())
        throw AppError(QStringLiteral("No delimiter was given. Type the character that separates the columns of %1: "
                                      "\",\" or \";\", or \"\\t\" for a tab.")
                           .arg(fileName));
    // Reached only with a usable answer, so a cancelled or blank one leaves the kept delimiter
    // alone.
    WriteOption(optionPath, kOption, delimiterOf(*answer), QStringLiteral("Memo"));
}

void keep(const QString &optionPath, QChar delimiter)
{
    WriteOption(optionPath, kOption, QString(delimiter), QStringLiteral("Memo"));
}

QString of(const QString &optionPath, const QString &fileName)
{
    return FileDialogs::isTextFile(fileName) ? ReadOption(optionPath, kOption) : QString();
}

} // namespace TextDelimiter
