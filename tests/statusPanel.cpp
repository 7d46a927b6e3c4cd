// The status line and the score fields of both builds.
#include "tests/statusPanel.h"

namespace {

TEST_F(Panel, StatusLineCentresTheMessageInTheCallersAttribute) {
    // The row is first filled with # in another attribute, so any cell showStatus() fails to clear
    // would show. The message has 16 characters, which leaves (40 - 16) / 2 = 12 blanks before it.
    const int row = build::palmtop ? 14 : 20;
    platform::textattr(0x70);
    printfxy(0, row, "%s", std::string(40, '#').c_str());
    platform::textattr(0x0F);
    showStatus("Roller got Gloz!");
    EXPECT_EQ(support::screenRow(row), std::string(12, ' ') + "Roller got Gloz!");
    EXPECT_EQ(attrAt(0, row), 0x0F) << "the cleared row takes the caller's attribute";
    EXPECT_EQ(attrAt(12, row), 0x0F);
    showStatus(std::string(40, 'M').c_str());
    EXPECT_EQ(support::screenRow(row), std::string(40, 'M'));
    showStatus("");
    EXPECT_EQ(support::screenRow(row), "");
    // The 15 characters too many must not run on into the next row.
    showStatus(std::string(55, 'W').c_str());
    EXPECT_EQ(support::screenRow(row), std::string(40, 'W')) << "cut to the row";
    EXPECT_EQ(support::screenRow(row + 1), "");
}

TEST_F(Panel, FieldsRedrawInPlace) {
    setName("x.glz");
    showInfo();
    // The largest 16-bit signed value, which fills all five digits of the field.
    p.score = 32767;
    p.lives = 12;
    showScoreField();
    showLivesField();
    const int row = build::palmtop ? 15 : 22;
    const int scoreX = build::palmtop ? 16 : 9;
    const int livesX = build::palmtop ? 29 : 35;
    std::string r;
    // Raw character codes give one byte a column, so the offsets into r are screen columns; in
    // UTF-8 the line glyphs would take several bytes and shift them.
    for (int x = 0; x < 40; ++x) r += static_cast<char>(sim::screen().at(x, row).ch);
    EXPECT_EQ(r.substr(scoreX, 5), "32767");
    EXPECT_EQ(r.substr(livesX, 2), "12");
    EXPECT_EQ(attrAt(scoreX, row), build::palmtop ? 7 : 2);
    if constexpr (build::palmtop) {
        numDiamonds = 0;
        diamondsGot = 0;
        showDiamondsLeftField();
        EXPECT_EQ(r.substr(35, 4), "0000") << "no diamonds: four zeros";
    }
}

}  // namespace
