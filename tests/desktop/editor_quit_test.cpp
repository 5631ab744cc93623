// Closing the window or a SIGTERM inside the comment editor: the program's
// save-and-exit writes the comment first, then the settings, and names
// every save that failed.
#include <SDL.h>

#include "editor/editor_loop_fixture.h"

namespace {

struct QuitCase {
    const char* name;
    bool by_signal;
    const char* comment;   // where the comment goes, under the test's folder
    const char* base;      // the base directory of the settings file
    const char* expected;  // the output; %s the test's folder
    int code;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class EditorQuitTest : public EditorLoopTest, public ::testing::WithParamInterface<QuitCase> {
protected:
    static inline bool by_signal;
    static inline bool sent;
    // The quit arrives once the typed blank has been acted on.
    static void quit_later(uint32_t now_ms) {
        if (now_ms < 400 || sent) return;
        sent = true;
        if (by_signal) {
            raise(SIGTERM);
        } else {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
        }
    }
};

TEST_P(EditorQuitTest, SavesTheCommentBeforeTheSettings) {
    GRAPHITE_SKIP_UNLESS_FORK();
    const QuitCase& c = GetParam();
    const std::string comment = dir + "/" + c.comment;
    write_file(dir + "/comment.txt", "abc\r\n");
    std::snprintf(settings.base_dir, sizeof settings.base_dir, "%s/%s", dir.c_str(), c.base);
    std::string out;
    const int code = run_in_child(
        [&] {
            pad_init_events();  // the signal handler the window installs
            by_signal = c.by_signal;
            sent = false;
            script_start(taps({{JOY_B, 100}}));
            script_watch(quit_later);
            comment_editor(comment.c_str());
            return 3;  // not reached: the quit ends the program
        },
        &out);
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.expected, dir.c_str(), dir.c_str());
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out, expected);
    if (c.code == 0) {
        EXPECT_EQ(read_file(comment), " abc\r\n");
        EXPECT_TRUE(exists());
        EXPECT_EQ(read_file(dir + "/ti92.cfg").substr(0, 19), "psp_reverse_analog=");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quits, EditorQuitTest,
    ::testing::Values(
        QuitCase{"WindowClose", false, "comment.txt", ".", "", 0},
        QuitCase{"Sigterm", true, "comment.txt", ".", "", 0},
        QuitCase{"CommentThenSettingsFail", true, "gone/comment.txt", "gone",
                 "**Error: Could not save \"%s/gone/comment.txt\": No such file or directory\n"
                 "**Error: Could not save \"%s/gone/ti92.cfg\": No such file or directory\n",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
