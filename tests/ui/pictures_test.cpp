// The pictures the build generates, loading them, and the splash screen.
#include <SDL_image.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>
#include <algorithm>

#include "support/screen_fixture.h"
#include "ui/splash.h"
#include "support/skin_files.h"
#include "input/pad.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string run_dir = GRAPHITE_RUN_DIR;

struct Loaded {
    SDL_Surface* s;
    explicit Loaded(const std::string& path) : s(IMG_Load(path.c_str())) {}
    ~Loaded() {
        if (s) SDL_FreeSurface(s);
    }
    SDL_Color at(int x, int y) const {
        Uint32 v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_Color c{};
        SDL_GetRGB(v, s->format, &c.r, &c.g, &c.b);
        return c;
    }
    int alpha(int x, int y) const {
        Uint32 v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 r, g, b, a;
        SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
        return a;
    }
};

// WCAG relative luminance and contrast ratio.
double luminance(int r, int g, int b) {
    auto lin = [](int v) {
        double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

// The lowest contrast of `text` against any pixel of a region.
double worst_contrast(const Loaded& pic, SDL_Color text, int x0, int y0, int x1, int y1) {
    double lt = luminance(text.r, text.g, text.b), worst = 100;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            SDL_Color c = pic.at(x, y);
            worst = std::min(worst, contrast(lt, luminance(c.r, c.g, c.b)));
        }
    return worst;
}

}  // namespace

TEST(GeneratedPictures, BackgroundsAreFullScreenTrueColour) {
    for (const char* name : {"menu.png", "help.png", "splash.png"}) {
        Loaded pic(run_dir + "/" + name);
        ASSERT_NE(pic.s, nullptr) << name << ": " << IMG_GetError();
        EXPECT_EQ(pic.s->w, 320) << name;
        EXPECT_EQ(pic.s->h, 240) << name;
        EXPECT_GE(pic.s->format->BytesPerPixel, 3) << name;
    }
}

TEST(GeneratedPictures, MenuTextColoursReadWellEverywhereOnMenuAndHelp) {
    // Cyan, green, the item blue, red, both yellows and the slot pink.
    const SDL_Color colours[] = {{0, 255, 255, 0}, {0, 255, 0, 0},   {128, 128, 255, 0}, {255, 0, 0, 0},
                                 {144, 144, 0, 0}, {255, 255, 85, 0}, {255, 0, 128, 0}};
    for (const char* name : {"menu.png", "help.png"}) {
        Loaded pic(run_dir + "/" + name);
        ASSERT_NE(pic.s, nullptr) << name;
        for (const SDL_Color& c : colours)
            EXPECT_GE(worst_contrast(pic, c, 0, 0, 319, 239), 4.0)
                << name << " with (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
    }
}

// The editor's text is cyan on its picture; a selected character is a black
// cell showing the picture through its glyph. Both must read: the lowest
// contrast of each anywhere on the picture (one shade cannot give both
// more than about 4.1).
TEST(GeneratedPictures, EditorTextAndSelectedTextBothReadOnTheEditorPicture) {
    Loaded pic(run_dir + "/editor.png");
    ASSERT_NE(pic.s, nullptr) << IMG_GetError();
    ASSERT_EQ(pic.s->w, 320);
    ASSERT_EQ(pic.s->h, 240);
    const double text = worst_contrast(pic, {0, 255, 255, 0}, 0, 0, 319, 239);
    const double selected = worst_contrast(pic, {0, 0, 0, 0}, 0, 0, 319, 239);
    std::printf("editor picture: text %.2f, selected text %.2f\n", text, selected);
    EXPECT_GE(text, 4.0);
    EXPECT_GE(selected, 4.0);
}

TEST(GeneratedPictures, SplashLeavesTheVersionCornerPlain) {
    Loaded pic(run_dir + "/splash.png");
    ASSERT_NE(pic.s, nullptr);
    EXPECT_GE(worst_contrast(pic, {160, 160, 160, 0}, 136, 220, 175, 237), 4.5);
    // The name is drawn large and bright: plenty of light pixels in its band.
    int light = 0;
    for (int y = 40; y < 120; y++)
        for (int x = 0; x < 320; x++) light += luminance(pic.at(x, y).r, pic.at(x, y).g, pic.at(x, y).b) > 0.5;
    EXPECT_GT(light, 2000);
}

struct SkinCase {
    const char* dir;
    int min_alpha, max_alpha;  // of the translucent caps, exclusive
};
// Over the calculator's screen "default" keeps its caps opaque (only the
// gaps between them show the screen); "sunlight" is nearly opaque, for glare.
const SkinCase skin_cases[] = {{"default", 254, 256}, {"sunlight", 200, 255}};

TEST(GeneratedPictures, BothSkinsHaveAllFifteenPicturesAtTheirSizes) {
    for (const SkinCase& skin : skin_cases)
        for (int n = 1; n <= 5; n++) {
            std::string stem = run_dir + "/graphics/" + skin.dir + "/keys" + std::to_string(n);
            Loaded base(stem + ".png"), translucent(stem + "_t.png"), lit(stem + "_s.png");
            ASSERT_NE(base.s, nullptr) << stem;
            ASSERT_NE(translucent.s, nullptr) << stem;
            ASSERT_NE(lit.s, nullptr) << stem;
            EXPECT_EQ(base.s->w, 150);
            EXPECT_EQ(base.s->h, 150);
            EXPECT_EQ(translucent.s->w, 150);
            EXPECT_EQ(translucent.s->h, 150);
            EXPECT_EQ(lit.s->w, 192);
            EXPECT_EQ(lit.s->h, 192);

            // The base is opaque; the translucent copy shows what lies beneath.
            EXPECT_TRUE(base.s->format->Amask == 0 || base.alpha(75, 75) == 255);
            ASSERT_NE(translucent.s->format->Amask, 0u);
            int a = translucent.alpha(75, 75);
            EXPECT_GT(a, skin.min_alpha) << stem;
            EXPECT_LT(a, skin.max_alpha) << stem;

            // Each highlight square: its cell opaque where the keyboard's cell
            // lies when the square is blitted at (43 c, 43 r), the far corner
            // clear so the neighbours show.
            ASSERT_NE(lit.s->format->Amask, 0u);
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++) {
                    int cell_x = 64 * c + 7 * c, cell_y = 64 * r + 7 * r;  // cell origin inside the square
                    EXPECT_EQ(lit.alpha(cell_x + 25, cell_y + 25), 255) << stem << " cell " << c << "," << r;
                    int far_x = c == 0 ? 64 * c + 63 : 64 * c, far_y = r == 0 ? 64 * r + 63 : 64 * r;
                    EXPECT_EQ(lit.alpha(far_x, far_y), 0) << stem << " cell " << c << "," << r;
                }
        }
}

// Every label of every cap, resting or lit, has ink that stands out from
// the cap: the highest contrast in each label's place against the cap's
// face (sampled in the blank band between the top label and the side ones).
TEST(GeneratedPictures, EveryLabelStandsOutFromItsCapInBothSkins) {
    struct Place {
        int x0, y0, x1, y1;
    };
    const Place places[] = {{0, 2, 49, 11}, {2, 20, 24, 29}, {0, 37, 49, 46}, {25, 20, 48, 29}};
    for (const SkinCase& skin : skin_cases)
        for (int n = 1; n <= 5; n++) {
            std::string stem = run_dir + "/graphics/" + skin.dir + "/keys" + std::to_string(n);
            Loaded base(stem + ".png"), lit(stem + "_s.png");
            ASSERT_NE(base.s, nullptr);
            ASSERT_NE(lit.s, nullptr);
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++)
                    for (const auto& [pic, ox, oy] : {std::tuple<const Loaded*, int, int>{&base, 50 * c, 50 * r},
                                                      {&lit, 71 * c, 71 * r}}) {
                        SDL_Color face = pic->at(ox + 25, oy + 16);
                        const double lf = luminance(face.r, face.g, face.b);
                        for (const Place& p : places) {
                            double best = 1;
                            for (int y = p.y0; y <= p.y1; y++)
                                for (int x = p.x0; x <= p.x1; x++) {
                                    SDL_Color ink = pic->at(ox + x, oy + y);
                                    best = std::max(best, contrast(lf, luminance(ink.r, ink.g, ink.b)));
                                }
                            EXPECT_GE(best, 4.5) << stem << (pic == &lit ? " lit" : "") << " cell " << c << "," << r
                                                 << " place " << (&p - places);
                        }
                    }
        }
}

// The translucent picture as the calculator's screen shows it: blended over
// a plain colour, as SDL blits it.
struct Blended {
    int w = 0, h = 0;
    std::vector<SDL_Color> px;
    Blended(const Loaded& pic, SDL_Color under) : w(pic.s->w), h(pic.s->h), px(w * h) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const SDL_Color c = pic.at(x, y);
                const int a = pic.alpha(x, y);
                auto mixed = [a](int top, int bottom) { return static_cast<Uint8>((top * a + bottom * (255 - a)) / 255); };
                px[y * w + x] = {mixed(c.r, under.r), mixed(c.g, under.g), mixed(c.b, under.b), 0};
            }
    }
    SDL_Color at(int x, int y) const { return px[y * w + x]; }
};

// The LCD's two colours, the pixels the keyboard is drawn over during
// emulation.
constexpr SDL_Color LCD_OFF = {181, 211, 242, 0};
constexpr SDL_Color LCD_ON = {0, 0, 0, 0};

// Over the calculator's screen, whatever it shows (all dark, all light),
// every label keeps the contrast the labels have on the resting keyboard,
// measured the same way: the best ink in the label's place against the
// cap's face.
TEST(GeneratedPictures, LabelsOverTheCalculatorsScreenStandOutInBothSkins) {
    struct Place {
        int x0, y0, x1, y1;
    };
    const Place places[] = {{0, 2, 49, 11}, {2, 20, 24, 29}, {0, 37, 49, 46}, {25, 20, 48, 29}};
    for (const SkinCase& skin : skin_cases)
        for (int n = 1; n <= 5; n++) {
            std::string stem = run_dir + "/graphics/" + skin.dir + "/keys" + std::to_string(n);
            Loaded translucent(stem + "_t.png");
            ASSERT_NE(translucent.s, nullptr);
            ASSERT_NE(translucent.s->format->Amask, 0u);
            for (SDL_Color under : {LCD_OFF, LCD_ON}) {
                const Blended pic(translucent, under);
                for (int r = 0; r < 3; r++)
                    for (int c = 0; c < 3; c++) {
                        const SDL_Color face = pic.at(50 * c + 25, 50 * r + 16);
                        const double lf = luminance(face.r, face.g, face.b);
                        for (const Place& p : places) {
                            double best = 1;
                            for (int y = p.y0; y <= p.y1; y++)
                                for (int x = p.x0; x <= p.x1; x++) {
                                    const SDL_Color ink = pic.at(50 * c + x, 50 * r + y);
                                    best = std::max(best, contrast(lf, luminance(ink.r, ink.g, ink.b)));
                                }
                            EXPECT_GE(best, 4.5) << stem << "_t over " << int(under.r) << " cell " << c << "," << r
                                                 << " place " << (&p - places);
                        }
                    }
            }
        }
}

// The default skin's caps hide the calculator's screen: each pixel inside a
// cap looks the same over a dark LCD as over a light one, so the LCD's text
// never shows between the labels.
TEST(GeneratedPictures, DefaultSkinCapsHideTheCalculatorsScreen) {
    for (int n = 1; n <= 5; n++) {
        std::string stem = run_dir + "/graphics/default/keys" + std::to_string(n);
        Loaded translucent(stem + "_t.png");
        ASSERT_NE(translucent.s, nullptr);
        const Blended dark(translucent, LCD_ON), light(translucent, LCD_OFF);
        double worst = 1;
        for (int y = 0; y < 150; y++)
            for (int x = 0; x < 150; x++) {
                // Inside the caps: clear of the rounded corners and the gaps.
                const int cx = x % 50, cy = y % 50;
                if (std::min({cx, cy, 49 - cx, 49 - cy}) < 5) continue;
                const SDL_Color a = dark.at(x, y), b = light.at(x, y);
                worst = std::max(worst, contrast(luminance(a.r, a.g, a.b), luminance(b.r, b.g, b.b)));
            }
        EXPECT_LE(worst, 1.01) << stem << "_t";
    }
}

// The side labels' ink keeps clear of the cap's border: in the band of the
// side labels, the three columns inside each border hold only the face, so
// labels of neighbouring caps, and the two of one cap, stay apart.
TEST(GeneratedPictures, SideLabelsKeepClearOfTheCapBorders) {
    for (const SkinCase& skin : skin_cases)
        for (int n = 1; n <= 5; n++) {
            std::string stem = run_dir + "/graphics/" + skin.dir + "/keys" + std::to_string(n);
            Loaded base(stem + ".png"), lit(stem + "_s.png");
            ASSERT_NE(base.s, nullptr);
            ASSERT_NE(lit.s, nullptr);
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++)
                    for (const auto& [pic, ox, oy] : {std::tuple<const Loaded*, int, int>{&base, 50 * c, 50 * r},
                                                      {&lit, 71 * c, 71 * r}}) {
                        const SDL_Color face = pic->at(ox + 25, oy + 16);
                        const double lf = luminance(face.r, face.g, face.b);
                        int ink = 0;
                        for (int y = 20; y <= 29; y++)
                            for (int x : {1, 2, 3, 46, 47, 48}) {
                                const SDL_Color p = pic->at(ox + x, oy + y);
                                ink += contrast(lf, luminance(p.r, p.g, p.b)) > 1.5;
                            }
                        EXPECT_EQ(ink, 0) << stem << (pic == &lit ? " lit" : "") << " cell " << c << "," << r;
                    }
        }
}

TEST(GeneratedPictures, HelpTextFitsTheViewerWidth) {
    std::ifstream in(run_dir + "/help.txt");
    ASSERT_TRUE(in) << "help.txt missing from " << run_dir;
    std::string line;
    int n = 0;
    bool mentions_keyboard = false;
    while (std::getline(in, line)) {
        n++;
        EXPECT_LE(line.size(), 53u) << "line " << n << ": " << line;
        mentions_keyboard |= line.find("Tab") != std::string::npos;
    }
    EXPECT_GT(n, 24);
    EXPECT_LT(n, 4096);
    EXPECT_TRUE(mentions_keyboard);
}

// --- loading -------------------------------------------------------------------------

class LoadPicturesTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        release_pictures();
    }
    static void release_pictures() {
        for (SDL_Surface** p : {&menu_picture, &help_picture, &splash_picture})
            if (*p) {
                SDL_FreeSurface(*p);
                *p = nullptr;
            }
    }
    void TearDown() override {
        // The program loads its pictures once; a test binary run as one
        // process loads them in every test, so each test frees its own and
        // leaves a picture of its own as the current background.
        release_pictures();
        show_patterned_menu();
        ASSERT_EQ(chdir(old_cwd), 0);
        ScreenTest::TearDown();
    }
    char old_cwd[4096];
};

TEST_F(LoadPicturesTest, LoadsTheThreePicturesFromTheWorkingDirectory) {
    ASSERT_EQ(chdir(run_dir.c_str()), 0);
    load_pictures();
    for (SDL_Surface* p : {menu_picture, help_picture, splash_picture}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->w, 320);
        EXPECT_EQ(p->h, 240);
    }
    show_help_background();
    Loaded help(run_dir + "/help.png");
    SDL_Color c = help.at(77, 201);
    EXPECT_EQ(pixel(77, 201), map_rgb(c.r, c.g, c.b));
    EXPECT_EQ(background_rgb(77, 201), map_rgb(c.r, c.g, c.b));
}

TEST_F(LoadPicturesTest, AnyMissingPictureEndsTheProgramWithCodeOne) {
    GRAPHITE_SKIP_UNLESS_FORK();
    for (const char* missing : {"menu.png", "help.png", "splash.png"}) {
        std::string dir = make_temp_dir(std::string("pictures-without-") + missing);
        for (const char* name : {"menu.png", "help.png", "splash.png"})
            if (std::strcmp(name, missing) != 0) fs::copy_file(run_dir + "/" + name, dir + "/" + name);
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) == 0) load_pictures();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "")
            << "without " << missing;
    }
}

// No picture wider or higher than 4096 is taken: a PNG is refused from its
// header, before its pixels take their memory; other formats once read.
TEST_F(LoadPicturesTest, PicturesOverFourThousandNinetySixASideAreRefused) {
    const std::string dir = make_temp_dir("large-pictures");
    const struct {
        int w, h;
        bool bmp;
        bool loads;
    } cases[] = {
        {4096, 2, false, true}, {4097, 2, false, false}, {2, 4097, false, false},
        {4096, 1, true, true},  {4097, 1, true, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/" + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.bmp ? ".bmp" : ".png");
        SCOPED_TRACE(path);
        if (c.bmp) {
            SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 24, 0xFF, 0xFF00, 0xFF0000, 0);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
            SDL_FreeSurface(s);
        } else {
            const std::vector<uint8_t> rgba(static_cast<size_t>(c.w) * c.h * 4, 0x80);
            ASSERT_TRUE(write_rgba_png(path, c.w, c.h, rgba.data()));
        }
        SDL_Surface* got = load_regular_picture(path.c_str());
        EXPECT_EQ(got != nullptr, c.loads);
        if (got) {
            EXPECT_EQ(got->w, c.w);
            SDL_FreeSurface(got);
        }
    }
}

TEST_F(LoadPicturesTest, SmallOrTranslucentPicturesAreReadAsFullScreenRgb) {
    std::string dir = make_temp_dir("small-pictures");
    fs::copy_file(run_dir + "/help.png", dir + "/help.png");
    fs::copy_file(run_dir + "/splash.png", dir + "/splash.png");
    // 40x30, half transparent orange.
    std::vector<uint8_t> rgba(40 * 30 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 1] = 128;
        rgba[i + 2] = 0;
        rgba[i + 3] = 128;
    }
    ASSERT_TRUE(write_rgba_png(dir + "/menu.png", 40, 30, rgba.data()));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    load_pictures();
    ASSERT_EQ(menu_picture->w, 320);
    ASSERT_EQ(menu_picture->h, 240);
    EXPECT_EQ(menu_picture->format->BytesPerPixel, 3);

    fill_screen(map_rgb(0, 0, 255));
    show_menu_background();
    // What the screen shows is what text over the background repaints with:
    // the picture's own colour, not a blend with whatever was on screen.
    EXPECT_EQ(pixel(5, 5), map_rgb(255, 128, 0));
    EXPECT_EQ(background_rgb(5, 5), map_rgb(255, 128, 0));
    EXPECT_EQ(pixel(200, 100), 0);
    EXPECT_EQ(background_rgb(200, 100), 0);
}

// --- the splash screen ---------------------------------------------------------------

class SplashTest : public LoadPicturesTest {
protected:
    void SetUp() override {
        LoadPicturesTest::SetUp();
        ASSERT_EQ(chdir(run_dir.c_str()), 0);
        load_pictures();
    }
    // Events a poll takes one at a time but that change no button (a
    // joystick button beyond the last one), so the queue counts the polls.
    static void push_user_events(int n) {
        for (int i = 0; i < n; i++) {
            SDL_Event e{};
            e.type = SDL_JOYBUTTONUP;
            e.jbutton.button = 30;
            ASSERT_EQ(SDL_PushEvent(&e), 0);
        }
    }
    static void push_joy_button(int button) {
        SDL_Event e{};
        e.type = SDL_JOYBUTTONDOWN;
        e.jbutton.which = 0;
        e.jbutton.button = static_cast<Uint8>(button);
        e.jbutton.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    static int events_left() {
        SDL_Event e;
        int n = 0;
        while (SDL_PollEvent(&e)) n++;
        return n;
    }
};

TEST_F(SplashTest, ShowsTheVersionInGreyOnTheSplashPicture) {
    show_splash();
    const uint16_t grey = map_rgb(160, 160, 160);
    const char* version = "1.1.0";
    for (int i = 0; i < 5; i++)
        for (int r = 0; r < 10; r++)
            for (int k = 0; k < 6; k++) {
                int x = 140 + 6 * i + k, y = 224 + r;
                uint16_t want = glyph_bit(version[i], r, k) ? grey : picture_colour(splash_picture, x, y);
                ASSERT_EQ(pixel(x, y), want) << x << "," << y;
            }
    EXPECT_EQ(pixel(170, 224), picture_colour(splash_picture, 170, 224));
    EXPECT_EQ(pixel(10, 10), picture_colour(splash_picture, 10, 10));
}

TEST_F(SplashTest, PollsFiftyTimesUnlessXOrStartIsHeld) {
    struct {
        const char* name;
        int button;  // joystick button pressed first, or -1
        int left;    // of 60 queued events, how many the splash leaves
    } cases[] = {{"nothing held", -1, 10}, {"X", 14, 59}, {"START", 9, 59}, {"A does not skip", 12, 10}};
    for (const auto& c : cases) {
        events_left();
        if (c.button >= 0) {
            push_joy_button(c.button);
            push_user_events(59);
        } else {
            push_user_events(60);
        }
        show_splash();
        EXPECT_EQ(events_left(), c.left) << c.name;
        // Release the button again for the next case.
        if (c.button >= 0) {
            SDL_Event e{};
            e.type = SDL_JOYBUTTONUP;
            e.jbutton.button = static_cast<Uint8>(c.button);
            SDL_PushEvent(&e);
            PadState s;
            poll_pad(&s);
        }
    }
}
