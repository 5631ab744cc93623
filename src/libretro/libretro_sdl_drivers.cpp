// The drivers the core's own SDL 1.2 is linked with. SDL's static archive
// lists every video and sound driver Debian built it with, and some of those
// objects are not position-independent (they cannot go into a shared
// library) or need X11, PulseAudio, ALSA or libcaca. The core uses the dummy
// video driver alone and no sound, so it defines the other drivers' entries
// itself, as drivers that are never available: the linker then takes
// nothing of theirs from the archive.
//
// Each entry has the shape SDL 1.2 gives its driver table rows: a name, a
// description, an availability test and a constructor.
namespace {
struct DriverEntry {
    const char* name;
    const char* desc;
    int (*available)();
    void* (*create)(int devindex);
};
int never_available() { return 0; }
void* no_device(int) { return nullptr; }
}  // namespace

#define GRAPHITE_ABSENT_DRIVER(symbol, driver) \
    extern "C" const DriverEntry symbol = {driver, "not in this build", never_available, no_device};

// Video drivers other than "dummy".
GRAPHITE_ABSENT_DRIVER(X11_bootstrap, "x11")
GRAPHITE_ABSENT_DRIVER(DGA_bootstrap, "dga")
GRAPHITE_ABSENT_DRIVER(FBCON_bootstrap, "fbcon")
GRAPHITE_ABSENT_DRIVER(CACA_bootstrap, "caca")
// Sound drivers: the core hands the front end silence itself.
GRAPHITE_ABSENT_DRIVER(ALSA_bootstrap, "alsa")
GRAPHITE_ABSENT_DRIVER(PULSE_bootstrap, "pulse")
GRAPHITE_ABSENT_DRIVER(DSP_bootstrap, "dsp")
GRAPHITE_ABSENT_DRIVER(DMA_bootstrap, "dma")
GRAPHITE_ABSENT_DRIVER(DISKAUD_bootstrap, "disk")
GRAPHITE_ABSENT_DRIVER(DUMMYAUD_bootstrap, "dummy")
