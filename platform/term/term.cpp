// Placeholder terminal machine; replaced by the real one.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/textScreen.h"

namespace {
platform::TextScreen screen;
platform::KeyHandler handler = nullptr;
}  // namespace

namespace platform {
void textmode(int mode) { screen.setMode(mode); }
void setCursorType(int) {}
void textattr(uint8_t a) { screen.setAttr(a); }
void gotoxy(int x, int y) { screen.gotoxy(x, y); }
void putch(uint8_t c) { screen.putch(c); }
void cputs(const char* s) {
    while (*s) putch(static_cast<uint8_t>(*s++));
}
void clrscr() { screen.clear(); }
void clreol() { screen.clearToEol(); }
int screenColumns() { return screen.cols(); }
int wherex() { return screen.cursorX() + 1; }
int wherey() { return screen.cursorY() + 1; }
KeyHandler getKeyHandler() { return handler; }
void setKeyHandler(KeyHandler h) { handler = h; }
int getch() { return std::getchar(); }
int32_t clockTicks() { return 0; }
void idle() {}
void delay(unsigned) {}
void writeStdout(const char* text) { std::fputs(text, stdout); }
[[noreturn]] void exitProgram(int code) { std::exit(code); }
}  // namespace platform
