#include "AppError.h"
#include "SheetXmlScanner.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Everything the scanner hands out for the document, read in pieces of the given sizes in turn
// (each piece at most what the scanner asks for); an error ends it with its message.
std::string transcript(const QByteArray &xml, const std::vector<qint64> &pieces)
{
    qint64 at = 0;
    size_t turn = 0;
    std::string out;
    try {
        SheetXmlScanner scanner([&](char *data, qint64 maxSize) {
            const qint64 size = std::min({maxSize, pieces[turn++ % pieces.size()], qint64(xml.size()) - at});
            std::copy_n(xml.constData() + at, size, data);
            at += size;
            return size;
        }, QStringLiteral("xl/worksheets/sheet1.xml"));
        using Token = SheetXmlScanner::Token;
        while (true) {
            SheetXmlScanner::Cell cell;
            if (scanner.nextCell(cell)) {
                out += "cell " + cell.ref.toByteArray().toStdString() + " " + cell.type.toByteArray().toStdString() + " "
                    + cell.style.toByteArray().toStdString() + (cell.inlineText ? " inline=" : " =");
                EXPECT_TRUE(scanner.appendUtf8(out));
                out += '\n';
                continue;
            }
            const Token token = scanner.next();
            if (token == Token::EndOfDocument)
                break;
            if (token == Token::Text) {
                out += "text ";
                EXPECT_TRUE(scanner.appendUtf8(out));
            } else {
                out += (token == Token::Start ? "start " : "end ") + scanner.name().toByteArray().toStdString();
                if (token == Token::Start)
                    out += " r=" + scanner.attribute("r").toByteArray().toStdString();
            }
            out += '\n';
        }
    } catch (const AppError &e) {
        out += "error " + e.message().toStdString();
    }
    return out;
}

} // namespace

// However the inflated bytes arrive (whole, a byte at a time, in pieces that end inside a tag, an
// entity or a long cell, or short pieces after long ones), the scanner sees the same document.
TEST(SheetXmlScannerTest, WhatIsReadDoesNotDependOnHowTheBytesArrive)
{
    const QByteArray longText(6000, 'x');
    const QByteArray sheet = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                             "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                             "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"inlineStr\" s=\"3\">"
                             "<x:is><x:t>caf\xC3\xA9 &amp; &lt;tea&gt; &#8364;</x:t></x:is></x:c></x:row>"
                             "<x:row r=\"2\"><x:c r=\"A2\"><x:v>12.5</x:v></x:c><x:c r=\"B2\" t=\"inlineStr\"><x:is><x:t>"
                             + longText + "</x:t></x:is></x:c><x:c r=\"C2\"/><x:c r=\"D2\" t=\"inlineStr\"><x:is><x:r><x:t>rich</x:t>"
                             "</x:r><x:r><x:t xml:space=\"preserve\"> run</x:t></x:r></x:is></x:c></x:row>"
                             "</x:sheetData></x:worksheet>";
    const QByteArray broken = sheet.left(sheet.size() - 20);
    const std::vector<std::vector<qint64>> ways = {{1}, {2}, {3}, {7}, {4097}, {16 * 1024, 1}, {5000, 1, 17}, {100, 100000}};
    for (const QByteArray &xml : {sheet, broken}) {
        const std::string whole = transcript(xml, {1 << 20});
        ASSERT_NE(whole.find(xml == sheet ? "end worksheet" : "error"), std::string::npos) << whole;
        for (const auto &pieces : ways) {
            SCOPED_TRACE(testing::PrintToString(pieces));
            EXPECT_EQ(transcript(xml, pieces), whole);
        }
    }
}
