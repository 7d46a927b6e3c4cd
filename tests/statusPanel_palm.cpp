// The palmtop build's one-row score panel.
#include "tests/statusPanel.h"

namespace {

// The last field counts the diamonds still to get: 7 - 4 = 3, shown as 0003. Column 39 stays
// blank, and screenRow() trims it.
TEST_F(Panel, PalmtopRowHoldsEveryField) {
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

// The name loses everything from its dot, goes to upper case and is centred in columns 1 to 8, an
// odd cell of fill going to the right: NOEXT has one before it and two after. Names of nine
// letters or more start at column 0.
TEST_F(Panel, PalmtopNameFieldByLength) {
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
        // Without this, the A and J of a ten-letter name would still stand in columns 0 and 9 when
        // the next case is read.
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

// A short name writes columns 1 to 8 only, so the outer two keep their old letters until the
// screen is cleared.
TEST_F(Panel, PalmtopLongNameColumnsStayAfterAShorterOne) {
    setName("abcdefghij.glz");
    showInfo();
    setName("ab.glz");
    showInfo();
    EXPECT_EQ(sim::screen().at(0, 15).ch, 'A') << "column 0 is written only by long names";
    EXPECT_EQ(sim::screen().at(9, 15).ch, 'J');
}

}  // namespace
