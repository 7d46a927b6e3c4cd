// The status line and the score panel of each build.
#include <cstring>

#include "console/console.h"
#include "console/statusPanel.h"
#include "platform/platform.h"
#include "tests/support.h"

namespace {

class Panel : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::textmode(platform::textModeC40);
    }
    static uint8_t attrAt(int x, int y) { return sim::screen().at(x, y).attr; }
    static void setName(const char* name) { std::strcpy(levelName, name); }
};

TEST_F(Panel, StatusLineCentresTheMessageInTheCallersAttribute) {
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
    showStatus(std::string(55, 'W').c_str());
    EXPECT_EQ(support::screenRow(row), std::string(40, 'W')) << "cut to the row";
    EXPECT_EQ(support::screenRow(row + 1), "");
}

TEST_F(Panel, PalmtopRowHoldsEveryField) {
    if constexpr (!build::palmtop) GTEST_SKIP() << "palmtop layout";
    setName("castle.glz");
    p.score = 120;
    p.lives = 4;
    numDiamonds = 7;
    diamondsGot = 4;
    showInfo();
    EXPECT_EQ(support::screenRow(15), " ─CASTLE─ Score:00120  Lives:04  ♦:0003");
    for (int x = 0; x < 40; ++x) EXPECT_EQ(attrAt(x, 15), 7) << x;
    EXPECT_EQ(support::screenRow(16), "");
}

TEST_F(Panel, PalmtopNameFieldByLength) {
    if constexpr (!build::palmtop) GTEST_SKIP() << "palmtop layout";
    struct Case {
        const char* name;
        const char* field;  // columns 0 to 9
    } cases[] = {
        {"ab.glz", " ───AB───"},
        {"abcdefgh.glz", " ABCDEFGH"},
        {"abcdefghi.glz", "ABCDEFGHI"},
        {"abcdefghij.glz", "ABCDEFGHIJ"},
        {"abcdefghijklmno.glz", "ABCDEFGHIJ"},  // cut to its field
        {".hidden", " ────────"},
        {"noext", " ─NOEXT──"},
    };
    for (const auto& c : cases) {
        platform::clrscr();
        setName(c.name);
        showInfo();
        std::string field;
        for (int x = 0; x < 10; ++x) field += platform::cp437ToUtf8(sim::screen().at(x, 15).ch);
        while (!field.empty() && field.back() == ' ') field.pop_back();
        // The fill stands in columns 1 to 8 wherever the name leaves it.
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(sim::screen().at(10, 15).ch, 'S') << c.name << ": the label stays in place";
    }
}

TEST_F(Panel, PalmtopLongNameColumnsStayAfterAShorterOne) {
    if constexpr (!build::palmtop) GTEST_SKIP() << "palmtop layout";
    setName("abcdefghij.glz");
    showInfo();
    setName("ab.glz");
    showInfo();
    EXPECT_EQ(sim::screen().at(0, 15).ch, 'A') << "column 0 is written only by long names";
    EXPECT_EQ(sim::screen().at(9, 15).ch, 'J');
}

TEST_F(Panel, DesktopRowsHoldEveryFieldInItsAttribute) {
    if constexpr (build::palmtop) GTEST_SKIP() << "desktop layout";
    setName("castle.glz");
    p.score = 120;
    p.lives = 4;
    showInfo();
    std::string line;
    for (int i = 0; i < 17; ++i) line += "─";
    EXPECT_EQ(support::screenRow(21), line + "CASTLE" + line);
    EXPECT_EQ(support::screenRow(22), "  Score: 00120              Lives: 04");
    std::string gauge = "E";
    for (int i = 0; i < 38; ++i) gauge += "∙";
    EXPECT_EQ(support::screenRow(23), gauge + "F");
    EXPECT_EQ(support::screenRow(24), "");
    EXPECT_EQ(attrAt(0, 21), 1);
    EXPECT_EQ(attrAt(16, 21), 1);
    EXPECT_EQ(attrAt(17, 21), 3);
    EXPECT_EQ(attrAt(22, 21), 3);
    EXPECT_EQ(attrAt(23, 21), 1);
    EXPECT_EQ(attrAt(2, 22), 7);
    EXPECT_EQ(attrAt(9, 22), 2);
    EXPECT_EQ(attrAt(13, 22), 2);
    EXPECT_EQ(attrAt(28, 22), 7);
    EXPECT_EQ(attrAt(35, 22), 2);
    EXPECT_EQ(attrAt(0, 23), 14);
    EXPECT_EQ(attrAt(39, 23), 14);
    EXPECT_EQ(attrAt(1, 23), 5);
    EXPECT_EQ(attrAt(38, 23), 5);
}

TEST_F(Panel, DesktopNameFieldEdges) {
    if constexpr (build::palmtop) GTEST_SKIP() << "desktop layout";
    setName(".glz");
    showInfo();
    std::string line;
    for (int i = 0; i < 40; ++i) line += "─";
    EXPECT_EQ(support::screenRow(21), line);
    setName(std::string(60, 'q').c_str());
    showInfo();
    EXPECT_EQ(support::screenRow(21), std::string(40, 'Q')) << "cut to the row";
    EXPECT_EQ(support::screenRow(22).substr(0, 8), "  Score:");
}

// Filled gauge cells after `got` of `total` diamonds.
int filledCells() {
    int n = 0;
    for (int x = 0; x < 40; ++x) {
        const auto& c = sim::screen().at(x, 23);
        if (c.ch == 254) {
            EXPECT_EQ(c.attr, 4);
            ++n;
        }
    }
    return n;
}

TEST_F(Panel, DesktopGaugeFillsByShareOfDiamonds) {
    if constexpr (build::palmtop) GTEST_SKIP() << "desktop gauge";
    struct Case {
        int16_t total, got;
        int filled;
    } cases[] = {{39, 1, 0}, {39, 2, 1}, {39, 38, 37}, {39, 39, 38}, {10, 5, 18},
                 {10, 10, 38}, {1, 1, 38}, {800, 20, 0}, {800, 800, 38}};
    for (auto [total, got, filled] : cases) {
        setName("g.glz");
        showInfo();
        numDiamonds = total;
        diamondsGot = got;
        showDiamonds();
        EXPECT_EQ(filledCells(), filled) << got << " of " << total;
        EXPECT_EQ(sim::screen().at(0, 23).ch, 'E');
        EXPECT_EQ(sim::screen().at(39, 23).ch, 'F');
    }
    numDiamonds = 0;
    diamondsGot = 0;
    showInfo();
    showDiamonds();
    EXPECT_EQ(filledCells(), 0) << "no diamonds, no squares";
}

TEST_F(Panel, FieldsRedrawInPlace) {
    setName("x.glz");
    showInfo();
    p.score = 32767;
    p.lives = 12;
    showScoreField();
    showLivesField();
    const int row = build::palmtop ? 15 : 22;
    const int scoreX = build::palmtop ? 16 : 9;
    const int livesX = build::palmtop ? 29 : 35;
    std::string r;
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
