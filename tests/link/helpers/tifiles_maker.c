/* Writes genuine TI-92 files with the desktop link software's file
   library, for the tests to send into the emulated calculator:
     tifiles-maker var OUT NAME TYPE SIZE    a variable file (.92p etc.)
     tifiles-maker backup OUT SIZE           a backup (.92b)
     tifiles-maker read FILE INFO DATA       what the library reads back
   The data are SIZE bytes counting up from 1, so a test can recognise
   them. Reading, INFO gets one line "NAME TYPE SIZE" ("- TYPE SIZE" for
   a backup) and DATA the variable's or the backup's data. Test-only: nothing of the emulator links this library. */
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

static int read_back(const char* in, const char* info_out, const char* data_out) {
    FILE* info = fopen(info_out, "w");
    FILE* data = fopen(data_out, "wb");
    if (!info || !data) return 1;
    int err = 1;
    if (tifiles_file_is_backup(in)) {
        BackupContent* content = tifiles_content_create_backup(CALC_TI92);
        if (content && tifiles_file_read_backup(in, content) == 0) {
            fprintf(info, "- %u %u\n", content->type, content->data_length);
            fwrite(content->data_part, 1, content->data_length, data);
            err = 0;
        }
        if (content) tifiles_content_delete_backup(content);
    } else {
        /* The content a failed read leaves is not deleted: the library's
           delete crashes on it. */
        FileContent* content = tifiles_content_create_regular(CALC_TI92);
        if (content && tifiles_file_read_regular(in, content) == 0 && content->num_entries == 1) {
            const VarEntry* ve = content->entries[0];
            fprintf(info, "%s %u %u\n", ve->name, ve->type, ve->size);
            fwrite(ve->data, 1, ve->size, data);
            err = 0;
            tifiles_content_delete_regular(content);
        }
    }
    fclose(info);
    fclose(data);
    return err;
}

int main(int argc, char** argv) {
    tifiles_library_init();
    int err = 2;
    if (argc == 6 && strcmp(argv[1], "var") == 0)
        err = write_var(argv[2], argv[3], (int)strtol(argv[4], NULL, 0), (uint32_t)strtoul(argv[5], NULL, 0));
    else if (argc == 4 && strcmp(argv[1], "backup") == 0)
        err = write_backup(argv[2], (uint32_t)strtoul(argv[3], NULL, 0));
    else if (argc == 5 && strcmp(argv[1], "read") == 0)
        err = read_back(argv[2], argv[3], argv[4]);
    else
        fprintf(stderr, "usage: %s var OUT NAME TYPE SIZE | backup OUT SIZE | read FILE INFO DATA\n", argv[0]);
    tifiles_library_exit();
    return err;
}
