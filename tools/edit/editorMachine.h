// The editor (editor.cpp) and what it runs on, each asking the other: the
// screen half comes from the program's own file (editTerminal.cpp,
// editWindow.cpp, editPage.cpp), where levels live and how they are played from
// desktopEditor.cpp (files and programs, for the terminal and the window) or
// from editPage.cpp (the page's storage and its game).
#pragma once
#include <cstdint>
#include <string>

namespace edit::machine {

// The screen.
extern const char* const programName;  // in messages, the rescue file's note and proofs
extern const char* const usage;
// Once, before the screen is first drawn.
void begin();
// Whether the window was closed: its Esc then comes for ever.
bool windowClosed();
// On a desktop: the game of a test run, and the screen given to it and back.
extern const char* const testGame;
void giveScreenAway(bool away);

// Where levels live.
extern const bool onPage;
// Once, after the level is read: unsaved edits from then on are kept at any
// way out that is not a quit the author chose.
void keepUnsavedFrom(const std::string& path);
// After every change is shown.
void changed(const std::string& path, const std::string& bytes);
// Ctrl-S; true once saved, after saying so.
bool save(const std::string& path, const std::string& bytes);
// T, and ? on a level the checker takes.
void testRun();
void solve();

}  // namespace edit::machine

namespace edit::editor {

constexpr uint8_t problemAttr = 0x4F;  // white on red
constexpr uint8_t noteAttr = 0x1F;     // white on blue

const std::string& path();
std::string currentBytes();
// A message on the next screen.
void say(const std::string& text, uint8_t colour = noteAttr);
// A question on the message rows; true for y.
bool ask(const std::string& question);
void draw();
// Whether the file may be written over, asking the author where it changed.
bool mayWriteOver();
// Whether the author chose to quit (no rescue then).
bool quitChosen();

}  // namespace edit::editor
