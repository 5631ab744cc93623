// The editor's loop driven headless by scripted buttons and pointer on the
// dummy screen: the fixture of the editor's loop tests and of the program's
// save-and-exit from inside the editor.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/screen.h"
#include "base/platform.h"
#include "base/settings.h"
#include "editor/editor_fixture.h"
#include "input/osk.h"
#include "input/pad.h"
#include "support/child_process.h"
#include "support/menu_script.h"
#include "support/screen_fixture.h"


using Lines = std::vector<std::string>;

// Stands in for the on-screen keyboard with its rule that a pick fires once
// per press: the buttons held when it opens, and every button after a
// pick, act again only after they have all been released.
struct FakeKeyboard {
    static inline uint32_t edge;
    static inline int letter = 'h';
    static inline int opened, drawn, dpad_polls, placed_dx, placed_dy, draw_mode;

    static void open(const PadState* pad) {
        edge = pad->buttons & ~0xFu;
        opened++;
    }
    static int pad_select(const PadState* pad) {
        const uint32_t m = pad->buttons;
        if (m & 0xF) dpad_polls++;
        int code = 0;
        if (edge == 0) {
            if (m & BTN_A) code = letter;
            else if (m & BTN_SELECT) code = 1;
            else if (m & BTN_START) code = 2;
        }
        edge = m & ~0xFu;
        return code;
    }
    static int pointer_select(const PadState* pad) { return (pad->pointer_state & POINTER_TAP) ? letter : 0; }
    // The keyboard square in the bottom-right corner.
    static int pointer_in(const PadState* pad) { return pad->pointer_x > 150 && pad->pointer_y > 70; }
    static void place(int dx, int dy) {
        placed_dx = dx;
        placed_dy = dy;
    }
    static void draw(int mode) {
        drawn++;
        draw_mode = mode;
    }
};

class EditorLoopTest : public ScreenTest {
protected:
    std::string dir, path;
    EditorKeyboard real_keyboard{};

    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        if (help_picture) SDL_FreeSurface(help_picture);
        help_picture = patterned_picture();
        dir = make_temp_dir(std::string("editor_loop_") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "/comment.txt";
        real_keyboard = editor_keyboard;
        editor_keyboard = {FakeKeyboard::open, FakeKeyboard::pad_select, FakeKeyboard::pointer_select,
                           FakeKeyboard::pointer_in, FakeKeyboard::place, FakeKeyboard::draw};
        FakeKeyboard::opened = FakeKeyboard::drawn = FakeKeyboard::dpad_polls = 0;
        alarm(20);  // a wait that never ends fails instead of hanging
    }
    void TearDown() override {
        alarm(0);
        editor_keyboard = real_keyboard;
        script_stop();
        ScreenTest::TearDown();
        screen_surface = nullptr;  // gone with SDL
    }

    void write(const std::string& bytes) const { write_file(path, bytes); }
    std::string read() const { return read_file(path); }
    bool exists() const { return access(path.c_str(), F_OK) == 0; }

    // Runs the editor on `path` through the actions, which must end with a
    // leave; the clock starts at 0 for each run.
    void run(std::vector<ScriptAction> actions, const std::string& on = "") {
        script_start(std::move(actions));
        comment_editor(on.empty() ? path.c_str() : on.c_str());
    }
    // One button tapped at `at` for 50 ms.
    static std::vector<ScriptAction> taps(std::initializer_list<std::pair<int, uint32_t>> list) {
        std::vector<ScriptAction> out;
        for (auto [button, at] : list) script_tap(out, button, at);
        return out;
    }
    static std::vector<ScriptAction> leave_at(std::vector<ScriptAction> a, uint32_t at) {
        script_tap(a, JOY_SELECT, at);
        return a;
    }
    // A chord: `layer` held around a tap of `button`.
    static void chord(std::vector<ScriptAction>& a, int layer, int button, uint32_t at) {
        a.push_back({ScriptAction::PRESS, at, layer});
        script_tap(a, button, at + 20);
        a.push_back({ScriptAction::RELEASE, at + 100, layer});
    }

    static std::string line(int i) {
        TextLine* t = line_at(i);
        return t && t->text ? std::string(t->text, t->len) : std::string();
    }
    // Whether the cell of text column k in row r shows glyph `code` in the
    // text colour over the help picture.
    static bool cell_shows(int k, int r, int code) {
        const uint16_t cyan = map_rgb(0, 255, 255);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 6; x++) {
                const int px = 1 + 6 * k + x, py = 10 * r + y;
                const uint16_t want = glyph_bit(code, y, x) ? cyan : picture_colour(help_picture, px, py);
                if (pixel(px, py) != want) return false;
            }
        return true;
    }
    // Whether the cell is drawn selected: black where the glyph is clear,
    // the picture's own pixels where it is set.
    static bool cell_selected(int k, int r, int code) {
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 6; x++) {
                const int px = 1 + 6 * k + x, py = 10 * r + y;
                const uint16_t want = glyph_bit(code, y, x) ? picture_colour(help_picture, px, py) : 0;
                if (pixel(px, py) != want) return false;
            }
        return true;
    }
};
