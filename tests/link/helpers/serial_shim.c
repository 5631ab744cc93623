/* Preloaded into the link peer only: a pseudo-terminal standing in for a
   serial port answers the serial-port ioctls the cable library asks
   before it opens the port (serial settings, modem lines), as a port
   without hardware flow control would. Everything else, reads and writes
   included, goes to the pseudo-terminal unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/serial.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

int ioctl(int fd, unsigned long request, ...) {
    static ioctl_fn real;
    if (!real) real = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    int r = real(fd, request, arg);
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
