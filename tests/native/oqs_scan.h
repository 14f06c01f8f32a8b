// oqs_scan.h - the sort as it was before the block partition: the same
// quicksort, with the partition done by the two crossing scans one value at
// a time.  oqs must leave every input exactly as this does (same swaps,
// same sides, same order of signed zeros and NaN payloads), so the native
// tests and the fuzz target compare the two byte for byte, and the benchmarks
// time oqs against it.
//
// Header-only, so that each of them compiles its own copy with its own flags.
#ifndef OSTIV_OQS_SCAN_H
#define OSTIV_OQS_SCAN_H

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostiv_scan {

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

// Same contract as oqs: positions lo..hi, counted from 1, inclusive.
inline void oqs_scan(double *xx, int lo, int hi)
{
    if (hi <= lo)
        return;
    double *x = xx;
    int l = lo - 1, h = hi - 1;

    while (h - l > 16) {
        const int mid = static_cast<int>((static_cast<std::int64_t>(l) + h) / 2);
        if (x[l] > x[mid]) swap(x, l, mid);
        if (x[mid] > x[h]) swap(x, mid, h);
        if (x[l] > x[mid]) swap(x, l, mid);
        const double p = x[mid];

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

        if (j - l < h - i) {
            if (l < j) oqs_scan(xx, l + 1, j + 1);
            l = i;
        } else {
            if (i < h) oqs_scan(xx, i + 1, h + 1);
            h = j;
        }
    }
    if (h > l)
        sweep(x, l, h);
}

} // namespace ostiv_scan

#endif
