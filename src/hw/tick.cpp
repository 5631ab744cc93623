#include "hw/tick.h"

#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/memory.h"
#include "hw/keyboard.h"
#include "link/link.h"
#include "base/platform.h"

int tick_count;
uint64_t hw_tick_total;

// Until the shell connects a front end, a frame does nothing but the
// machine's own work, and nothing asks to run unpaced.
static int no_input() { return 0; }
static void no_lcd() {}
static bool not_fast() { return false; }
HwFrameHooks hw_frame_hooks = {no_input, no_lcd, not_fast};

static constexpr uint32_t REG_LINK_CTRL = 0x0C;
static constexpr uint8_t LINK_IRQ = 0x02;
static constexpr uint32_t REG_TIMER = 0x17;
// How often the link device's path is looked at for a peer that came or
// went: about once an emulated second.
static constexpr uint64_t LINK_WATCH_TICKS = 1024;

void raise_irq(int level) {
    pending_irq_level = level;
    cpu_signal(EV_IRQ_NEXT);
}

void raise_irq_to(int level) {
    if (pending_irq_level < level) raise_irq(level);
}

// The link interrupt request stays latched in register 0x0C until the
// calculator rewrites that register.
static void link_check() {
    if (link_poll()) io_ports[REG_LINK_CTRL] |= LINK_IRQ;
    if (io_ports[REG_LINK_CTRL] & LINK_IRQ) raise_irq(4);
}

void hw_link_recheck() {
    if (!link_enabled || cpu.mask > 3) return;
    if ((io_ports[REG_LINK_CTRL] & LINK_IRQ) || link_poll()) {
        io_ports[REG_LINK_CTRL] |= LINK_IRQ;
        raise_irq(4);
    }
}

// --- Marks: the ticks with more to do -----------------------------------------
//
// Every LINK_WATCH_TICKS-th tick looks at the link device's path, and the
// tick of a run's limit ends the run. Both wait for the next mark, the
// nearer of the two, so that an ordinary tick tests one value for both.

namespace {
uint64_t tick_limit;
uint64_t next_mark = LINK_WATCH_TICKS;

void place_next_mark() {
    uint64_t mark = (hw_tick_total / LINK_WATCH_TICKS + 1) * LINK_WATCH_TICKS;
    if (tick_limit > hw_tick_total && tick_limit < mark) mark = tick_limit;
    next_mark = mark;
}

[[gnu::noinline]] void tick_marks() {
    if (hw_tick_total % LINK_WATCH_TICKS == 0) link_watch_device();
    if (hw_tick_total == tick_limit) cpu_request_run_end();
    place_next_mark();
}
}  // namespace

void hw_set_tick_limit(uint64_t at) {
    tick_limit = at;
    place_next_mark();
}

uint64_t hw_tick_limit() { return tick_limit; }

// --- Real-time pacing ------------------------------------------------------
//
// The real calculator runs 1,024 ticks a second (level 1 at 256 Hz). Counted
// in instructions, a fast host would run its clocks hundreds of times too
// fast, so once per 16-tick frame the emulated time since an anchor is
// compared with the host clock, and the host sleeps off any lead. When the
// host is behind by more than a small allowance (a slow stretch, a menu held
// open, fast-forward), the anchor moves to now: the lag is forgiven instead
// of being run off later at full speed. A host slower than the calculator is
// always behind and never sleeps. Checked every frame, a lead can only
// build up over one frame; a larger one means the host clock stood still,
// and is dropped rather than slept off in ever longer sleeps.
static constexpr uint64_t TICKS_PER_SECOND = 1024;
static constexpr uint64_t MAX_LAG_US = 50000;
static constexpr uint64_t MAX_LEAD_US = 100000;

namespace {
struct Pacing {
    bool on = true;
    bool anchored = false;
    uint32_t anchor_ms = 0;
    uint64_t anchor_ticks = 0;
};
Pacing pacing;
}  // namespace

void hw_set_pacing(bool on) {
    pacing.on = on;
    pacing.anchored = false;
}

void tick_reset() {
    tick_count = 0;
    hw_tick_total = 0;
    tick_limit = 0;
    place_next_mark();
    pacing = Pacing{};
}

static void reanchor(uint32_t now_ms) {
    pacing.anchored = true;
    pacing.anchor_ms = now_ms;
    pacing.anchor_ticks = hw_tick_total;
}

static void pace() {
    uint32_t now = platform_ticks_ms();
    if (!pacing.anchored || hw_frame_hooks.fast_forward()) {
        reanchor(now);
        return;
    }
    uint64_t emulated_us = (hw_tick_total - pacing.anchor_ticks) * 1000000 / TICKS_PER_SECOND;
    // Unsigned difference: survives the wrap of the millisecond clock.
    uint64_t real_us = static_cast<uint64_t>(static_cast<uint32_t>(now - pacing.anchor_ms)) * 1000;
    if (emulated_us > real_us + MAX_LEAD_US || real_us > emulated_us + MAX_LAG_US) {
        reanchor(now);
    } else if (emulated_us > real_us) {
        platform_sleep_us(static_cast<uint32_t>(emulated_us - real_us));
    }
}

// --- The tick ----------------------------------------------------------------

void hw_tick() {
    hw_tick_total++;
    if (hw_tick_total >= next_mark) [[unlikely]] tick_marks();
    link_check();

    // The timer counts up; the tick after it wrapped to 0 reloads it and
    // requests level 5, so a reload r (1-255) fires every 257 - r ticks.
    uint8_t count = io_ports[REG_TIMER];
    io_ports[REG_TIMER] = static_cast<uint8_t>(count + 1);
    if (count == 0) {
        io_ports[REG_TIMER] = timer_reload;
        raise_irq_to(5);
    }

    // The periodic level 1 replaces a level 4 or 5 set earlier in this tick.
    if (tick_count % 4 == 0) raise_irq(1);

    if (++tick_count != HW_TICKS_PER_FRAME) return;

    hw_frame_hooks.input();
    on_key_down = key_state(ON_KEY_POSITION) ? 1 : 0;
    if (on_key_down) raise_irq(6);
    hw_frame_hooks.lcd();
    tick_count = 0;
    if (pacing.on) pace();
}
