// The on-screen keyboard: skin pictures, pad and pointer selection, drawing,
// and the emulation mode in which a picked character presses its calculator
// key for a moment.
#include "input/osk.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "input/keys.h"
#include "input/osk_layout.h"
#include "input/pad.h"
#include "base/dir_listing.h"
#include "base/exit.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/settings.h"
#include "gfx/draw.h"

namespace {

// The folder of skins, "./graphics/" unless the assets lie elsewhere.
std::string skin_root() { return asset_path("graphics/"); }
constexpr int MAX_SKINS = 128;
// Every picture path is built in a buffer of this size.
constexpr size_t SKIN_PATH_SIZE = 128;
// The longest picture name of a skin ("keys1_t.png"); a skin directory
// whose pictures' paths would not fit the buffer is not offered as a skin.
constexpr size_t LONGEST_PICTURE = sizeof "keys1_t.png" - 1;
size_t max_skin_name(const std::string& root) {
    const size_t fixed = 1 + root.size() + LONGEST_PICTURE;
    return fixed < SKIN_PATH_SIZE ? SKIN_PATH_SIZE - fixed : 0;
}

constexpr int KEYBOARD_SIZE = 150;
constexpr int CELL_SIZE = 50;
// The selection picture holds one 64x64 square per cell; square (c, r) is
// taken from (64 c, 64 r) and drawn at the keyboard's origin + (43 c, 43 r),
// so the nine squares overlap and together cover the 150x150 area.
constexpr int HIGHLIGHT_SIZE = 64;
constexpr int HIGHLIGHT_STEP = 43;

// A picked key stays in the matrix until the first step more than this long
// after the time stamp.
constexpr uint32_t KEY_DOWN_US = 10000;

constexpr uint32_t DIRECTIONS = BTN_UP | BTN_RIGHT | BTN_DOWN | BTN_LEFT;
constexpr uint32_t FACE_BUTTONS = BTN_Y | BTN_B | BTN_X | BTN_A;

enum Picture { BASE, TRANSLUCENT, SELECTION, PICTURES_PER_PAGE };
constexpr const char* picture_suffix[PICTURES_PER_PAGE] = {".png", "_t.png", "_s.png"};

char* skins[MAX_SKINS];
int skins_found;
int skin = -1;  // index into skins; -1 until the first load chooses one
SDL_Surface* pictures[OSK_PAGES][PICTURES_PER_PAGE];
bool skin_loaded;

SDL_Surface* target;
int offset_x, offset_y;

// Selection state, kept for the whole run and shared by every screen; the
// initial values are the start-up state.
struct Selection {
    int cell_col = 1, cell_row = 1;  // the centre cell
    int shift = 0, mode = 0;         // the page: (mode + 2 * shift) % OSK_PAGES
    uint32_t edge_memory = 0;        // buttons already acted on
};
Selection sel;

// Emulation mode, in which a picked character presses its key for a moment.
struct Emulation {
    bool on = false;
    bool key_down = false;
    int pressed_key = -1;
    uint32_t stamp = 0;
};
Emulation emu;

int page() { return (sel.mode + 2 * sel.shift) % OSK_PAGES; }

int origin_x() { return target ? target->w - KEYBOARD_SIZE + offset_x : 0; }
int origin_y() { return target ? target->h - KEYBOARD_SIZE + offset_y : 0; }

// Lists the skins and keeps those whose picture paths fit the path buffer.
void find_skins() {
    char* names[MAX_SKINS];
    const std::string root = skin_root();
    const int n = list_asset_subfolders("graphics", MAX_SKINS, names);
    skins_found = 0;
    for (int i = 0; i < n; i++) {
        if (std::strlen(names[i]) <= max_skin_name(root))
            skins[skins_found++] = names[i];
        else
            std::free(names[i]);
    }
}

void choose_skin() {
    find_skins();
    if (skins_found == 0) {
        report(ReportKind::ERROR, "no keyboard skin in %s directory !", skin_root().c_str());
        app_exit(1);
    }
    // The skin the settings name, where it is still there; else "default".
    const std::string remembered = std::string(settings.keyboard_skin) + "/";
    skin = 0;
    for (int i = 0; i < skins_found; i++)
        if (strcasecmp(skins[i], "default/") == 0) {
            skin = i;
            break;
        }
    if (settings.keyboard_skin[0])
        for (int i = 0; i < skins_found; i++)
            if (remembered == skins[i]) {
                skin = i;
                break;
            }
}

// The settings remember the skin by its folder's name, kept across runs in
// the settings file.
void remember_skin(int index) {
    std::snprintf(settings.keyboard_skin, sizeof settings.keyboard_skin, "%.*s",
                  static_cast<int>(std::strlen(skins[index]) - 1), skins[index]);
}

// One picture (a regular file only: a FIFO would hold up the start),
// converted to the screen's format when there is a
// screen, so that drawing it every frame needs no conversion; pictures with
// their own transparency keep it.
SDL_Surface* load_picture(const char* name) {
    SDL_Surface* s = load_asset_picture(name);
    if (!s || !SDL_GetVideoSurface()) return s;
    SDL_Surface* converted = (s->flags & SDL_SRCALPHA) ? SDL_DisplayFormatAlpha(s) : SDL_DisplayFormat(s);
    if (!converted) return s;
    SDL_FreeSurface(s);
    return converted;
}

void blit(SDL_Surface* picture, SDL_Rect* from, int x, int y) {
    SDL_Rect to = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_BlitSurface(picture, from, target, &to);
}

// The entry of the selected cell's character at a place.
int code_at(int row, int col, int place) { return osk_layout[page()][row][col].code[place]; }

void leave_emulation_mode() {
    emu.on = false;
    emu.key_down = false;
    emu.pressed_key = -1;
}

using SkinPictures = SDL_Surface* [OSK_PAGES][PICTURES_PER_PAGE];

void free_pictures(SkinPictures& set) {
    for (auto& page_pictures : set)
        for (SDL_Surface*& s : page_pictures)
            if (s) {
                SDL_FreeSurface(s);
                s = nullptr;
            }
}

// Every picture of skin `index` into `out`; on the first that fails, those
// loaded are freed and the path it was looked for at goes to `failed`.
bool load_pictures_of(int index, SkinPictures& out, char (&failed)[SKIN_PATH_SIZE]) {
    for (int p = 0; p < OSK_PAGES; p++)
        for (int k = 0; k < PICTURES_PER_PAGE; k++) {
            const std::string name =
                std::string("graphics/") + skins[index] + osk_page_picture[p] + picture_suffix[k];
            out[p][k] = load_picture(name.c_str());
            if (!out[p][k]) {
                std::snprintf(failed, sizeof failed, "%s", asset_path(name.c_str()).c_str());
                free_pictures(out);
                return false;
            }
        }
    return true;
}

}  // namespace

int load_skin() {
    if (skin_loaded) return 1;
    if (skin < 0) choose_skin();
    char path[SKIN_PATH_SIZE];
    if (!load_pictures_of(skin, pictures, path)) {
        report(ReportKind::ERROR, "can't load image %s", path);
        app_exit(1);
    }
    skin_loaded = true;
    return 1;
}

int switch_skin(int index) {
    if (index < 0 || index >= skins_found) return 1;
    // The new skin is loaded whole before the old one goes, so a broken
    // one leaves the keyboard as it was.
    SkinPictures loaded = {};
    char path[SKIN_PATH_SIZE];
    if (!load_pictures_of(index, loaded, path)) return 1;
    free_pictures(pictures);
    std::memcpy(pictures, loaded, sizeof pictures);
    skin = index;
    skin_loaded = true;
    remember_skin(index);
    return 0;
}

void free_skin() {
    free_pictures(pictures);
    skin_loaded = false;
}

void reload_skin() {
    free_skin();
    load_skin();
}

int skin_count() { return skins_found; }
int current_skin() { return skin; }
const char* skin_name(int index) { return index >= 0 && index < skins_found ? skins[index] : ""; }
void set_current_skin(int index) {
    if (index < 0 || index >= skins_found) return;
    skin = index;
    remember_skin(index);
}

void osk_reset() {
    free_skin();
    for (int i = 0; i < skins_found; i++) {
        std::free(skins[i]);
        skins[i] = nullptr;
    }
    skins_found = 0;
    skin = -1;
    target = nullptr;
    offset_x = offset_y = 0;
    sel = Selection{};
    emu = Emulation{};
}

void attach_keyboard(SDL_Surface* surface) {
    target = surface;
    offset_x = offset_y = 0;
}

void place_keyboard(int dx, int dy) {
    offset_x = dx;
    offset_y = dy;
}

void draw_keyboard(int drawing_mode) {
    if (!target || !skin_loaded) return;
    const bool centre = sel.cell_col == 1 && sel.cell_row == 1;
    const int x = origin_x(), y = origin_y();
    blit(pictures[page()][centre && drawing_mode == 0 ? BASE : TRANSLUCENT], nullptr, x, y);
    if (centre && drawing_mode == 1) return;
    SDL_Rect square = {static_cast<Sint16>(HIGHLIGHT_SIZE * sel.cell_col),
                       static_cast<Sint16>(HIGHLIGHT_SIZE * sel.cell_row), HIGHLIGHT_SIZE, HIGHLIGHT_SIZE};
    blit(pictures[page()][SELECTION], &square, x + HIGHLIGHT_STEP * sel.cell_col,
         y + HIGHLIGHT_STEP * sel.cell_row);
}

int pointer_in_keyboard(const PadState* pad) {
    if (!target) return 0;
    const int x = pad->pointer_x, y = pad->pointer_y, ox = origin_x(), oy = origin_y();
    return x > ox && x < ox + KEYBOARD_SIZE && y > oy && y < oy + KEYBOARD_SIZE;
}

void osk_open(const PadState* pad) { sel.edge_memory = pad->buttons & ~DIRECTIONS; }

int pad_select(const PadState* pad) {
    const uint32_t m = pad->buttons;
    sel.cell_col = 1 - ((m & BTN_LEFT) != 0) + ((m & BTN_RIGHT) != 0);
    sel.cell_row = 1 - ((m & BTN_UP) != 0) + ((m & BTN_DOWN) != 0);
    int result = 0;
    if (sel.edge_memory == 0) {
        if (m & FACE_BUTTONS) {
            const int place = (m & BTN_Y)   ? OSK_TOP
                              : (m & BTN_A) ? OSK_LEFT
                              : (m & BTN_X) ? OSK_BOTTOM
                                            : OSK_RIGHT;
            result = code_at(sel.cell_row, sel.cell_col, place);
        } else if (m & BTN_LTRIGGER) {
            sel.shift = (sel.shift + 1) % 3;
        } else if (m & BTN_RTRIGGER) {
            sel.mode = 1 - sel.mode;
        } else if (m & BTN_SELECT) {
            result = 1;
        } else if (m & BTN_START) {
            result = 2;
        }
    }
    sel.edge_memory = m & ~DIRECTIONS;
    return result;
}

int pointer_select(const PadState* pad) {
    if (!pointer_in_keyboard(pad)) return 0;
    const uint16_t s = pad->pointer_state;
    if (s & POINTER_TAP) {
        const int rx = pad->pointer_x - origin_x(), ry = pad->pointer_y - origin_y();
        const int sub_col = (rx % CELL_SIZE) * 3 / CELL_SIZE, sub_row = (ry % CELL_SIZE) * 3 / CELL_SIZE;
        // The middle of each edge of a cell picks the character drawn there;
        // its centre and corners pick nothing.
        int place = -1;
        if (sub_row == 0 && sub_col == 1) place = OSK_TOP;
        if (sub_row == 1 && sub_col == 0) place = OSK_LEFT;
        if (sub_row == 2 && sub_col == 1) place = OSK_BOTTOM;
        if (sub_row == 1 && sub_col == 2) place = OSK_RIGHT;
        return place < 0 ? 0 : code_at(ry / CELL_SIZE, rx / CELL_SIZE, place);
    }
    if (s & SWIPE_LEFT)
        sel.shift = (sel.shift + 1) % 3;
    else if (s & SWIPE_RIGHT)
        sel.shift = (sel.shift + 2) % 3;
    else if (s & (SWIPE_UP | SWIPE_DOWN))
        sel.mode = 1 - sel.mode;
    return 0;
}

int osk_active() { return emu.on ? 1 : 0; }

int osk_input_step() {
    bool first = false;
    if (!emu.on) {
        clear_keys();
        emu.on = true;
        first = true;
    }
    // While a picked key is down the pad is not polled: the events that
    // arrive meanwhile (the pick's release, the next press) stay queued and
    // are taken once the key is up, so no press made right after a pick is
    // lost and the edge memory sees every button's press and release.
    if (emu.key_down) {
        const uint32_t now = platform_ticks_ms() * 1000u;
        if (now - emu.stamp > KEY_DOWN_US) {
            emu.stamp = now;
            emu.key_down = false;
            set_key(emu.pressed_key, 0);
        }
        return 0;
    }
    PadState pad;
    poll_pad(&pad);
    if (first) osk_open(&pad);

    if (pad.time - emu.stamp > KEY_DOWN_US) emu.stamp = pad.time;
    const int result = (pad.pointer_state & POINTER_RELEASED) ? pointer_select(&pad) : pad_select(&pad);
    if (result >= 32) {
        const int key = key_for_code(result);
        if (key >= 0) {
            emu.pressed_key = key;
            emu.key_down = true;
            set_key(key, 1);
        }
    } else if (result == 2) {
        leave_emulation_mode();
        wait_for_release();
    } else if (result == 1) {
        leave_emulation_mode();
        open_main_menu();
        clear_keys();
        wait_for_release();
    }
    return 0;
}
