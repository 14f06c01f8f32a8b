// oqs.cpp - quicksort of a range of doubles, in place.
//
// Median-of-three pivot, crossing scans that stop on values equal to the
// pivot, and a branch-free insertion sweep for ranges of at most 17 values.
// The smaller side is sorted by a nested call and the larger one by looping,
// so the nesting depth stays within about log2 of the range length.

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorting/sorting.h"

namespace {

// The sweep's two selections, a > b ? a : b and a < b ? a : b, NaN and signed
// zeros included.  maxsd and minsd compute exactly these (the second operand
// unless the comparison holds); written as ternaries, GCC at -O2 turns them
// into branches that mispredict on unsorted data.
#if defined(__SSE2__)
inline double larger(double a, double b)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
}
inline double smaller(double a, double b)
{
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
}
#else
inline double larger(double a, double b) { return a > b ? a : b; }
inline double smaller(double a, double b) { return a < b ? a : b; }
#endif

// Sweep for hi - lo <= 16.  Each step is one maximum and one minimum: the
// smaller value travels down to lo and the larger stays behind.  The inner
// loop always runs to lo, so the work depends on the length only.
inline void sweep(double *x, int lo, int hi)
{
    for (int i = lo + 1; i <= hi; i++) {
        double v = x[i];
        for (int j = i - 1; j >= lo; j--) {
            const double xj = x[j];
            x[j + 1] = larger(xj, v);
            v = smaller(v, xj);
        }
        x[lo] = v;
    }
}

inline void swap(double *x, int a, int b)
{
    const double t = x[a];
    x[a] = x[b];
    x[b] = t;
}

} // namespace

extern "C" void oqs(double *xx, int lo, int hi)
{
    // Work on 0-based indices internally: x[p] is position p + 1.
    if (hi <= lo)
        return;
    double *x = xx;
    int l = lo - 1, h = hi - 1;

    while (h - l > 16) {
        // The floor of the midpoint, in a width where the sum cannot overflow.
        const int mid = static_cast<int>((static_cast<std::int64_t>(l) + h) / 2);
        if (x[l] > x[mid]) swap(x, l, mid);
        if (x[mid] > x[h]) swap(x, mid, h);
        if (x[l] > x[mid]) swap(x, l, mid);
        // A copy: the element itself may move during the scans.
        const double p = x[mid];

        // Both scans stop on values equal to the pivot (and on NaN, for which
        // every comparison is false), so each is bounded by a value that an
        // earlier step left in the range.
        int i = l, j = h;
        do {
            while (x[i] < p) i++;
            while (x[j] > p) j--;
            if (i <= j) {
                swap(x, i, j);
                i++;
                j--;
            }
        } while (i <= j);

        // Sides l..j and i..h; the first swap moved i past l and j before h,
        // so both are shorter than the range and the loop ends.
        if (j - l < h - i) {
            if (l < j) oqs(xx, l + 1, j + 1);
            l = i;
        } else {
            if (i < h) oqs(xx, i + 1, h + 1);
            h = j;
        }
    }
    if (h > l)
        sweep(x, l, h);
}
