// The text area is 53 columns by 24 rows of 6x10 cells centred on the
// screen, which puts its left edge at x = 1 and its top at y = 0.
#include "editor/screen.h"

#include "editor/commands.h"
#include "editor/document.h"
#include "base/platform.h"
#include "gfx/draw.h"

namespace {

constexpr int TEXT_LEFT = 160 - 3 * VISIBLE_COLUMNS;
constexpr int TEXT_TOP = 120 - 5 * VISIBLE_ROWS;
constexpr int BACKGROUND_PICTURE = 16;  // the palette entry that stands for the help picture
constexpr int PALETTE_BLACK = 1;
constexpr uint32_t BLINK_MS = 500;
constexpr int TAB_GLYPH = 1;  // a diamond

int glyph_for(unsigned char c) {
    if (c == '\t') return TAB_GLYPH;
    if (c < 32) return ' ';
    return c;
}

}  // namespace

void draw_document() {
    const Document& d = document;
    if (editor_config.background == BACKGROUND_PICTURE) show_editor_background();
    else fill_screen(palette[editor_config.background]);
    const uint16_t fg = palette[editor_config.text_colour];
    for (int r = 0;; r++) {
        const int l = d.top_line + r;
        if (l >= d.count || l >= d.top_line + VISIBLE_ROWS) break;
        const TextLine* t = line_at(l);
        if (!t || !t->text || t->len <= d.first_column) continue;
        int cells = 0;
        for (int k = d.first_column; k < t->len && cells < VISIBLE_COLUMNS; k++, cells++) {
            const int x = TEXT_LEFT + 6 * (k - d.first_column);
            const int y = TEXT_TOP + 10 * r;
            const int code = glyph_for(static_cast<unsigned char>(t->text[k]));
            // A selected cell turns black with the glyph showing through in
            // the background's own pixels.
            if (d.sel_active && is_selected(l, k)) draw_glyph(x, y, fg, palette[PALETTE_BLACK], code, 0, 1);
            else draw_glyph(x, y, fg, 0, code, 1, 0);
        }
    }
}

void draw_cursor() {
    Document& d = document;
    const uint32_t now = platform_ticks_ms();
    if (now - d.blink_time > BLINK_MS) {
        d.blink_time = now;
        d.blink_phase = d.blink_phase == 0 ? 1 : 0;
    }
    if (!(d.blink_phase || d.moved)) return;
    if (d.cursor_line < d.top_line || d.cursor_column < d.first_column) return;
    fill_rect(TEXT_LEFT + 6 * (d.cursor_column - d.first_column), TEXT_TOP + 10 * (d.cursor_line - d.top_line), 0, 10,
              palette[editor_config.text_colour]);
}
