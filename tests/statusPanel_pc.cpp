// The desktop build's score panel and diamond gauge.
#include "tests/statusPanel.h"

namespace {

// CASTLE has six letters, so (40 - 6) / 2 = 17 cells of line stand on each side and the name takes
// columns 17 to 22. The gauge has 38 cells between its E and F.
TEST_F(Panel, DesktopRowsHoldEveryFieldInItsAttribute) {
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
    setName(".glz");
    showInfo();
    std::string line;
    for (int i = 0; i < 40; ++i) line += "─";
    EXPECT_EQ(support::screenRow(21), line);
    // Twenty letters too many: they must not spill over the score row below.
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
        // Code 254 is ■ in code page 437. Its attribute is checked here, so each test that counts
        // cells checks their colour too.
        if (c.ch == 254) {
            EXPECT_EQ(c.attr, 4);
            ++n;
        }
    }
    return n;
}

// The expected counts follow got * 39 / total in whole numbers, less one and never below 0: 5 of
// 10 gives 195 / 10 = 19, so 18 cells, and 20 of 800 gives 780 / 800 = 0, so none.
TEST_F(Panel, DesktopGaugeFillsByShareOfDiamonds) {
    struct Case {
        int16_t total, got;
        int filled;
    } cases[] = {{39, 1, 0},   {39, 2, 1}, {39, 38, 37}, {39, 39, 38},  {10, 5, 18},
                 {10, 10, 38}, {1, 1, 38}, {800, 20, 0}, {800, 800, 38}};
    for (auto [total, got, filled] : cases) {
        setName("g.glz");
        // Draws the gauge empty again; otherwise the 38 cells of a full case would still be
        // counted in a smaller one after it.
        showInfo();
        numDiamonds = total;
        diamondsGot = got;
        showDiamonds();
        EXPECT_EQ(filledCells(), filled) << got << " of " << total;
        EXPECT_EQ(sim::screen().at(0, 23).ch, 'E');
        EXPECT_EQ(sim::screen().at(39, 23).ch, 'F');
    }
    // A total of 0 has no share to work out, as that would divide by zero; the gauge must simply
    // stay empty.
    numDiamonds = 0;
    diamondsGot = 0;
    showInfo();
    showDiamonds();
    EXPECT_EQ(filledCells(), 0) << "no diamonds, no squares";
}

}  // namespace
