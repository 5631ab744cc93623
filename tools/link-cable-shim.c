/* Lets desktop link software built on libticables2 (TiLP, tilp's command
   line tools, programs of one's own) talk to the emulator through its
   "GrayLink" serial cable, with a pseudo-terminal in place of the serial
   port. Preloaded into that program:

     GRAPHITE_CABLE=/tmp/ti-cable LD_PRELOAD=build/tools/link-cable-shim.so tilp

   The cable library refuses a port that does not answer the serial-port
   ioctls (a pseudo-terminal does not); here those ioctls are answered as
   a 16550A port without hardware flow control would answer them. With
   GRAPHITE_CABLE set, the cable's first port (/dev/ttyS0) is that path
   instead, so no serial port and no root are needed; without it the port
   is whatever /dev/ttyS0 is. Reads and writes reach the pseudo-terminal
   unchanged. */
#define _GNU_SOURCE
/* open and open64 are replaced each under its own name, so neither may
   stand for the other. */
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define CABLE_PORT "/dev/ttyS0"

static const char* port_path(const char* path) {
    const char* cable = getenv("GRAPHITE_CABLE");
    if (path && cable && cable[0] && strcmp(path, CABLE_PORT) == 0) return cable;
    return path;
}

/* Only calls that may create a file carry a mode. */
static mode_t mode_of(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0; }

#define NEXT(name) static __typeof__(name)* next; if (!next) next = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

int open(const char* path, int flags, ...) {
    NEXT(open);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return next(port_path(path), flags, mode);
}

int open64(const char* path, int flags, ...) {
    NEXT(open64);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return next(port_path(path), flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    NEXT(openat);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return next(dir, port_path(path), flags, mode);
}

int __open_2(const char* path, int flags) {
    NEXT(__open_2);
    return next(port_path(path), flags);
}

int __open64_2(const char* path, int flags) {
    NEXT(__open64_2);
    return next(port_path(path), flags);
}

int access(const char* path, int mode) {
    NEXT(access);
    return next(port_path(path), mode);
}

int ioctl(int fd, unsigned long request, ...) {
    NEXT(ioctl);
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    int r = next(fd, request, arg);
    if (r == 0 || (errno != ENOTTY && errno != EINVAL)) return r;
    switch (request) {
    case TIOCGSERIAL: {
        struct serial_struct* ss = arg;
        memset(ss, 0, sizeof *ss);
        ss->type = PORT_16550A;
        ss->baud_base = 115200;
        errno = 0;
        return 0;
    }
    case TIOCSSERIAL:
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
        errno = 0;
        return 0;
    case TIOCMGET:
        *(int*)arg = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
        errno = 0;
        return 0;
    default:
        return r;
    }
}
