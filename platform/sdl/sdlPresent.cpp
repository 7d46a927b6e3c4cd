// The picture in the window: the cells that changed, scaled into the window's
// surface by nearest pixel as a GPU would sample them, and only their rectangles
// sent to the display.
#include "platform/sdl/sdlPresent.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include "platform/platform.h"

namespace sdl {

namespace {

constexpr int rows = platform::TextScreen::rows;
constexpr int maxCols = platform::TextScreen::maxCols;

// What a cell shows: its code, its attribute with the blink bit kept only while
// it hides the glyph, and the first line of the cursor on it plus one (0: none).
struct Look {
    uint8_t ch = 0;
    uint8_t attr = 0;
    uint8_t cursor = 0;
    bool operator==(const Look&) const = default;
};

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;  // the surface the picture was last drawn into
int surfaceW = 0;
int surfaceH = 0;
SDL_Rect place{};  // the picture's place in it
// The first window pixel (from place) that shows each picture column and row;
// the last entry is the picture's size in the window.
int xFirst[vga::pictureWidth + 1];
int yFirst[vga::pictureHeight + 1];
uint8_t pixels[vga::pictureWidth * vga::pictureHeight * 4];
Look drawn[rows][maxCols];
int drawnCols = 0;  // 0: nothing drawn into this surface yet
SDL_Rect sent[rows * maxCols];
// Past this many rectangles one around them all is cheaper to send.
constexpr int maxRects = 48;

// The pixel value in the surface's format of the RGBA pixel at p; the colours
// come in long runs, so the last one is kept.
uint32_t lastRgb = 0xFFFFFFFF;
uint32_t lastValue = 0;
uint32_t mapped(const uint8_t* p) {
    const uint32_t rgb = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    if (rgb != lastRgb) {
        lastRgb = rgb;
        lastValue = SDL_MapRGB(surface->format, p[0], p[1], p[2]);
    }
    return lastValue;
}

void store(uint8_t* at, uint32_t value, int bytes) {
    switch (bytes) {
    case 4: std::memcpy(at, &value, 4); break;
    case 2: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case 1: *at = static_cast<uint8_t>(value); break;
    default:
        for (int i = 0; i < bytes; ++i)
            at[i] = static_cast<uint8_t>(
                value >> (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * i : 8 * (bytes - 1 - i)));
        break;
    }
}

// fitPlace
// The picture's place in a surface of w x h, and which window pixels show
// which picture pixels: window pixel d shows the picture pixel under its
// centre, floor((d + 0.5) * picture / window), as a GPU samples a texture.
void fitPlace(int w, int h) {
    place = pictureRect(w, h);
    auto fit = [](int* first, int picture, int window) {
        int d = 0;
        for (int s = 0; s <= picture; ++s) {
            while (d < window && (int64_t{2} * d + 1) * picture / (int64_t{2} * window) < s) ++d;
            first[s] = d;
        }
    };
    fit(xFirst, vga::pictureWidth, place.w);
    fit(yFirst, vga::pictureHeight, place.h);
}

// scaleOut
// Picture pixels x0 to x1 and y0 to y1 (ends excluded) into the surface; the
// window rectangle they fill.
SDL_Rect scaleOut(int x0, int y0, int x1, int y1) {
    const int bytes = surface->format->BytesPerPixel;
    const int pitch = surface->pitch;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const int width = (xFirst[x1] - xFirst[x0]) * bytes;
    for (int sy = y0; sy < y1; ++sy) {
        const int d0 = yFirst[sy];
        const int d1 = yFirst[sy + 1];
        if (d0 == d1) continue;
        uint8_t* line = base + (place.y + d0) * pitch + (place.x + xFirst[x0]) * bytes;
        uint8_t* p = line;
        const uint8_t* src = pixels + (sy * vga::pictureWidth + x0) * 4;
        for (int sx = x0; sx < x1; ++sx, src += 4) {
            const uint32_t v = mapped(src);
            for (int n = xFirst[sx + 1] - xFirst[sx]; n > 0; --n, p += bytes) store(p, v, bytes);
        }
        for (int d = d0 + 1; d < d1; ++d) std::memcpy(line + (d - d0) * pitch, line, width);
    }
    return SDL_Rect{place.x + xFirst[x0], place.y + yFirst[y0], xFirst[x1] - xFirst[x0],
                    yFirst[y1] - yFirst[y0]};
}

Look lookOf(const platform::TextScreen& screen, int col, int row, vga::Blink blink) {
    const platform::Cell c = screen.at(col, row);
    Look l{c.ch, c.attr, 0};
    if (blink.textOn) l.attr &= 0x7F;
    if (screen.cursorShape() != platform::cursorHidden && blink.cursorOn &&
        col == screen.cursorX() && row == screen.cursorY())
        l.cursor = static_cast<uint8_t>(1 + (screen.cursorShape() == 1 ? 0 : vga::cursorFirstLine));
    return l;
}

}  // namespace

SDL_Rect pictureRect(int w, int h) {
    int pw = 0;
    int ph = 0;
    const int k = std::min(w / 640, h / 480);
    if (k >= 1) {
        pw = 640 * k;
        ph = 480 * k;
    } else if (w * 3 <= h * 4) {
        pw = w;
        ph = w * 3 / 4;
    } else {
        ph = h;
        pw = h * 4 / 3;
    }
    return SDL_Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

bool openPicture(SDL_Window* w) {
    window = w;
    surface = nullptr;
    drawnCols = 0;
    return SDL_GetWindowSurface(window) != nullptr;
}

void closePicture() {
    window = nullptr;
    surface = nullptr;
    drawnCols = 0;
}

void pictureOutputSize(int& w, int& h) {
    w = h = 0;
    if (window) SDL_GetWindowSizeInPixels(window, &w, &h);
}

void presentScreen(const platform::TextScreen& screen, vga::Blink blink, bool resend) {
    if (!window) return;
    // A new size makes a new surface, with nothing drawn in it.
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->w <= 0 || s->h <= 0) return;
    if (s != surface || s->w != surfaceW || s->h != surfaceH) {
        surface = s;
        surfaceW = s->w;
        surfaceH = s->h;
        lastRgb = 0xFFFFFFFF;
        fitPlace(surfaceW, surfaceH);
        drawnCols = 0;
    }
    const int cols = screen.cols();
    const int cellWidth = vga::pictureWidth / cols;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (cols != drawnCols) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                vga::drawCellOf(screen, col, row, blink, pixels);
                drawn[row][col] = lookOf(screen, col, row, blink);
            }
        scaleOut(0, 0, vga::pictureWidth, vga::pictureHeight);
        drawnCols = cols;
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window);
        return;
    }
    // Each row's runs of changed cells, one rectangle a run.
    int n = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols;) {
            Look l = lookOf(screen, col, row, blink);
            if (l == drawn[row][col]) {
                ++col;
                continue;
            }
            const int first = col;
            do {
                drawn[row][col] = l;
                vga::drawCellOf(screen, col, row, blink, pixels);
                if (++col < cols) l = lookOf(screen, col, row, blink);
            } while (col < cols && !(l == drawn[row][col]));
            const SDL_Rect r = scaleOut(first * cellWidth, row * vga::glyphHeight, col * cellWidth,
                                        (row + 1) * vga::glyphHeight);
            if (r.w > 0 && r.h > 0) sent[n++] = r;
        }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (resend) {
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (n > maxRects) {
        SDL_Rect all = sent[0];
        for (int i = 1; i < n; ++i) SDL_UnionRect(&all, &sent[i], &all);
        sent[0] = all;
        n = 1;
    }
    if (n > 0) SDL_UpdateWindowSurfaceRects(window, sent, n);
}

}  // namespace sdl
