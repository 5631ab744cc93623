/*
 * Drives the pad poll with a faked clock and pointer and with events pushed onto the SDL queue,
 * then checks the button mask, pointer gestures, blocking waits and button edges that come back.
 * Joystick input travels as queued events that change a held mask, while pointer contact is read
 * from FakeHost at the poll, so a test must set FakeHost before it polls. Tables of cases feed the
 * parameterized tests, and single tests cover orders of events that a table would hide. The order
 * of polls matters throughout, because a poll consumes input and remembers the contact it saw.
 */
#include <vector>

#include "input_fixture.h"

namespace {

// ---- Joystick buttons and the reported mask --------------------------------

struct JoyStep {
    int button;
    bool down;
    // The mask is cumulative: the steps of a case run on one fixture, so this includes what
    // earlier steps still hold.
    uint32_t expect;  // reported mask after the poll that takes this event
};
struct JoyCase {
    const char* name;
    std::vector<JoyStep> steps;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of its raw bytes.
void PrintTo(const JoyCase& c, std::ostream* os) { *os << c.name; }

class JoyMask : public SdlInput, public ::testing::WithParamInterface<JoyCase> {};

TEST_P(JoyMask, ReportsComposedMask) {
    int i = 0;
    for (const JoyStep& s : GetParam().steps) {
        push_joy(s.button, s.down);
        PadState st = poll();
        EXPECT_EQ(st.buttons, s.expect) << "step " << i;
        // With the queue empty, the return value must follow the held mask, not whether an event
        // arrived.
        EXPECT_EQ(poll_pad(&st), s.expect != 0) << "step " << i;  // no event: same mask
        EXPECT_EQ(st.buttons, s.expect) << "step " << i << " repeated";
        ++i;
    }
}

// Directions are bits 0x1 up, 0x2 right, 0x4 down and 0x8 left, and a diagonal button sets two of
// them. A direction stays on while some button still holds it: in TwoDiagonalsShareUp, 0x9 | 0x3
// gives 0xB, and releasing button 1 leaves 0x3 because button 7 still holds up. Clearing the
// released button's bits from the mask would wrongly leave 0x2.
const JoyCase joy_cases[] = {
    {"UpLeftAlone", {{1, true, 0x0009}, {1, false, 0}}},
    {"UpRightAlone", {{7, true, 0x0003}}},
    {"DownLeftAlone", {{3, true, 0x000C}}},
    {"DownRightAlone", {{5, true, 0x0006}}},
    {"ReleaseUpWhileDiagonalHeld", {{0, true, 0x1}, {1, true, 0x9}, {0, false, 0x9}, {1, false, 0}}},
    {"ReleaseDiagonalWhileUpHeld", {{1, true, 0x9}, {0, true, 0x9}, {1, false, 0x1}, {0, false, 0}}},
    {"TwoDiagonalsShareUp", {{1, true, 0x9}, {7, true, 0xB}, {1, false, 0x3}, {7, false, 0}}},
    {"FaceButtons", {{12, true, 0x80}, {13, true, 0xA0}, {14, true, 0xE0}, {15, true, 0xF0}}},
    {"SystemAndTriggers", {{8, true, 0x100}, {9, true, 0x300}, {10, true, 0x700}, {11, true, 0xF00}}},
    {"StickAndSpares", {{18, true, 0x1000}, {16, true, 0x3000}, {17, true, 0x7000}}},
    {"NineteenAndAboveIgnored", {{19, true, 0}, {20, true, 0}, {255, true, 0}, {6, true, 0x2}, {19, false, 0x2}}},
    {"ReleaseWithoutPress", {{4, false, 0}}},
};
// The case name becomes part of the test name, so it must be unique in its table and hold only
// characters GoogleTest accepts there, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(Pad, JoyMask, ::testing::ValuesIn(joy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlInput, OneEventPerPollAndTimeInMicroseconds) {
    push_joy(12, true);
    push_joy(13, true);
    push_joy(12, false);
    // Three events are queued before the first poll, yet the mask changes one event at a time. The
    // fourth poll finds nothing queued and keeps 0x20. Draining the queue in one poll would lose
    // the short press of button 12.
    const uint32_t expect[] = {0x80, 0xA0, 0x20, 0x20};
    for (int i = 0; i < 4; ++i) {
        FakeHost::ms = 5000 + i;
        PadState s = poll();
        EXPECT_EQ(s.buttons, expect[i]) << i;
        EXPECT_EQ(s.time, (5000u + i) * 1000u) << i;
    }
    FakeHost::ms = 4294968;  // x1000 passes 2^32
    // 4294968 * 1000 = 4294968000, and less 2^32 (4294967296) that is 704: the 32-bit time wraps
    // rather than saturates.
    EXPECT_EQ(poll().time, 704u);
}

TEST_F(SdlInput, OtherEventsChangeNothing) {
    push_joy(9, true);
    SDL_Event ev{};
    ev.type = SDL_JOYAXISMOTION;
    ev.jaxis.value = 3000;
    SDL_PushEvent(&ev);
    EXPECT_EQ(poll().buttons, 0x200u);
    EXPECT_EQ(poll().buttons, 0x200u);
}

// ---- Pointer gestures -------------------------------------------------------

struct Gesture {
    const char* name;
    uint32_t start_ms;
    int x0, y0, x1, y1;
    uint32_t duration_ms;  // from first contact to the poll that sees it end
    // 0x0002 marks the release and 0x0010 a tap; swipes add 0x0100 up, 0x0200 down, 0x0400 left
    // and 0x0800 right.
    uint16_t expect;
};
void PrintTo(const Gesture& c, std::ostream* os) { *os << c.name; }

class PointerGesture : public SdlInput, public ::testing::WithParamInterface<Gesture> {};

TEST_P(PointerGesture, ReleaseReportsGestureOnce) {
    const Gesture& g = GetParam();
    FakeHost::ms = g.start_ms;
    FakeHost::mouse_buttons = SDL_BUTTON(1);
    FakeHost::x = g.x0;
    FakeHost::y = g.y0;
    PadState s = poll();
    EXPECT_EQ(s.pointer_state, POINTER_DOWN);
    EXPECT_EQ(s.pointer_x, g.x0);
    EXPECT_EQ(s.pointer_y, g.y0);

    // The move is polled while contact lasts, since the release takes its end point from the last
    // poll in contact.
    FakeHost::ms = g.start_ms + g.duration_ms / 2;
    FakeHost::x = g.x1;
    FakeHost::y = g.y1;
    s = poll();
    EXPECT_EQ(s.pointer_state, POINTER_DOWN);
    EXPECT_EQ(s.pointer_x, g.x1);

    FakeHost::ms = g.start_ms + g.duration_ms;
    FakeHost::mouse_buttons = 0;
    FakeHost::x = 300;  // where the pointer is after contact ends does not count
    FakeHost::y = 200;
    s = poll();
    EXPECT_EQ(s.pointer_state, g.expect);
    EXPECT_EQ(s.pointer_x, g.x1);
    EXPECT_EQ(s.pointer_y, g.y1);

    // The release lasts one poll; after it, state and position both go back to zero.
    s = poll();
    EXPECT_EQ(s.pointer_state, 0);
    EXPECT_EQ(s.pointer_x, 0);
    EXPECT_EQ(s.pointer_y, 0);
}

constexpr uint32_t WRAP_MS = 4294967;  // 1 ms later the microsecond clock wraps

// The rows pin both sides of the limits. A tap moves at most 9 pixels on an axis in under 400 ms;
// a swipe moves at least 26 in under 800 ms, judged per axis, so a diagonal sets two bits.
// Whatever lies between is a bare release. Across the wrap, a 300 ms tap starts at 4294967000 us
// and ends at 299704, and only unsigned 32-bit subtraction gives back 300000.
const Gesture gestures[] = {
    {"TapAtNineAndNine", 1000, 100, 100, 109, 109, 300, 0x0012},
    {"TenPixelsIsNoTap", 1000, 100, 100, 110, 100, 300, 0x0002},
    {"TapUpLeft", 1000, 100, 100, 91, 91, 100, 0x0012},
    {"TapAt399ms", 1000, 50, 50, 50, 50, 399, 0x0012},
    {"TooLongForTap", 1000, 50, 50, 50, 50, 400, 0x0002},
    {"SwipeLeftAndUp", 1000, 200, 200, 170, 160, 500, 0x0002 | 0x0400 | 0x0100},
    {"SwipeTooSlow", 1000, 200, 200, 170, 160, 900, 0x0002},
    {"SwipeRightAt799ms", 1000, 100, 100, 126, 100, 799, 0x0802},
    {"SwipeRightAt800msTooSlow", 1000, 100, 100, 126, 100, 800, 0x0002},
    {"TwentyFiveIsNoSwipe", 1000, 100, 100, 100, 125, 100, 0x0002},
    {"SwipeDown", 1000, 100, 100, 100, 126, 100, 0x0202},
    {"SwipeDownRight", 1000, 10, 10, 60, 60, 100, 0x0A02},
    {"TapAcrossClockWrap", WRAP_MS, 100, 100, 105, 105, 300, 0x0012},
    {"SwipeAcrossClockWrap", WRAP_MS, 100, 100, 100, 60, 600, 0x0102},
    {"SlowAcrossClockWrap", WRAP_MS, 100, 100, 100, 100, 500, 0x0002},
};
INSTANTIATE_TEST_SUITE_P(Pad, PointerGesture, ::testing::ValuesIn(gestures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlInput, NewContactRightAfterReleaseStartsItsOwnGesture) {
    FakeHost::mouse_buttons = 1;
    FakeHost::x = 100;
    FakeHost::y = 100;
    FakeHost::ms = 1000;
    poll();
    FakeHost::x = 160;
    poll();
    FakeHost::mouse_buttons = 0;
    FakeHost::ms = 1100;
    EXPECT_EQ(poll().pointer_state, 0x0802);

    // Contact again on the very next poll, far from the first start point
    // and long after the first start time: still a tap of its own.
    FakeHost::mouse_buttons = 1;
    FakeHost::x = 40;
    FakeHost::y = 30;
    FakeHost::ms = 3000;
    EXPECT_EQ(poll().pointer_state, POINTER_DOWN);
    FakeHost::x = 45;
    FakeHost::y = 35;
    poll();
    FakeHost::mouse_buttons = 0;
    FakeHost::ms = 3200;
    // Measured from its own start, this contact moved 5 pixels in 200 ms, a tap. A start left over
    // from the first gesture would give 55 pixels and 2200 ms, neither tap nor swipe.
    PadState s = poll();
    EXPECT_EQ(s.pointer_state, 0x0012);
    EXPECT_EQ(s.pointer_x, 45);
    EXPECT_EQ(s.pointer_y, 35);
}

// ---- Pointer presses seen only as events ------------------------------------

inline void push_mouse_down(int button, int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = static_cast<Uint8>(button);
    ev.button.state = SDL_PRESSED;
    ev.button.x = static_cast<Uint16>(x);
    ev.button.y = static_cast<Uint16>(y);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

// A click whose press and release both fell between two polls leaves its
// press event; the pointer's state, read at the polls, never shows it.
struct ClickCase {
    const char* name;
    int button;
    bool state_in_contact;    // the state shows the contact at the poll that takes the press
    bool button_event_first;  // a joystick press queued before the click
    // Its length also sets how many polls run; the trailing zeros prove that no second gesture
    // follows.
    std::vector<uint16_t> expect;  // pointer_state of the polls that follow
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickBetweenPolls : public SdlInput, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickBetweenPolls, IsReportedAsATapAtThePressPlace) {
    const ClickCase& c = GetParam();
    if (c.button_event_first) push_joy(12, true);
    push_mouse_down(c.button, 70, 80);
    FakeHost::x = 70;
    FakeHost::y = 80;
    FakeHost::mouse_buttons = c.state_in_contact ? SDL_BUTTON(1) : 0;
    for (size_t i = 0; i < c.expect.size(); ++i) {
        const PadState s = poll();
        EXPECT_EQ(s.pointer_state, c.expect[i]) << "poll " << i;
        if (s.pointer_state != 0) {
            EXPECT_EQ(s.pointer_x, 70) << "poll " << i;
            EXPECT_EQ(s.pointer_y, 80) << "poll " << i;
        }
        FakeHost::mouse_buttons = 0;  // a contact the state showed ends at the next poll
    }
}

// A press known only from its event still takes two polls: down, then release with tap. It is
// found even behind a queued joystick event. When the state shows the same contact, event and
// state must merge into one, or a second tap would replace the zeros. SDL 1.2 reports the wheel as
// button 4, which must not count as contact.
const ClickCase click_cases[] = {
    {"ClickBetweenPolls", 1, false, false, {POINTER_DOWN, POINTER_RELEASED | POINTER_TAP, 0, 0}},
    {"RightButtonToo", 3, false, false, {POINTER_DOWN, POINTER_RELEASED | POINTER_TAP, 0}},
    {"BehindAJoystickEventInTheQueue", 1, false, true, {POINTER_DOWN, POINTER_RELEASED | POINTER_TAP, 0}},
    {"StateShowsItOnlyOneContact", 1, true, false, {POINTER_DOWN, POINTER_RELEASED | POINTER_TAP, 0, 0}},
    {"WheelIsNoContact", 4, false, false, {0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Pad, ClickBetweenPolls, ::testing::ValuesIn(click_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Blocking waits ---------------------------------------------------------

// Nothing held, the pointer in contact and a tap typed ahead: the wait
// returns without polling, and the press is the next poll's.
TEST_F(SdlInput, WaitForReleaseWithNothingHeldLeavesATypedAheadPress) {
    FakeHost::mouse_buttons = 1;
    push_joy(13, true);
    push_joy(13, false);
    wait_for_release();
    EXPECT_EQ(FakeHost::mouse_reads, 0);
    EXPECT_EQ(poll().buttons, uint32_t{BTN_B});
}

TEST_F(SdlInput, WaitForReleaseWaitsForSpareButtonsTooAndLeavesWhatFollows) {
    push_joy(16, true);
    poll();
    push_joy(16, false);
    push_joy(12, true);  // pressed after the release: not the wait's
    wait_for_release();
    // One pointer read comes from the poll above and one from the wait, so the wait stopped at the
    // poll that saw the release. One more would have swallowed the press of button 12.
    EXPECT_EQ(FakeHost::mouse_reads, 2);
    EXPECT_EQ(poll().buttons, uint32_t{BTN_A});
}

TEST_F(SdlInput, WaitForButtonReturnsThePollThatSawIt) {
    push_key(SDLK_F12, true);  // no button
    push_joy(17, true);
    PadState s;
    EXPECT_EQ(wait_for_button(&s), 1);
    EXPECT_EQ(s.buttons, 0x4000u);
    // The first poll takes the F12 key, which maps to no button, so the wait goes round again and
    // the second poll takes the joystick press.
    EXPECT_EQ(FakeHost::mouse_reads, 2);
}

// ---- Edges ------------------------------------------------------------------

TEST_F(SdlInput, HeldStartSetsPressedOnce) {
    push_joy(9, true);
    update_button_edges();
    EXPECT_EQ(button_edges.pressed[9], 1);
    // The flag stays set until its reader clears it, and holding the button must not set it again.
    // The index is the bit number in the mask: 9 stands for 0x200.
    button_edges.pressed[9] = 0;  // consumed
    for (int i = 0; i < 3; ++i) {
        update_button_edges();
        EXPECT_EQ(button_edges.pressed[9], 0) << i;
        EXPECT_EQ(button_edges.released[9], 0) << i;
    }
    EXPECT_EQ(button_edges.previous.buttons, BTN_START);
    push_joy(9, false);
    update_button_edges();
    EXPECT_EQ(button_edges.released[9], 1);
    EXPECT_EQ(button_edges.pressed[9], 0);
}

TEST_F(SdlInput, ReleaseEdgeClearsUnconsumedPress) {
    push_joy(1, true);  // up-left: UP and LEFT at once
    update_button_edges();
    EXPECT_EQ(button_edges.pressed[0], 1);
    EXPECT_EQ(button_edges.pressed[3], 1);
    push_joy(1, false);
    update_button_edges();
    // One diagonal button gives two edges, and its release must drop both unread presses, so that
    // pressed and released are not set together for a direction.
    for (int b : {0, 3}) {
        EXPECT_EQ(button_edges.pressed[b], 0) << b;
        EXPECT_EQ(button_edges.released[b], 1) << b;
    }
    // Right was not held, so the release must not touch it.
    EXPECT_EQ(button_edges.released[1], 0);
}

}  // namespace
