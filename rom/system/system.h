/* The system's parts and the hardware they share. */
#ifndef SYSTEM_H
#define SYSTEM_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;

#define REG8(a) (*(volatile u8 *)(a))
#define REG_LCD_HI REG8(0x600010)   /* LCD start / 8, high byte */
#define REG_LCD_LO REG8(0x600011)
#define REG_TIMER REG8(0x600017)    /* programmable timer's reload value */
#define REG_ROWS_HI REG8(0x600018)  /* bits 1-0 select keyboard rows 9-8, 0 = selected */
#define REG_ROWS_LO REG8(0x600019)  /* bits 7-0 select rows 7-0 */
#define REG_ON REG8(0x60001A)       /* bit 1 clear while ON is held */
#define REG_COLUMNS REG8(0x60001B)  /* a held key of a selected row reads 0 */

/* Interrupts of level 1 come every 4 hardware ticks: 256 a second. */
enum { TICKS_PER_SECOND = 256 };

void *memcpy(void *dst, const void *src, unsigned long n);
void *memmove(void *dst, const void *src, unsigned long n);
void *memset(void *dst, int c, unsigned long n);
int memcmp(const void *a, const void *b, unsigned long n);
unsigned long strlen(const char *s);

/* Keyboard (kbd.c). A key event is the key's code (the key table's
   character code, keymap.h) in the low byte and the modifiers it came
   with in the high byte. */
enum { MOD_SHIFT = 1, MOD_DIAMOND = 2, MOD_2ND = 4 };
extern volatile u16 ticks;        /* level-1 interrupts, wrapping */
extern volatile u8 on_pressed;    /* set by the ON key's interrupt */
extern volatile u8 kbd_latched;   /* modifier latched for the next key */
extern volatile u8 kbd_held;      /* modifiers held now */
extern volatile u8 kbd_changed;   /* the modifiers shown are out of date */
void kbd_init(void);
int kbd_get(void);                /* the next key event, or -1 */
void kbd_interrupt(void);

/* Screen (screen.c): a grid of 16 rows; row 0, the status line, in the
   small font, the others in the large one. */
#include "layout.h"
/* Rows are 64 bytes apart, so that a row's place is a shift away. */
enum { SCREEN_STRIDE = 64 };
extern u8 screen_text[SCREEN_ROWS][SCREEN_STRIDE];
extern u8 screen_inv[SCREEN_ROWS][SCREEN_STRIDE];
extern int screen_cursor;          /* column of the entry line's cursor, or -1 */
void screen_init(void);
void screen_clear_row(int row);
void screen_put(int row, int col, const char *s, int n, int inverse);
void screen_dirty(int row);
void screen_flush(void);

/* Kept area (store.c). */
void store_init(int cold);
void store_commit(void);
int store_degrees(void);
int store_approx(void);
void store_set_modes(int degrees, int approx);
int store_history_count(void);
/* Entry and result of history item i, 0 the oldest. */
void store_history_item(int i, const u8 **entry, unsigned *entry_len, const u8 **result, unsigned *result_len);
void store_history_add(const u8 *entry, unsigned entry_len, const u8 *result, unsigned result_len);
void store_history_clear(void);
int store_get_var(void *ctx, const char *name, const unsigned char **bytes, unsigned *len);
int store_set_var(void *ctx, const char *name, const unsigned char *bytes, unsigned len);

void home_main(void);

#endif
