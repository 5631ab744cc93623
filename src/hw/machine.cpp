#include "hw/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/paths.h"
#include "cpu/cpu.h"
#include "hw/io.h"
#include "hw/keyboard.h"
#include "hw/memory.h"
#include "hw/snapshot.h"
#include "hw/tick.h"
#include "link/link.h"

static constexpr long ROM_1MB = 1048576;
static constexpr long ROM_2MB = 2097152;

void machine_reset() {
    cpu_state_reset();
    mem_reset();
    // Nulls the LCD base, which mem_reset leaves set.
    io_reset();
    tick_reset();
    key_matrix_reset();
    memory_file_reset();
    link_reset();
}

static std::string cant_find(const char* path) { return std::string("**Error: Cant find \"") + path + "\"!\n"; }

// The checks boot makes on a ROM before reading it: 0 when `path` names a
// regular file of 1 MB or 2 MB (its size in `size`), else code 10 and its
// message.
static int check_rom_image(const char* path, long& size, std::string& message) {
    // The ROM must be a regular file: a FIFO there would block the start,
    // a device would have no size.
    int fd = open_regular_file(path);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        message = cant_find(path);
        return 10;
    }
    close(fd);
    size = static_cast<long>(st.st_size);
    if (size != ROM_1MB && size != ROM_2MB) {
        message = "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n";
        return 10;
    }
    return 0;
}

static BootResult failed(int code, std::string message) {
    BootResult r;
    r.code = code;
    r.message = std::move(message);
    return r;
}

static BootResult make_memory_map(long size) {
    if (!mem_init(MACHINE_RAM_KB, static_cast<uint32_t>(size)))
        return failed(10, "**Error: Could not initialize memory.\n");
    cpu_init();
    return {};
}

// An image handed over in memory, of the sizes a file may have, into a
// fresh memory map.
static BootResult take_rom_bytes(const uint8_t* bytes, size_t count) {
    const long size = static_cast<long>(count);
    if (size != ROM_1MB && size != ROM_2MB) return failed(10, "**Error: Illegal romsize. Must be 1Mb or 2Mb.\n");
    BootResult made = make_memory_map(size);
    if (made.ok()) std::memcpy(rom, bytes, count);
    return made;
}

// The image at rom_path into a fresh memory map, the processor's tables
// built.
static BootResult load_rom_image() {
    long size = 0;
    std::string message;
    if (const int code = check_rom_image(rom_path, size, message)) return failed(code, message);
    if (BootResult made = make_memory_map(size); !made.ok()) return made;
    FILE* f = fopen_regular(rom_path);
    if (!f) return failed(100, "");
    // A short read would leave the machine running half a ROM: treat it as
    // an unreadable file.
    const size_t got = std::fread(rom, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(size)) return failed(100, "");
    return {};
}

// Whether the image's reset vectors could start a calculator: the stack
// pointer even and within RAM (its top included), the first instruction
// even and in RAM or in the ROM's banks (0x200000-0x5FFFFF). A 2 MB image
// starts through the marker long cpu_reset looks for, where it has one.
// Random bytes pass about once in seven hundred.
static bool reset_vectors_plausible() {
    auto long_at = [](uint32_t offset) {
        return static_cast<uint32_t>(rom[offset]) << 24 | static_cast<uint32_t>(rom[offset + 1]) << 16 |
               static_cast<uint32_t>(rom[offset + 2]) << 8 | rom[offset + 3];
    };
    const uint32_t ssp = long_at(0) & 0xFFFFFF;
    uint32_t pc = long_at(4);
    if (rom_size > 0x100000)
        for (uint32_t a = 0x12000; a + 12 <= rom_size; a += 4)
            if (long_at(a) == 0xCCCCCCCC) {
                pc = long_at(a + 8);
                break;
            }
    pc &= 0xFFFFFF;
    const bool stack_ok = (ssp & 1) == 0 && ssp <= ram_size;
    const bool start_ok = (pc & 1) == 0 && (pc < ram_size || (pc >= 0x200000 && pc < 0x600000));
    return stack_ok && start_ok;
}

BootResult machine_boot(const BootOptions& options) {
    build_machine_paths();
    if (options.rom) {
        // A name that does not fit the path's buffer is not cut short into
        // some other file's.
        if (std::strlen(options.rom) >= sizeof rom_path) return failed(10, cant_find(options.rom));
        std::snprintf(rom_path, sizeof rom_path, "%s", options.rom);
    }
    if (options.memory_file) {
        if (std::strlen(options.memory_file) >= sizeof mem_path)
            return failed(10, std::string("**Error: The memory file's path is too long: \"") + options.memory_file +
                                  "\"!\n");
        std::snprintf(mem_path, sizeof mem_path, "%s", options.memory_file);
    }
    tick_period = 640;
    BootResult loaded = options.rom_bytes ? take_rom_bytes(options.rom_bytes, options.rom_byte_count)
                                          : load_rom_image();
    if (!loaded.ok()) return loaded;
    if (!reset_vectors_plausible())
        loaded.notice = std::string("\"") + rom_path +
                        "\" does not look like a calculator ROM (its reset vectors point outside ROM and RAM)\n";

    lcd_set_base(ram);
    link_open(options.link_device ? link_path : "");
    // Taken over only where the memory is restored: a read-only or fresh
    // start moves nothing.
    if (options.earlier_memory_file && options.memory == MemoryFileUse::RESTORE)
        memory_file_take_over(options.earlier_memory_file);
    switch (options.memory) {
        case MemoryFileUse::RESTORE:
            memory_file_load();
            break;
        case MemoryFileUse::READ_ONLY:
            memory_file_load_read_only();
            break;
        case MemoryFileUse::FRESH:
            hard_reset();
            break;
    }
    startup_pending = 0;
    return loaded;
}

// The tick limit reaches the run loop as a run-end request from hw_tick,
// so the loop has no test of its own for it.
MachineRunEnd machine_run(uint64_t ticks) {
    const uint64_t end = hw_tick_total + ticks;
    hw_set_tick_limit(ticks ? end : 0);
    cpu_run();
    hw_set_tick_limit(0);
    return ticks && hw_tick_total >= end ? MACHINE_RAN_TICKS : MACHINE_STOPPED;
}

MachineRunEnd machine_run_frames(uint64_t frames) {
    if (frames == 0) return machine_run(0);
    return machine_run(static_cast<uint64_t>(HW_TICKS_PER_FRAME - tick_count) + (frames - 1) * HW_TICKS_PER_FRAME);
}

void machine_stop() { cpu_request_run_end(); }
