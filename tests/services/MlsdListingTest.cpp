/*
 * Checks how an FTP MLSD listing is turned into file names and which names are accepted as bare
 * ones. The first test feeds one listing with many kinds of line through lines and fileNames; the
 * second tries IsBareFileName on single names. Both work on values alone, with no connection and
 * no shared state.
 */
#include "MlsdListing.h"

#include <gtest/gtest.h>

namespace {

TEST(MlsdListing, OnlyFileEntriesCountAndNamesStandAsTheyAre)
{
    // The facts may come in another order and in another letter case. The first blank ends them,
    // so a semicolon or a second leading blank belongs to the name.
    const QByteArray listing = "type=cdir;modify=20240306140509;perm=el; /In/Sales\r\n"
                               "type=pdir;modify=20240306140509;perm=el; /In\r\n"
                               "type=dir;modify=20240306140509;perm=el; Archive\r\n"
                               "modify=20240306140509;perm=r;size=12;type=file;unique=1; one file.csv\r\n"
                               "Type=FILE;Size=3; UPPER.XLS\r\n"
                               "size=3;type=file; semi;colon.csv\r\n"
                               "size=3;type=file;  leading blank.csv\r\n"
                               "type=OS.unix=slink:/etc; link\r\n"
                               "type=file;no-name-line\r\n"
                               "\r\n"
                               "type=file; last-without-line-end.json";
    EXPECT_EQ(MlsdListing::fileNames(listing),
              QStringList({"one file.csv", "UPPER.XLS", "semi;colon.csv", " leading blank.csv", "last-without-line-end.json"}));
    // Eleven lines less the empty one. The line without a blank counts as a line but yields no
    // file name.
    EXPECT_EQ(MlsdListing::lines(listing).size(), 10);
    EXPECT_TRUE(MlsdListing::fileNames(QByteArray()).isEmpty());
}

TEST(MlsdListing, OnlyBareFileNamesAreUsable)
{
    struct Case
    {
        const char *name;
        QString fileName;
        bool usable;
    };
    // Blanks and letters beyond ASCII are fine inside a name. Separators of both kinds, two dots
    // in a row anywhere, control characters and a name of blanks alone are not. A line break
    // matters because it ends an FTP command, so the rest would be read as another one.
    const Case cases[] = {{"Plain", "SL_IV.xlsx", true},
                          {"Blanks", "one file.csv", true},
                          {"Unicode", "Zürich.csv", true},
                          {"Parent", "..", false},
                          {"Current", ".", false},
                          {"ClimbsUp", "../x.csv", false},
                          {"DoubleDotInside", "a..csv", false},
                          {"Slash", "sub/x.csv", false},
                          {"Absolute", "/etc/x.csv", false},
                          {"BackSlash", "..\\x.csv", false},
                          {"LineBreak", "x\r\nDELE y.csv", false},
                          {"Tab", "x\t.csv", false},
                          {"Blank", "   ", false},
                          {"Empty", "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MlsdListing::IsBareFileName(c.fileName), c.usable);
    }
}

} // namespace
