#include "TextDelimiter.h"

#include "FileDialogs.h"
#include "OptionStore.h"

namespace TextDelimiter {

namespace {

const QString kOption = QStringLiteral("CSVChar");

} // namespace

void askFor(const QString &optionPath, const QString &fileName, const Ask &ask)
{
    if (!FileDialogs::isTextFile(fileName))
        return;
    const std::optional<QString> answer =
        ask(QStringLiteral("Enter Your Delimiter Value..."), QStringLiteral("Delimiter Value :"), ReadOption(optionPath, kOption));
    if (answer)
        WriteOption(optionPath, kOption, *answer, QStringLiteral("Memo"));
}

QString of(const QString &optionPath, const QString &fileName)
{
    return FileDialogs::isTextFile(fileName) ? ReadOption(optionPath, kOption) : QString();
}

} // namespace TextDelimiter
