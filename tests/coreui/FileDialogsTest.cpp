/*
 * Checks how filter texts are translated for Qt, how file kinds are told by their endings, and
 * what the open and save dialogs return. The dialog calls block until the dialog closes, so an
 * answer has to be queued with answerDialog before each of them.
 */
#include "FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

TEST(FileDialogs, FilterPairsBecomeQtFilters)
{
    // Names and patterns alternate between the bars. Patterns in brackets at the end of a name are
    // replaced by the real ones, so they do not appear twice.
    const struct
    {
        QString given;
        QString expected;
    } cases[] = {
        {QStringLiteral("Texts Files|*.txt;*.csv"), QStringLiteral("Texts Files (*.txt *.csv)")},
        {QStringLiteral("Microsoft Excel File (*.xls,*.xlsx)|*.xls;*.xlsx|All File (*.*)|*.*"),
         QStringLiteral("Microsoft Excel File (*.xls *.xlsx);;All File (*.*)")},
        // a name without a pattern after it is left out
        {QStringLiteral("XML File|*.xml|Orphan"), QStringLiteral("XML File (*.xml)")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileDialogs::dialogFilter(c.given), c.expected) << c.given.toStdString();
}

TEST(FileDialogs, FileKindsByEndingInAnyCase)
{
    // The last ending after a dot decides: f.csv.bak is no text file, nor is a file just called
    // csv.
    const struct
    {
        const char *name;
        bool text;
        bool access;
    } cases[] = {
        {"a.csv", true, false},   {"dir.x/b.TXT", true, false}, {"c.Mdb", false, true}, {"d.accdb", false, true},
        {"e.xlsx", false, false}, {"csv", false, false},        {"f.csv.bak", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileDialogs::isTextFile(QString::fromLatin1(c.name)), c.text) << c.name;
        EXPECT_EQ(FileDialogs::isAccessFile(QString::fromLatin1(c.name)), c.access) << c.name;
    }
}

namespace {

// Answers the next file dialog once it is shown.
void answerDialog(const std::function<void(QFileDialog &)> &answer)
{
    // The timer fires in the dialog's own event loop, when the dialog is the active modal widget.
    // The answer is copied into the lambda because answerDialog has returned by then.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

} // namespace

TEST(FileDialogs, SaveGivesANameWithoutEndingTheDefaultOneAndCancelGivesNothing)
{
    QTemporaryDir folder;
    answerDialog([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.nameFilters(), QStringList {QStringLiteral("Microsoft Excel File (*.xlsx)")});
        // The folder is new and empty, so no question about overwriting gets in the way.
        dialog.selectFile(QStringLiteral("report"));
        // accept is protected in QFileDialog but public in QDialog; being virtual, the call still
        // runs the file dialog's version.
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_EQ(FileDialogs::saveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("Microsoft Excel File|*.xlsx"),
                                        QStringLiteral("xlsx"), folder.path()),
              QDir(folder.path()).filePath(QStringLiteral("report.xlsx")));

    answerDialog([](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(FileDialogs::openFileName(nullptr, QStringLiteral("Open"), QStringLiteral("All File|*.*"), folder.path()), QString());
}
