#include <gtest/gtest.h>

#include "hw_fixture.h"
#include "base/platform.h"

namespace {

// A substituted host clock: it moves only when the emulator sleeps or when
// a test spends host time (host_cost_us per frame, or a one-off stall).
uint64_t clock_us;
uint64_t slept_us;
uint64_t longest_sleep_us;
bool clock_stands_still;
uint64_t host_cost_us;
bool fast_forward;

uint32_t fake_ticks_ms() { return static_cast<uint32_t>(clock_us / 1000); }
void fake_sleep_us(uint32_t us) {
    slept_us += us;
    if (us > longest_sleep_us) longest_sleep_us = us;
    if (!clock_stands_still) clock_us += us;
}
uint8_t no_mouse(int*, int*) { return 0; }
int spend_host_time() {
    clock_us += host_cost_us;
    return 0;
}
void no_lcd() {}
bool fast_forward_held() { return fast_forward; }

class Pacing : public HwTest {
protected:
    void SetUp() override {
        HwTest::SetUp();
        platform = {fake_ticks_ms, fake_sleep_us, no_mouse};
        hw_frame_hooks = {spend_host_time, no_lcd, fast_forward_held};
        clock_us = slept_us = host_cost_us = longest_sleep_us = 0;
        fast_forward = clock_stands_still = false;
        hw_set_pacing(true);
    }
    void TearDown() override {
        platform_reset_hooks();
        HwTest::TearDown();
    }
    // Runs `seconds` of emulated time; returns what was slept meanwhile.
    static double run_seconds(double seconds) {
        uint64_t before = slept_us;
        for (long t = 0; t < static_cast<long>(seconds * 1024); t++) hw_tick();
        return static_cast<double>(slept_us - before) / 1e6;
    }
};

constexpr double FRAME_S = 16.0 / 1024;  // one paced step: 15.625 ms
constexpr double CLOCK_S = 0.001;        // resolution of the host clock

}  // namespace

// Host time per 16-tick frame -> share of emulated time slept.
TEST_F(Pacing, SleepsOffTheLeadOfAFastHost) {
    struct Case {
        uint64_t cost_us;
        double sleep_share;
    } cases[] = {
        {0, 1.0},                      // infinitely fast host: sleeps it all
        {5000, 1.0 - 5.0 / 15.625},    // sleeps the rest of each frame
        {15625, 0.0},                  // exactly real time
        {30000, 0.0},                  // slower than the calculator: never sleeps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost_us);
        host_cost_us = c.cost_us;
        hw_set_pacing(true);
        const double n = 10;
        EXPECT_NEAR(run_seconds(n), n * c.sleep_share, FRAME_S + 2 * CLOCK_S);
    }
}

TEST_F(Pacing, AHostThatFellBehindDoesNotRaceAfterwards) {
    EXPECT_NEAR(run_seconds(1), 1, FRAME_S + CLOCK_S);
    // A five-second stall (a menu held open, a slow disk): the time is lost,
    // not run off at full speed afterwards.
    clock_us += 5000000;
    EXPECT_NEAR(run_seconds(2), 2, FRAME_S + CLOCK_S);
    // A host that is slow for a while and then fast again keeps real time
    // from then on.
    host_cost_us = 40000;
    EXPECT_EQ(run_seconds(3), 0);
    host_cost_us = 0;
    EXPECT_NEAR(run_seconds(2), 2, FRAME_S + CLOCK_S);
}

TEST_F(Pacing, FastForwardLiftsTheLimitWithoutDebt) {
    EXPECT_NEAR(run_seconds(1), 1, FRAME_S + CLOCK_S);
    fast_forward = true;
    EXPECT_EQ(run_seconds(4), 0);
    fast_forward = false;
    EXPECT_NEAR(run_seconds(1), 1, FRAME_S + CLOCK_S);  // not 5
}

TEST_F(Pacing, SurvivesTheWrapOfTheMillisecondClock) {
    clock_us = (0xFFFFFFFFull - 2000) * 1000;  // two seconds before the wrap
    EXPECT_NEAR(run_seconds(6), 6, FRAME_S + CLOCK_S);
    EXPECT_LT(fake_ticks_ms(), 10000u);
}

// Off until switched on again; the tick's reset puts it back on, as at
// start-up.
TEST_F(Pacing, SwitchedOffNeverSleeps) {
    hw_set_pacing(false);
    EXPECT_EQ(run_seconds(5), 0);
    tick_reset();
    EXPECT_NEAR(run_seconds(1), 1, FRAME_S + CLOCK_S);
}

// A host clock that does not move (no timer, a broken driver) must not make
// the sleeps grow without end.
TEST_F(Pacing, AClockThatStandsStillKeepsSleepsShort) {
    clock_stands_still = true;
    run_seconds(10);
    EXPECT_GT(longest_sleep_us, 0u);
    EXPECT_LE(longest_sleep_us, 100000u);
}
