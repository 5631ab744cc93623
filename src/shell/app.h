// Start-up order, file paths and the single way out.
#pragma once

extern int startup_pending;
extern char rom_path[128];
extern char mem_path[128];
extern char link_path[128];

int video_init();
[[noreturn]] void emulator_init();
// Everything emulator_init does before it enters the run loop; tests run
// the loop themselves afterwards.
void emulator_boot();
[[noreturn]] void app_exit(int code);
// A fatal start-up error with a message: printed on standard output, shown
// on the screen when it is open, then app_exit with `code`.
[[noreturn]] void startup_error(const char* message, int code);
// The message with the font on a dark screen, left up for three seconds
// (sleeps of the platform seam) or until a button press or a window close.
void show_startup_error(const char* message);
void launcher_hook();

// Set by the executable: where the handheld's launcher lives.
extern const char* const launcher_dir;
extern const char* const launcher_program;
