// The score panel tests' fixture: a fresh machine in 40-column mode.
#pragma once
#include <cstring>

#include "console/console.h"
#include "console/statusPanel.h"
#include "platform/platform.h"
#include "tests/support.h"

class Panel : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::textmode(platform::textModeC40);
    }
    static uint8_t attrAt(int x, int y) { return sim::screen().at(x, y).attr; }
    static void setName(const char* name) { std::strcpy(levelName, name); }
};
