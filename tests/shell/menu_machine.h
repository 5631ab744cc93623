// The main menu over the booted demo machine: slot, reset and exit entries
// act on a real calculator state.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "hw/memory.h"
#include "hw/tick.h"
#include "ui/menu_fixture.h"
#include "support/demo_machine.h"

class MenuMachine : public DemoMachine {
protected:
    void SetUp() override {
        DemoMachine::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The scripted clock replaces the fixture's; nothing may wait for
        // real time in between.
        hw_set_pacing(false);
        script_alarm(60);
    }
    void TearDown() override {
        alarm(0);
        script_stop();
        DemoMachine::TearDown();
    }
    static std::vector<uint8_t> ram_copy() { return {ram, ram + ram_size}; }
    static uint16_t rgb(int r, int g, int b) { return map_rgb(r, g, b); }
};
