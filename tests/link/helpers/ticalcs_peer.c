/* A computer on the gray serial link cable, played by the desktop link
   software's own protocol library with its default timeout (1.5 s):
     ticalcs-peer send FILE            sends a TI-92 variable file, or a
                                       backup when its name ends in b
     ticalcs-peer ready                the ready check
     ticalcs-peer recv FOLDER NAME TYPE OUT
                                       asks the calculator for a variable
                                       and writes what came as a file
     ticalcs-peer recv-ns OUT          waits for a variable the calculator
                                       sends of its own accord
     ticalcs-peer recv-backup OUT      asks the calculator for a backup and
                                       writes it as a file
   Prints the library's result; exit 0 when the calculator did its part.
   Test-only: nothing of the emulator links these libraries. */
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>

static int send_file(CalcHandle* calc, const char* path) {
    size_t n = strlen(path);
    int backup = n > 0 && (path[n - 1] == 'b' || path[n - 1] == 'B');
    int err = backup ? ticalcs_calc_send_backup2(calc, path) : ticalcs_calc_send_var2(calc, MODE_NORMAL, path);
    printf("%s: ", backup ? "send_backup" : "send_var");
    return err;
}

static int recv_var(CalcHandle* calc, const char* folder, const char* name, int type, const char* out) {
    VarRequest request;
    memset(&request, 0, sizeof request);
    strncpy(request.folder, folder, sizeof request.folder - 1);
    strncpy(request.name, name, sizeof request.name - 1);
    request.type = (uint8_t)type;
    printf("recv_var: ");
    return ticalcs_calc_recv_var2(calc, MODE_NORMAL, out, &request);
}

static int recv_var_ns(CalcHandle* calc, const char* out) {
    VarEntry* entry = NULL;
    int err = ticalcs_calc_recv_var_ns2(calc, MODE_NORMAL, out, &entry);
    printf("recv_var_ns: %s\\%s ", entry ? entry->folder : "", entry ? entry->name : "");
    if (entry) tifiles_ve_delete(entry);
    return err;
}

int main(int argc, char** argv) {
    const char* cmd = argc > 1 ? argv[1] : "";
    if (!((argc == 3 && strcmp(cmd, "send") == 0) || (argc == 2 && strcmp(cmd, "ready") == 0) ||
          (argc == 6 && strcmp(cmd, "recv") == 0) || (argc == 3 && strcmp(cmd, "recv-ns") == 0) ||
          (argc == 3 && strcmp(cmd, "recv-backup") == 0))) {
        fprintf(stderr, "usage: %s send FILE | ready | recv FOLDER NAME TYPE OUT | recv-ns OUT | recv-backup OUT\n",
                argv[0]);
        return 2;
    }
    ticables_library_init();
    tifiles_library_init();
    ticalcs_library_init();
    CableHandle* cable = ticables_handle_new(CABLE_GRY, PORT_1);
    CalcHandle* calc = ticalcs_handle_new(CALC_TI92);
    if (!cable || !calc) return 3;
    int err = ticalcs_cable_attach(calc, cable);
    if (!err) {
        if (strcmp(cmd, "send") == 0) {
            err = send_file(calc, argv[2]);
        } else if (strcmp(cmd, "ready") == 0) {
            printf("ready: ");
            err = ticalcs_calc_isready(calc);
        } else if (strcmp(cmd, "recv") == 0) {
            err = recv_var(calc, argv[2], argv[3], (int)strtol(argv[4], NULL, 0), argv[5]);
        } else if (strcmp(cmd, "recv-backup") == 0) {
            printf("recv_backup: ");
            err = ticalcs_calc_recv_backup2(calc, argv[2]);
        } else {
            err = recv_var_ns(calc, argv[2]);
        }
    }
    char* message = NULL;
    if (err) {
        if (ticalcs_error_get(err, &message) && ticables_error_get(err, &message)) message = NULL;
    }
    printf("%d %s\n", err, message ? message : "");
    if (message) g_free(message);
    ticalcs_cable_detach(calc);
    ticalcs_handle_del(calc);
    ticables_handle_del(cable);
    return err ? 1 : 0;
}
