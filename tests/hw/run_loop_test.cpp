// The tick's interrupt sources seen by the processor: small programs run
// through the real run loop, each autovector handler counting its level.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "hw_fixture.h"
#include "hw/snapshot.h"
#include "link/link.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t MAIN = 0x2000;
constexpr uint32_t STACK = 0x3000;
constexpr uint32_t handler_of(int level) { return 0x1000 + 0x10 * level; }

void put16(uint32_t addr, uint16_t w) {
    ram[addr] = static_cast<uint8_t>(w >> 8);
    ram[addr + 1] = static_cast<uint8_t>(w);
}
void put32(uint32_t addr, uint32_t v) {
    put16(addr, static_cast<uint16_t>(v >> 16));
    put16(addr + 2, static_cast<uint16_t>(v));
}

int no_input() { return 0; }
void no_lcd() {}
bool never() { return false; }

class RunLoop : public HwTest {
protected:
    void SetUp() override {
        HwTest::SetUp();
        hw_frame_hooks = {no_input, no_lcd, never};
        cpu_init();
        std::memset(ram, 0, ram_size);
        // Autovector 24 + L: "ADDQ.L #1,D<L>; RTE", so D<L> counts level L.
        for (int level = 1; level <= 7; level++) {
            put32(4 * (24 + level), handler_of(level));
            put16(handler_of(level), static_cast<uint16_t>(0x5280 + level));
            put16(handler_of(level) + 2, 0x4E73);
        }
        // Timer out of the way unless a test programs it: it next fires after
        // 255 ticks.
        io_ports[0x17] = 1;
        timer_reload = 1;
    }
    // Start at MAIN on a processor as at start-up (registers zero, nothing
    // pending), in supervisor mode with status register `sr`.
    void start(uint16_t sr) {
        cpu_state_reset();
        cpu.s = 1;
        cpu.a[7] = STACK;
        cpu.sr = sr;
        apply_sr();
        set_pc(MAIN);
        cpu_events = 0;  // the status write's own request
    }
    void program_loop() { put16(MAIN, 0x60FE); }  // BRA.S *
    // Runs until `ticks` more hardware ticks have passed, then the few
    // instructions that take and count the last tick's interrupt; records the
    // tick number at which each handler of `level` was entered.
    std::vector<uint64_t> run(uint64_t ticks, int level = 0) {
        std::vector<uint64_t> entered;
        static uint64_t end;
        end = hw_tick_total + ticks;
        cpu_wait_hook = [] { return hw_tick_total >= end; };
        auto step = [&] {
            cpu_step();
            if (level && get_pc() == handler_of(level)) entered.push_back(hw_tick_total);
        };
        while (hw_tick_total < end) step();
        for (int i = 0; i < 8 && !(cpu_events & EV_STOPPED); i++) step();
        cpu_wait_hook = nullptr;
        return entered;
    }
    // A few instructions without a tick.
    void run_instructions(int n) {
        for (int i = 0; i < n; i++) cpu_step();
    }
};

}  // namespace

// Which interrupts are taken over 64 ticks with the CPU's mask at 0, from
// the sources that are active: level 1 replaces level 4 and 5 on its ticks.
TEST_F(RunLoop, LevelsTakenPerSource) {
    struct Case {
        const char* what;
        bool link_request;
        bool timer_every_tick;
        uint16_t sr;
        uint32_t d1, d4, d5;
    } cases[] = {
        {"periodic alone", false, false, 0x2000, 16, 0, 0},
        {"link latched: level 1 replaces 4", true, false, 0x2000, 16, 48, 0},
        {"timer every tick raises over 4", true, true, 0x2000, 16, 0, 48},
        {"mask 3 drops 1", true, false, 0x2300, 0, 48, 0},
        {"mask 4 drops 1 and 4", true, true, 0x2400, 0, 0, 48},
        {"mask 5 drops them all", true, true, 0x2500, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program_loop();
        io_ports[0x0C] = c.link_request ? 0x02 : 0x00;
        io_ports[0x17] = c.timer_every_tick ? 0 : 1;
        timer_reload = c.timer_every_tick ? 0 : 1;
        tick_count = 0;
        start(c.sr);
        run(64);
        EXPECT_EQ(cpu.d[1], c.d1);
        EXPECT_EQ(cpu.d[4], c.d4);
        EXPECT_EQ(cpu.d[5], c.d5);
    }
}

// The timer's level 5 reaches the processor every 257 - reload ticks, except
// where the periodic level 1 of the same tick replaced it.
TEST_F(RunLoop, TimerPeriod) {
    struct Case {
        uint8_t reload;
        int period;
    } cases[] = {{0xB2, 79}, {0xFF, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reload));
        program_loop();
        io_ports[0x17] = 0;
        timer_reload = c.reload;
        tick_count = 1;  // the first fire is not on a level-1 tick
        start(0x2000);
        uint64_t first = hw_tick_total + 1;
        std::vector<uint64_t> taken = run(12 * c.period, 5);
        std::vector<uint64_t> expect;
        for (int k = 0; k < 12; k++) {
            uint64_t tick = first + static_cast<uint64_t>(k) * c.period;
            // tick_count before tick number `tick` of this run
            if ((1 + (tick - first)) % 4 != 0) expect.push_back(tick);
        }
        EXPECT_EQ(taken, expect);
        EXPECT_FALSE(taken.empty());
    }
}

TEST_F(RunLoop, OnKeyHeld) {
    struct Case {
        uint16_t sr;
        uint32_t d6;
    } cases[] = {{0x2000, 4}, {0x2500, 4}, {0x2600, 0}, {0x2700, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sr);
        program_loop();
        key_matrix[78] = 1;
        tick_count = 0;
        start(c.sr);
        run(64);
        EXPECT_EQ(cpu.d[6], c.d6);
        // A request at or below the mask is dropped, not kept for later: it
        // is not taken once the mask is lowered either.
        EXPECT_EQ(pending_irq_level, -1);
        cpu.sr = 0x2000;
        apply_sr();
        run_instructions(8);
        EXPECT_EQ(cpu.d[6], c.d6);
    }
}

// STOP: no instructions run, but the tick keeps its rhythm and its
// interrupts wake the processor.
TEST_F(RunLoop, TicksContinueWhileStopped) {
    struct Case {
        uint16_t stop_sr;
        uint8_t count, reload;
        uint32_t d1, d5;
    } cases[] = {
        {0x2000, 1, 1, 16, 0},     // woken by level 1 every 4 ticks
        {0x2400, 0, 0xFF, 0, 16},  // mask 4: woken by the timer every 2 ticks
                                   // (half of its requests meet level 1 ticks)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop_sr);
        put16(MAIN, 0x4E72);  // STOP #sr
        put16(MAIN + 2, c.stop_sr);
        put16(MAIN + 4, 0x60FA);  // BRA.S MAIN
        io_ports[0x17] = c.count;
        timer_reload = c.reload;
        tick_count = 0;
        start(0x2700);
        uint64_t ticks_before = hw_tick_total;
        run(64);
        EXPECT_EQ(hw_tick_total - ticks_before, 64u);
        EXPECT_EQ(cpu.d[1], c.d1);
        EXPECT_EQ(cpu.d[5], c.d5);
    }
}

// A status-register write that lowers the mask re-raises a latched link
// request at once, without waiting for a tick, once a transfer has enabled
// the link.
TEST_F(RunLoop, StatusRegisterWriteReraisesTheLinkInterrupt) {
    // Level 4 handler: acknowledge by rewriting 0x0C, count, return.
    const uint32_t h = 0x1800;
    put32(4 * 28, h);
    put16(h, 0x13FC);  // MOVE.B #0,$60000C
    put16(h + 2, 0x0000);
    put32(h + 4, 0x0060000C);
    put16(h + 8, 0x5284);  // ADDQ.L #1,D4
    put16(h + 10, 0x4E73); // RTE
    struct Case {
        int enabled;
        uint16_t new_sr;
        uint32_t d4;
    } cases[] = {{1, 0x2000, 1}, {1, 0x2300, 1}, {1, 0x2400, 0}, {0, 0x2000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << std::hex << c.new_sr);
        put16(MAIN, 0x46FC);  // MOVE #new_sr,SR
        put16(MAIN + 2, c.new_sr);
        put16(MAIN + 4, 0x60FE);  // BRA.S *
        link_enabled = c.enabled;
        io_ports[0x0C] = 0x02;  // a request latched while the mask was 7
        start(0x2700);
        run_instructions(12);
        EXPECT_LT(hw_tick_total, 1u);  // no tick was involved
        EXPECT_EQ(cpu.d[4], c.d4);
        EXPECT_EQ(io_ports[0x0C], c.d4 ? 0x00 : 0x02);
    }
}

// A snapshot carries all the machine's state: a run continued from a loaded
// snapshot matches the run that went on after the save. The tick phase
// (tick_count, the instruction counter) is no part of a snapshot, so the
// test puts it back as it was at the save.
TEST_F(RunLoop, RunContinuesIdenticallyFromASnapshot) {
    const uint16_t program[] = {
        0x207C, 0x0000, 0x4000,  // MOVEA.L #$4000,A0
        0x343C, 0x00FF,          // MOVE.W #$FF,D2
        0x5280,                  // ADDQ.L #1,D0
        0x20C0,                  // MOVE.L D0,(A0)+
        0x51CA, 0xFFFA,          // DBF D2,*-4
        0x60EC,                  // BRA.S MAIN
    };
    for (size_t i = 0; i < std::size(program); i++) put16(MAIN + 2 * i, program[i]);
    io_ports[0x17] = 0;
    timer_reload = 0xB2;
    tick_count = 0;
    start(0x2000);
    run(300);
    while (cpu_events != 0 || pending_irq_level != -1) cpu_step();
    std::string path = make_temp_dir("RunContinues") + "/s.stz";
    ASSERT_EQ(state_save(path.c_str()), 0);
    const int saved_tick_count = tick_count;
    const int32_t saved_counter = tick_counter;

    run(100);
    std::vector<uint8_t> ram_a(ram, ram + ram_size), regs_a(io_ports, io_ports + 32);
    CpuState cpu_a = cpu;
    uint32_t pc_a = get_pc();
    EXPECT_GT(cpu.d[1], 0u);
    EXPECT_GT(cpu.d[5], 0u);

    ASSERT_EQ(state_load(path.c_str()), 0);
    tick_count = saved_tick_count;
    tick_counter = saved_counter;
    run(100);
    EXPECT_TRUE(std::vector<uint8_t>(ram, ram + ram_size) == ram_a);
    EXPECT_TRUE(std::vector<uint8_t>(io_ports, io_ports + 32) == regs_a);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(cpu.d[i], cpu_a.d[i]) << i;
        EXPECT_EQ(cpu.a[i], cpu_a.a[i]) << i;
    }
    EXPECT_EQ(get_pc(), pc_a);
    EXPECT_EQ(cpu.mask, cpu_a.mask);
}

// The run loop stops only where a budget runs out; whatever it skips must
// still happen exactly as one pass at a time does it. A loop that opens the
// mask for a few instructions, takes an address error, idles through a
// stretch without events and ends in STOP, run once by cpu_run and once by
// cpu_step, takes the same exceptions at the same places (each handler logs
// the address it returns to) and ends in the same state after the same
// ticks.
TEST_F(RunLoop, RunLoopAndSingleStepsAgree) {
    const uint16_t program[] = {
        0x303C, 0x0257,  // MOVE.W #599,D0
        0x327C, 0x0003,  // MOVEA.W #3,A1
        0x46FC, 0x2000,  // loop: MOVE.W #$2000,SR
        0x5286, 0x5286, 0x5286, 0x5286,  // ADDQ.L #1,D6, eight times
        0x5286, 0x5286, 0x5286, 0x5286,
        0x46FC, 0x2700,  //   MOVE.W #$2700,SR
        0x3438, 0x0001,  //   MOVE.W $0001.W,D2 (address error)
        0x3411,          //   MOVE.W (A1),D2 (address error, no extension word)
        0x3E3C, 0x0027,  //   MOVE.W #39,D7
        0x51CF, 0xFFFE,  //   idle: DBF D7,idle
        0x51C8, 0xFFD8,  //   DBF D0,loop
        0x4E72, 0x2700,  // STOP #$2700
    };
    constexpr uint32_t LOG = 0x8000;
    struct Outcome {
        uint32_t d[8], a7, pc, events;
        uint64_t ticks;
        int32_t counter;
        std::vector<uint8_t> log;
    };
    auto run_once = [&](bool whole_loop) {
        for (uint32_t i = 0; i < std::size(program); i++) put16(MAIN + 2 * i, program[i]);
        // Vector 3 and the levels 1 and 5: "MOVE.L 2(A7),(A5)+; ADDQ.L #1,Dn;
        // RTE", Dn counting them.
        for (int v : {3, 25, 29}) {
            const uint32_t h = 0x1800 + 0x10 * static_cast<uint32_t>(v);
            put32(4 * static_cast<uint32_t>(v), h);
            put16(h, 0x2AEF);
            put16(h + 2, 0x0002);
            put16(h + 4, static_cast<uint16_t>(0x5280 + (v == 3 ? 3 : v - 24)));
            put16(h + 6, 0x4E73);
        }
        io_ports[0x17] = 0xFE;
        timer_reload = 0xFE;  // level 5 every 3 ticks
        tick_count = 0;
        start(0x2700);
        cpu.a[5] = LOG;
        const uint64_t ticks_before = hw_tick_total;
        cpu_wait_hook = [] { return cpu.mask == 7; };
        if (whole_loop) {
            cpu_run();
        } else {
            while (!(cpu_events & EV_STOPPED)) cpu_step();
            cpu_step();  // the STOP-wait pass the hook ends
        }
        cpu_wait_hook = nullptr;
        Outcome o{};
        std::memcpy(o.d, cpu.d, sizeof o.d);
        o.a7 = cpu.a[7];
        o.pc = get_pc();
        o.events = cpu_events;
        o.ticks = hw_tick_total - ticks_before;
        o.counter = tick_counter;
        o.log.assign(ram + LOG, ram + cpu.a[5]);
        return o;
    };
    const Outcome stepped = run_once(false);
    const Outcome looped = run_once(true);
    EXPECT_EQ(stepped.d[6], 4800u);
    EXPECT_EQ(stepped.d[3], 1200u) << "two address errors per round";
    EXPECT_GT(stepped.d[1], 0u);
    EXPECT_EQ(looped.log, stepped.log);
    for (int i = 0; i < 8; i++) EXPECT_EQ(looped.d[i], stepped.d[i]) << "D" << i;
    EXPECT_EQ(looped.a7, stepped.a7);
    EXPECT_EQ(looped.pc, stepped.pc);
    EXPECT_EQ(looped.events, stepped.events);
    EXPECT_EQ(looped.ticks, stepped.ticks);
    EXPECT_EQ(looped.counter, stepped.counter);
}

// A still screen: the program sleeps in STOP and only the tick's interrupts
// wake it. The STOP wait leaps over the passes in which nothing can happen;
// on the plain path it runs them one by one. Both must tick after the same
// passes and enter each handler at the same pass (the tick number and the
// tick counter at its entry), whether single steps or cpu_run drive them,
// and the leap must still consult the wait hook at least once per tick.
TEST_F(RunLoop, StillScreenIsTheSameWithAndWithoutTheWaitShortcut) {
    struct Entry {
        int level;
        uint64_t tick;  // since the run began
        int32_t counter;
        bool operator==(const Entry&) const = default;
    };
    struct Outcome {
        std::vector<Entry> entered;  // driven by single steps
        uint32_t d[8];               // the rest driven by cpu_run
        uint32_t pc;
        uint64_t ticks, wait_passes, hook_calls;
        int32_t counter;
    };
    constexpr uint64_t TICKS = 200;
    static uint64_t end, hook_calls;
    auto prepare = [&](bool plain) {
        put16(MAIN, 0x4E72);  // STOP #$2000
        put16(MAIN + 2, 0x2000);
        put16(MAIN + 4, 0x60FA);  // BRA.S MAIN
        io_ports[0x17] = 0xFE;
        timer_reload = 0xFE;  // level 5 every 3 ticks, level 1 every 4
        tick_count = 1;
        start(0x2700);
        cpu_plain_path = plain;
        hook_calls = 0;
        end = hw_tick_total + TICKS;
        cpu_wait_hook = [] {
            ++hook_calls;
            return hw_tick_total >= end;
        };
    };
    auto run_once = [&](bool plain) {
        Outcome o{};
        prepare(plain);
        const uint64_t first_tick = hw_tick_total;
        while (hw_tick_total < end) {
            cpu_step();
            for (int level : {1, 5})
                if (get_pc() == handler_of(level)) o.entered.push_back({level, hw_tick_total - first_tick, tick_counter});
        }
        prepare(plain);
        const uint64_t ticks_before = hw_tick_total, passes_before = cpu_wait_passes;
        cpu_run();
        cpu_wait_hook = nullptr;
        cpu_plain_path = false;
        std::memcpy(o.d, cpu.d, sizeof o.d);
        o.pc = get_pc();
        o.ticks = hw_tick_total - ticks_before;
        o.wait_passes = cpu_wait_passes - passes_before;
        o.hook_calls = hook_calls;
        o.counter = tick_counter;
        return o;
    };
    const Outcome plain = run_once(true);
    const Outcome leap = run_once(false);
    EXPECT_GT(plain.entered.size(), TICKS / 3);
    EXPECT_TRUE(leap.entered == plain.entered);
    for (int i = 0; i < 8; i++) EXPECT_EQ(leap.d[i], plain.d[i]) << "D" << i;
    EXPECT_GT(plain.d[1], 0u);
    EXPECT_GT(plain.d[5], 0u);
    EXPECT_EQ(leap.pc, plain.pc);
    EXPECT_EQ(leap.ticks, TICKS);
    EXPECT_EQ(leap.ticks, plain.ticks);
    EXPECT_EQ(leap.counter, plain.counter);
    EXPECT_EQ(leap.wait_passes, plain.wait_passes);
    // The plain path asks the hook on every waiting pass, the leap about
    // once per tick.
    EXPECT_EQ(plain.hook_calls, plain.wait_passes + 1);
    EXPECT_GE(leap.hook_calls, TICKS);
    EXPECT_LE(leap.hook_calls, 2 * TICKS);
}

// --- Runs that return ----------------------------------------------------------

namespace {

// Passes counted by the machine's own clock: every pass of the run loop,
// STOP-wait passes included, moves it on by one.
uint64_t position() {
    return hw_tick_total * (static_cast<uint64_t>(tick_period) + 1) + static_cast<uint64_t>(tick_counter);
}

// Rounds of work whose length changes from round to round, each with a
// division by zero and ending in STOP #$2000, from which level 1 wakes the
// processor: the frame ticks fall both into the work and into the waits.
//   D0 rounds, D3 = 0 the divisor; D1 and D5 count levels 1 and 5.
constexpr uint16_t WORK[] = {
    0x7000,                  // MOVEQ #0,D0
    0x7600,                  // MOVEQ #0,D3
    0x5280,                  // round: ADDQ.L #1,D0
    0x207C, 0x0000, 0x4000,  //   MOVEA.L #$4000,A0
    0x3400,                  //   MOVE.W D0,D2
    0xC4FC, 0x0025,          //   MULU.W #37,D2
    0x0242, 0x07FF,          //   ANDI.W #$7FF,D2
    0x20C0,                  //   work: MOVE.L D0,(A0)+
    0x51CA, 0xFFFC,          //   DBF D2,work
    0x8EC3,                  //   DIVU.W D3,D7 (by zero: the fault hook's vector 5)
    0x4E72, 0x2000,          //   STOP #$2000
    0x60E0,                  //   BRA.S round
};

struct Observed {
    uint32_t d[8], a[8], pc, events;
    uint64_t ticks, instructions, ram_hash;
    int32_t counter;
    bool operator==(const Observed&) const = default;
};

uint64_t ram_hash() {
    uint64_t h = 1469598103934665603u;
    for (uint32_t i = 0; i < ram_size; i++) h = (h ^ ram[i]) * 1099511628211u;
    return h;
}

Observed observe() {
    Observed o{};
    std::memcpy(o.d, cpu.d, sizeof o.d);
    std::memcpy(o.a, cpu.a, sizeof o.a);
    o.pc = get_pc();
    o.events = cpu_events;
    o.ticks = hw_tick_total;
    o.instructions = position() - cpu_wait_passes;
    o.ram_hash = ram_hash();
    o.counter = tick_counter;
    return o;
}

[[maybe_unused]] void PrintTo(const Observed& o, std::ostream* os) {
    *os << "pc " << std::hex << o.pc << " events " << o.events << std::dec << " tick " << o.ticks << "+" << o.counter
        << " instructions " << o.instructions;
}

uint64_t target;
bool reached_target() { return position() >= target; }

int stop_while_running() {
    if (!(cpu_events & EV_STOPPED)) machine_stop();
    return 0;
}
int stop_while_waiting() {
    if (cpu_events & EV_STOPPED) machine_stop();
    return 0;
}
void stop_on_zero_divide(int vector) {
    if (vector == 5) machine_stop();
}

}  // namespace

// A run asked to stop from a frame hook (in the middle of the work, or in a
// STOP wait) or from inside an instruction (the fault hook) returns where a
// pass ends, or where a waiting pass begins: the machine it leaves is the one
// single passes reach at the same point. Continued to the same tick, the
// interrupted run ends exactly as one uninterrupted run does.
TEST_F(RunLoop, RunsEndedFromHooksReturnBetweenPassesAndContinueUnchanged) {
    constexpr uint64_t TICKS = 400;
    auto prepare = [&] {
        for (size_t i = 0; i < std::size(WORK); i++) put16(MAIN + 2 * static_cast<uint32_t>(i), WORK[i]);
        std::memset(ram + 0x4000, 0, 0x2000);
        // Level 5 on every other frame's tick (16, 48, 80 ...): in a STOP
        // wait, the frame's stop request and an interrupt in the same pass.
        io_ports[0x17] = 241;
        timer_reload = 0xE1;
        tick_reset();  // tick 0, frame phase 0
        hw_set_pacing(false);
        start(0x2000);
    };
    prepare();
    EXPECT_EQ(machine_run(TICKS), MACHINE_RAN_TICKS);
    const Observed whole = observe();
    EXPECT_EQ(whole.ticks, TICKS);
    EXPECT_GT(cpu.d[0], 30u) << "rounds";
    EXPECT_GT(cpu.d[1], 30u) << "level 1 woke the waits";
    EXPECT_GT(cpu.d[5], 0u);

    struct Case {
        const char* what;
        int (*input)();
        void (*fault)(int);
        bool in_wait;  // some stops fall in a STOP wait (the others: the pass that ends one)
    } cases[] = {
        {"frame hook while running", stop_while_running, nullptr, false},
        {"frame hook in a STOP wait", stop_while_waiting, nullptr, true},
        {"fault hook inside an instruction", no_input, stop_on_zero_divide, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        hw_frame_hooks.input = c.input;
        cpu_fault_hook = c.fault;
        std::vector<Observed> stops;
        size_t stopped_in_wait = 0;
        for (;;) {
            const MachineRunEnd why = machine_run(TICKS - hw_tick_total);
            if (why == MACHINE_RAN_TICKS) break;
            ASSERT_LT(hw_tick_total, TICKS);
            stops.push_back(observe());
            if (cpu_events & EV_STOPPED) stopped_in_wait++;
        }
        EXPECT_EQ(observe(), whole);
        EXPECT_GT(stops.size(), 10u);
        if (c.in_wait) EXPECT_GT(stopped_in_wait, 0u);
        else EXPECT_EQ(stopped_in_wait, 0u) << "ended with its pass, not at the next STOP";

        // The same machine by single passes, to the position of each stop.
        prepare();
        hw_frame_hooks.input = no_input;
        cpu_wait_hook = reached_target;
        for (const Observed& s : stops) {
            target = s.ticks * (static_cast<uint64_t>(tick_period) + 1) + static_cast<uint64_t>(s.counter);
            while (position() < target) cpu_step();
            ASSERT_EQ(observe(), s);
        }
        cpu_wait_hook = nullptr;
    }
}

// machine_run(n) ends with the pass of the n-th tick from now, running or
// in a STOP wait; the frame variant with the tick of a frame's end.
TEST_F(RunLoop, MachineRunCountsTicksAndFrames) {
    static int frames;
    hw_frame_hooks.input = [] {
        frames++;
        return 0;
    };
    struct Case {
        const char* what;
        uint16_t code[2];
    } programs[] = {
        {"running", {0x60FE, 0x4E71}},      // BRA.S *
        {"stopped", {0x4E72, 0x2700}},      // STOP #$2700
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.what);
        put16(MAIN, p.code[0]);
        put16(MAIN + 2, p.code[1]);
        tick_count = 0;
        start(0x2700);
        for (uint64_t n : {1, 2, 15, 16, 17, 641}) {
            const uint64_t before = hw_tick_total;
            EXPECT_EQ(machine_run(n), MACHINE_RAN_TICKS) << n;
            EXPECT_EQ(hw_tick_total - before, n);
            EXPECT_EQ(tick_counter, 0) << n << ": returned in the pass of the tick";
        }
        // An end on the tick that also watches the link device.
        EXPECT_EQ(machine_run(1024 - hw_tick_total % 1024), MACHINE_RAN_TICKS);
        EXPECT_EQ(hw_tick_total % 1024, 0u);
        EXPECT_EQ(machine_run(1024), MACHINE_RAN_TICKS);
        EXPECT_EQ(hw_tick_total % 1024, 0u);
        for (uint64_t f : {1, 3}) {
            machine_run(5);  // into the middle of a frame
            frames = 0;
            EXPECT_EQ(machine_run_frames(f), MACHINE_RAN_TICKS);
            EXPECT_EQ(frames, static_cast<int>(f));
            EXPECT_EQ(tick_count, 0) << "at a frame's end";
            EXPECT_EQ(tick_counter, 0);
        }
        // A stop asked for between runs ends the next one before its first
        // pass; no limit is left behind for the run after.
        machine_stop();
        const uint64_t at = position();
        EXPECT_EQ(machine_run(100), MACHINE_STOPPED);
        EXPECT_EQ(position(), at);
        EXPECT_EQ(hw_tick_limit(), 0u);
    }
}

// The request is the front end's, not the machine's: a snapshot neither
// saves it nor drops one that is pending, and the processor's reset keeps
// it (tests/cpu/core covers the reset itself).
TEST_F(RunLoop, RunEndRequestStaysOutOfSnapshots) {
    program_loop();
    start(0x2700);
    machine_stop();
    const std::vector<uint8_t> saved = snapshot_stream();
    cpu_events = 0;
    ASSERT_EQ(snapshot_stream_load(saved.data(), saved.size()), 0);
    EXPECT_EQ(cpu_events & EV_RUN_END, 0u) << "saved with the request";
    machine_stop();
    ASSERT_EQ(snapshot_stream_load(saved.data(), saved.size()), 0);
    EXPECT_NE(cpu_events & EV_RUN_END, 0u) << "a pending request dropped by a load";
    cpu_reset();
    EXPECT_EQ(cpu_events, uint32_t{EV_RUN_END});
    EXPECT_EQ(machine_run(0), MACHINE_STOPPED);
    EXPECT_EQ(cpu_events, 0u);
}
