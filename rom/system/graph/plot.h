/* The arithmetic of a graph's picture: which x each pixel column stands
   for, which pixel row a value falls on, where the axes' tick marks go,
   when two neighbouring points are joined by a line, and values written
   short enough for a table's cell. Plain C for the ROM and the PC. */
#ifndef GRAPH_PLOT_H
#define GRAPH_PLOT_H

#include "real.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plot area: 239 columns, so that a window symmetric about 0 puts
   x = 0 on column 119, and 103 rows, row 51 in the middle. */
enum { PLOT_COLS = 239, PLOT_ROWS = 103, PLOT_FAR = 4000, PLOT_TICKS_MAX = 120 };

typedef struct PlotWindow {
    Real xmin, xmax, xscl, ymin, ymax, yscl;
} PlotWindow;

typedef struct PlotMap {
    Real xmin, dx;       /* x of column c: xmin + c dx */
    Real ymax, per_y;    /* row of y: (ymax - y) per_y */
    Real per_x;          /* column of x: (x - xmin) per_x */
} PlotMap;

/* 0 when the window is empty (xmin >= xmax or ymin >= ymax). */
int plot_map(PlotMap *map, const PlotWindow *w);
Real plot_column_x(const PlotMap *map, int col);

/* A point of a graph: whether it is defined there, its row exactly and
   its row as a whole number held within PLOT_FAR of the area. */
typedef struct PlotPoint {
    int defined;
    Real row;
    int at;
} PlotPoint;

PlotPoint plot_point(const PlotMap *map, int defined, Real y);
int plot_on_screen(const PlotPoint *p);
/* The column of x, held within PLOT_FAR of the area like rows. */
int plot_x_column(const PlotMap *map, Real x);
int plot_y_row(const PlotMap *map, Real y);

/* Whether the points of two neighbouring columns need the function's
   value halfway between them to tell a steep rise from a pole. */
int plot_needs_middle(const PlotPoint *a, const PlotPoint *b);
/* Whether a and b are joined: both defined, one of them on the screen at
   least, and (when mid is given) the value halfway between them defined
   and lying between theirs, which it does not across a pole. */
int plot_joins(const PlotPoint *a, const PlotPoint *b, const PlotPoint *mid);
/* The rows a line from a (column c) to b (column c + 1) covers in each
   of the two columns: [*top0, *bottom0] in c and [*top1, *bottom1] in
   c + 1, half of the rise each, clipped to the area (top > bottom: none). */
void plot_segment(const PlotPoint *a, const PlotPoint *b, int *top0, int *bottom0, int *top1, int *bottom1);

/* The columns (rows) of an axis's tick marks, every scl from the axis, in
   the area; returns how many, none when scl is 0 or they would come
   closer than two pixels apart. */
int plot_ticks(const PlotMap *map, int vertical, Real scl, int *at, int max);

/* A value of calc_eval's approximate form (CALC_VALUE_APPROX) written in
   at most width characters (width >= 7), rounded to as many digits as
   fit: plain where it fits, else d.ddEe; the negative sign and exponent
   mark as calc_format writes them. Returns the length. */
int plot_format(const unsigned char *value, unsigned len, char *out, int width);

#ifdef __cplusplus
}
#endif

#endif
