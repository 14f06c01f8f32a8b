// sorting.h - in-place sort of a range of doubles.
#ifndef OSTIV_SORTING_H
#define OSTIV_SORTING_H

#ifdef __cplusplus
extern "C" {
#endif

// Sorts positions lo..hi of x ascending, in place.  Positions count from 1
// (x[0] is position 1) and both bounds are inclusive; hi <= lo is a no-op.
// Requires lo >= 1 when hi > lo; not checked here.  Touches nothing outside
// the range and allocates nothing.
void oqs(double *x, int lo, int hi);

#ifdef __cplusplus
}
#endif

#endif
