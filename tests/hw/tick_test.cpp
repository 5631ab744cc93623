#include <gtest/gtest.h>

#include <vector>

#include "hw_fixture.h"
#include "link/link.h"

namespace {

int input_calls, lcd_calls;
int count_input() {
    ++input_calls;
    return 0;
}
void count_lcd() { ++lcd_calls; }
bool never() { return false; }

class Tick : public HwTest {
protected:
    void SetUp() override {
        HwTest::SetUp();
        hw_frame_hooks = {count_input, count_lcd, never};
        input_calls = lcd_calls = 0;
    }
    // One tick, then the level it left pending, taken as the run loop would.
    int tick_and_take() {
        hw_tick();
        cpu_events = 0;
        return take_irq_level();
    }
};

}  // namespace

// The timer counts up from the reload value and fires on the tick after it
// wraps to 0: every 257 - reload ticks, every tick for reload 0.
TEST_F(Tick, TimerPeriod) {
    struct Case {
        uint8_t reload;
        int period;
    } cases[] = {{0xB2, 79}, {0xFF, 2}, {0x00, 1}, {0x01, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reload));
        io_ports[0x17] = 0;
        timer_reload = c.reload;
        tick_count = 1;
        std::vector<int> fired;
        for (int t = 0; t < 3 * c.period + 1; t++) {
            int tick_count_before = tick_count;
            bool fires = io_ports[0x17] == 0;
            int level = tick_and_take();
            if (fires) fired.push_back(t);
            // Level 5 stands where level 1 does not replace it.
            if (tick_count_before % 4 == 0)
                EXPECT_EQ(level, 1) << t;
            else
                EXPECT_EQ(level, fires ? 5 : -1) << t;
        }
        ASSERT_EQ(fired.size(), 4u);
        for (size_t i = 1; i < fired.size(); i++) EXPECT_EQ(fired[i] - fired[i - 1], c.period);
    }
}

// Which level a single tick leaves pending, from what each source asks for.
TEST_F(Tick, LevelsWithinOneTick) {
    struct Case {
        const char* what;
        int tick_count;
        bool link_request;
        bool timer_fires;
        int pending_before;
        int expect;
    } cases[] = {
        {"link alone", 1, true, false, -1, 4},
        {"timer raises over link", 2, true, true, -1, 5},
        {"level 1 replaces link", 8, true, false, -1, 1},
        {"level 1 replaces timer", 4, false, true, -1, 1},
        {"level 1 replaces both", 0, true, true, -1, 1},
        {"timer does not lower a pending 6", 3, false, true, 6, 6},
        {"link set replaces a pending 6", 3, true, false, 6, 4},
        {"nothing", 5, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tick_count = c.tick_count;
        io_ports[0x0C] = c.link_request ? 0x02 : 0x00;
        io_ports[0x17] = c.timer_fires ? 0x00 : 0x10;
        timer_reload = 0x80;
        pending_irq_level = c.pending_before;
        cpu_events = 0;
        hw_tick();
        EXPECT_EQ(pending_irq_level, c.expect);
        EXPECT_EQ(cpu_events, c.expect == c.pending_before ? 0u : uint32_t(EV_IRQ_NEXT));
        // The link request stays latched until the calculator rewrites 0x0C.
        EXPECT_EQ(io_ports[0x0C], c.link_request ? 0x02 : 0x00);
    }
}

TEST_F(Tick, EverySixteenthTickPollsInputLatchesOnAndDrawsAFrame) {
    timer_reload = 0x80;
    io_ports[0x17] = 0x90;
    key_matrix[78] = 1;  // ON held
    std::vector<int> six;
    for (int t = 1; t <= 64; t++) {
        if (tick_and_take() == 6) six.push_back(t);
        EXPECT_EQ(input_calls, t / 16);
        EXPECT_EQ(lcd_calls, t / 16);
        EXPECT_EQ(tick_count, t % 16);
    }
    EXPECT_EQ(six, (std::vector<int>{16, 32, 48, 64}));
    EXPECT_EQ(on_key_down, 1);
    EXPECT_EQ(mem_read8(0x60001A), 0x00);
    EXPECT_EQ(hw_tick_total, 64u);

    key_matrix[78] = 0;  // released: seen at the next 16th tick only
    for (int t = 1; t <= 15; t++) tick_and_take();
    EXPECT_EQ(on_key_down, 1);
    EXPECT_NE(tick_and_take(), 6);
    EXPECT_EQ(on_key_down, 0);
    EXPECT_EQ(mem_read8(0x60001A), 0x02);
}

TEST_F(Tick, RaiseForms) {
    struct Case {
        int pending;
        int level;
        int set_result;
        int raise_to_result;
    } cases[] = {{-1, 5, 5, 5}, {4, 5, 5, 5}, {5, 5, 5, 5}, {6, 5, 5, 6}, {1, 4, 4, 4}};
    for (const Case& c : cases) {
        pending_irq_level = c.pending;
        raise_irq(c.level);
        EXPECT_EQ(pending_irq_level, c.set_result);
        pending_irq_level = c.pending;
        cpu_events = 0;
        raise_irq_to(c.level);
        EXPECT_EQ(pending_irq_level, c.raise_to_result);
        EXPECT_EQ(cpu_events, c.pending < c.level ? uint32_t(EV_IRQ_NEXT) : 0u);
    }
}

// The re-check of a status-register write: only once a transfer has enabled
// the link, only for a mask of 3 or less, only with a request latched.
TEST_F(Tick, LinkRecheck) {
    struct Case {
        int enabled;
        int mask;
        uint8_t reg0c;
        int expect;
    } cases[] = {
        {1, 3, 0x02, 4}, {1, 0, 0x02, 4}, {1, 4, 0x02, -1},
        {0, 0, 0x02, -1}, {1, 0, 0x00, -1},
    };
    for (const Case& c : cases) {
        cpu_state_reset();
        link_enabled = c.enabled;
        cpu.mask = c.mask;
        io_ports[0x0C] = c.reg0c;
        hw_link_recheck();
        EXPECT_EQ(pending_irq_level, c.expect);
        EXPECT_EQ(cpu_events, c.expect == 4 ? uint32_t(EV_IRQ_NEXT) : 0u);
    }
}
