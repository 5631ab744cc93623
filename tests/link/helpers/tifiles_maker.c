/* Writes genuine TI-92 files with the desktop link software's file
   library, for the tests to send into the emulated calculator:
     tifiles-maker var OUT NAME TYPE SIZE    a variable file (.92p etc.)
     tifiles-maker backup OUT SIZE           a backup (.92b)
   The data are SIZE bytes counting up from 1, so a test can recognise
   them. Test-only: nothing of the emulator links this library. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tifiles.h>

static uint8_t* pattern(uint32_t size) {
    uint8_t* p = tifiles_ve_alloc_data(size ? size : 1);
    for (uint32_t i = 0; i < size; i++) p[i] = (uint8_t)(i + 1);
    return p;
}

static int write_var(const char* out, const char* name, int type, uint32_t size) {
    FileContent* content = tifiles_content_create_regular(CALC_TI92);
    VarEntry* ve = tifiles_ve_create();
    if (!content || !ve) return 1;
    strcpy(ve->folder, "main");
    strncpy(ve->name, name, sizeof ve->name - 1);
    ve->type = (uint8_t)type;
    ve->size = size;
    ve->data = pattern(size);
    if (tifiles_content_add_entry(content, ve) < 0) return 1;
    int err = tifiles_file_write_regular(out, content, NULL);
    tifiles_content_delete_regular(content);
    return err != 0;
}

static int write_backup(const char* out, uint32_t size) {
    BackupContent* content = tifiles_content_create_backup(CALC_TI92);
    if (!content) return 1;
    content->type = TI92_BKUP;
    strcpy(content->rom_version, "2.1");
    content->data_length = size;
    content->data_part = pattern(size);
    int err = tifiles_file_write_backup(out, content);
    tifiles_content_delete_backup(content);
    return err != 0;
}

int main(int argc, char** argv) {
    tifiles_library_init();
    int err = 2;
    if (argc == 6 && strcmp(argv[1], "var") == 0)
        err = write_var(argv[2], argv[3], (int)strtol(argv[4], NULL, 0), (uint32_t)strtoul(argv[5], NULL, 0));
    else if (argc == 4 && strcmp(argv[1], "backup") == 0)
        err = write_backup(argv[2], (uint32_t)strtoul(argv[3], NULL, 0));
    else
        fprintf(stderr, "usage: %s var OUT NAME TYPE SIZE | backup OUT SIZE\n", argv[0]);
    tifiles_library_exit();
    return err;
}
