/* A computer on the gray serial link cable, played by the desktop link
   software's own protocol library: sends one TI-92 variable file through
   the cable's first serial port, or a backup file when its name ends in b.
     ticalcs-peer FILE
   Prints the library's result; exit 0 when the calculator took the file.
   Test-only: nothing of the emulator links these libraries. */
#include <glib.h>
#include <stdio.h>
#include <string.h>
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    ticables_library_init();
    tifiles_library_init();
    ticalcs_library_init();
    CableHandle* cable = ticables_handle_new(CABLE_GRY, PORT_1);
    CalcHandle* calc = ticalcs_handle_new(CALC_TI92);
    if (!cable || !calc) return 3;
    ticables_options_set_timeout(cable, 50); /* tenths of a second */
    int err = ticalcs_cable_attach(calc, cable);
    size_t n = strlen(argv[1]);
    int backup = n > 0 && (argv[1][n - 1] == 'b' || argv[1][n - 1] == 'B');
    if (!err) err = backup ? ticalcs_calc_send_backup2(calc, argv[1]) : ticalcs_calc_send_var2(calc, MODE_NORMAL, argv[1]);
    char* message = NULL;
    if (err) {
        if (ticalcs_error_get(err, &message) && ticables_error_get(err, &message)) message = NULL;
    }
    printf("%s: %d %s\n", backup ? "send_backup" : "send_var", err, message ? message : "");
    if (message) g_free(message);
    ticalcs_cable_detach(calc);
    ticalcs_handle_del(calc);
    ticables_handle_del(cable);
    return err ? 1 : 0;
}
