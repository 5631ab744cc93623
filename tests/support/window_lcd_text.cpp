// The demo ROM's text on one line of the LCD, read from a picture of the
// program's window, for the end-to-end scripts that wait for the demo to
// show something:
//   window-lcd-text PICTURE ROM LINE COL LEN
// prints the text in LEN cells from column COL of text line LINE (trailing
// blanks dropped, '~' for a cell that matches no glyph of the ROM's font).
// The window's scale is its width over 320. For the system ROM's screen:
//   window-lcd-text PICTURE --system
// prints its rows top to bottom, read by the system's own fonts (as
// lcd-text reads a picture of the LCD); exit 1 when a cell matches no
// character or the rules that frame the screen are missing.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/demo_machine.h"
#include "lcd-text-read.h"
#include "support/window_lcd.h"

namespace {

int system_rows(SDL_Surface* shot) {
    const int scale = shot->w / 320;
    if (scale < 1 || shot->h < 240 * scale) {
        std::fprintf(stderr, "window-lcd-text: the picture is smaller than the screen\n");
        return 1;
    }
    SDL_LockSurface(shot);
    const std::vector<uint8_t> plane = lcd_from_window(shot, scale);
    SDL_UnlockSurface(shot);
    const LcdText text = lcd_text_read(plane.data(), false);
    for (const std::string& line : text.lines) std::printf("%s\n", line.c_str());
    return text.framed && text.faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[2]) == "--system") {
        SDL_Surface* shot = IMG_Load(argv[1]);
        if (!shot) {
            std::fprintf(stderr, "%s: %s\n", argv[1], IMG_GetError());
            return 1;
        }
        const int result = system_rows(shot);
        SDL_FreeSurface(shot);
        return result;
    }
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PICTURE ROM LINE COL LEN | PICTURE --system\n", argv[0]);
        return 2;
    }
    SDL_Surface* shot = IMG_Load(argv[1]);
    if (!shot) {
        std::fprintf(stderr, "%s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    const int scale = shot->w / 320;
    std::ifstream rom(argv[2], std::ios::binary);
    std::vector<uint8_t> font(64 * 8);
    rom.seekg(DEMO_FONT_OFFSET);
    rom.read(reinterpret_cast<char*>(font.data()), static_cast<std::streamsize>(font.size()));
    const int line = std::atoi(argv[3]), col = std::atoi(argv[4]), len = std::atoi(argv[5]);
    if (!rom || scale < 1 || shot->h < 240 * scale || line < 0 || line > 15 || col < 0 || len < 0 || col + len > 30) {
        std::fprintf(stderr, "%s: no demo font, or the picture or the cells are out of range\n", argv[0]);
        SDL_FreeSurface(shot);
        return 1;
    }
    SDL_LockSurface(shot);
    const std::vector<uint8_t> plane = lcd_from_window(shot, scale);
    SDL_UnlockSurface(shot);
    SDL_FreeSurface(shot);
    std::printf("%s\n", demo_text(plane.data(), font, line, col, len).c_str());
    return 0;
}
