// oqs.cpp - quicksort of a range of doubles, in place.
//
// Median-of-three pivot, crossing scans that stop on values equal to the
// pivot, and a branch-free insertion sweep for ranges of at most 17 values.
// The smaller side is sorted by a nested call and the larger one by looping,
// so the nesting depth stays within about log2 of the range length.
//
// The partition does what the two crossing scans do, value for value, but
// finds the scans' stops a block at a time, as bit masks, instead of with one
// unpredictable branch per value; see partition() below.

#include <cstdint>

// The arrangement of equal values and NaN is part of the result (a median of
// values among which NaN sits depends on it), so every comparison must keep
// its IEEE meaning, NaN included, whatever the flags.
//
// OSTIV_SORT_SCALAR forces the plain C++ path where SSE2 is available, so a
// test build can check it against the SSE2 one.
#if defined(__SSE2__) && !defined(OSTIV_SORT_SCALAR)
#define OSTIV_SORT_SSE2 1
// clang's -ffast-math lets it assume there is no NaN, and then the SSE2
// compares, those of the intrinsics' header included, no longer stop on NaN;
// this pragma keeps them as written.  The plain path compares bit patterns as
// integers and needs none (nor does clang take it on every target).
#if defined(__clang__)
#pragma float_control(precise, on)
#endif
#include <emmintrin.h>
#endif

#include "double_bits.h"
#include "sorting/sorting.h"

// Positions per block of the partition, at most 64 (one bit each in a
// 64-bit mask).  A test build sets it small to make the end of the partition,
// where the blocks meet, common.
#ifndef OSTIV_SORT_BLOCK
#define OSTIV_SORT_BLOCK 64
#endif

namespace {

const int BLOCK = OSTIV_SORT_BLOCK;
static_assert(BLOCK >= 1 && BLOCK <= 64, "a block is at most one 64-bit mask");

typedef std::uint64_t Mask;

// The sweep's two selections, a > b ? a : b and a < b ? a : b, NaN and signed
// zeros included: the second operand unless the comparison holds, so -0 and
// +0 and a NaN stay where the comparison leaves them.
#if OSTIV_SORT_SSE2
// maxsd and minsd compute exactly these; written as ternaries, GCC at -O2
// turns them into branches that mispredict on unsorted data.
inline double larger(double a, double b)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
}
inline double smaller(double a, double b)
{
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
}

// The pivot's median of three.
inline bool above(double a, double b) { return a > b; }
#else
// Without SSE2 every comparison is worked out on the bit patterns, in
// integer arithmetic that no floating-point flag reaches.  Written on
// doubles, GCC's -ffast-math lets the compiler assume there is no NaN and
// that -0 and +0 may be exchanged: it turns the sweep's ternaries into the
// target's maximum and minimum instructions, which place signed zeros and NaN
// otherwise, and !(x < p) into x >= p, which is false for NaN.  No pragma of
// GCC's undoes that on every path.

inline bool isNaN(std::uint64_t u)
{
    return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL;
}

// The value's place in the order of doubles as a signed integer: equal for
// -0 and +0, and ordered as the doubles are.  Meaningless for NaN.  Sign and
// magnitude to two's complement, without a branch.
inline std::int64_t key(std::uint64_t u)
{
    const std::int64_t magnitude = static_cast<std::int64_t>(u & 0x7fffffffffffffffULL);
    const std::int64_t negative = -static_cast<std::int64_t>(u >> 63);  // 0 or all ones
    return (magnitude ^ negative) - negative;
}

// The keys of a value on either side of a > b, so that the comparison is one
// integer compare, leftKey(a) > rightKey(b), and false where either is NaN:
// a NaN takes the least key on the left and the greatest on the right.  By
// masks, without a branch.
inline std::int64_t leftKey(std::uint64_t u)
{
    const std::int64_t nan = -static_cast<std::int64_t>(isNaN(u));
    return (key(u) & ~nan) | (INT64_MIN & nan);
}
inline std::int64_t rightKey(std::uint64_t u)
{
    const std::int64_t nan = -static_cast<std::int64_t>(isNaN(u));
    return (key(u) & ~nan) | (INT64_MAX & nan);
}

inline bool above(double a, double b) { return leftKey(bitsOf(a)) > rightKey(bitsOf(b)); }
#endif

// Sweep for hi - lo <= 16.  Each step is one maximum and one minimum: the
// smaller value travels down to lo and the larger stays behind.  The inner
// loop always runs to lo, so the work depends on the length only.
#if OSTIV_SORT_SSE2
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
#else
// Both selections hold when xj > v (v < xj is the same comparison): then xj
// stays and v travels on; otherwise the two change places.  v carries its
// key along, so that each step is one compare and a few masks; written as
// ternaries, GCC makes a branch of them on aarch64.
inline void sweep(double *x, int lo, int hi)
{
    for (int i = lo + 1; i <= hi; i++) {
        std::uint64_t v = bitsOf(x[i]);
        std::uint64_t kv = static_cast<std::uint64_t>(rightKey(v));
        for (int j = i - 1; j >= lo; j--) {
            const std::uint64_t xj = bitsOf(x[j]);
            const std::uint64_t keep =
                0 - static_cast<std::uint64_t>(leftKey(xj) > static_cast<std::int64_t>(kv));
            x[j + 1] = fromBits((xj & keep) | (v & ~keep));
            v = (v & keep) | (xj & ~keep);
            kv = (kv & keep) | (static_cast<std::uint64_t>(rightKey(xj)) & ~keep);
        }
        x[lo] = fromBits(v);
    }
}
#endif

inline void swap(double *x, int a, int b)
{
    const double t = x[a];
    x[a] = x[b];
    x[b] = t;
}

// Index of the lowest set bit; m != 0 required.
inline int lowest(Mask m)
{
#if defined(__GNUC__)
    return __builtin_ctzll(m);
#else
    // De Bruijn sequence: the isolated lowest bit times it has a distinct
    // top six bits for each of the 64 positions.
    static const unsigned char index[64] = {
        0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,
        62, 55, 59, 36, 53, 51, 43, 22, 45, 39, 33, 30, 24, 18, 12, 5,
        63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21, 44, 32, 23, 11,
        46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
    return index[((m & (0 - m)) * 0x03f79d71b4cb0a89ULL) >> 58];
#endif
}

// The stops of the two scans among n <= 64 consecutive positions, from the
// values there now.  The left scan (while x < p) stops where x < p is false,
// the right scan (while x > p) where x > p is false: a value equal to the
// pivot stops both, and so does a NaN, for which every comparison is false.
//
// stops<UP>(x, s, n, p):   bit t set if the left scan stops at s + t.
// stops<DOWN>(x, e, n, p): bit t set if the right scan stops at e - t, so
//                          that the lowest bit is the right scan's first stop
//                          too.
// Only positions s .. s + n - 1 (e - n + 1 .. e) are read.  The direction is
// a template argument, so each scan's loop is compiled with its own compare.
enum Scan { UP, DOWN };

#if OSTIV_SORT_SSE2
// cmpnlt and cmpngt are the negated compares, true for NaN.
template <Scan scan>
inline Mask stops(const double *x, int at, int n, double p)
{
    const __m128d vp = _mm_set1_pd(p);
    const double *y = x + at;
    Mask m = 0;
    int t = 0;
    for (; t + 2 <= n; t += 2) {
        __m128d c;
        if (scan == UP) {
            c = _mm_cmpnlt_pd(_mm_loadu_pd(y + t), vp);
        } else {
            // Lanes (at - t - 1, at - t), swapped so that bit t is position at - t.
            c = _mm_cmpngt_pd(_mm_loadu_pd(y - t - 1), vp);
            c = _mm_shuffle_pd(c, c, 1);
        }
        m |= static_cast<Mask>(_mm_movemask_pd(c)) << t;
    }
    if (t < n) {
        const __m128d c = scan == UP ? _mm_cmpnlt_sd(_mm_load_sd(y + t), vp)
                                     : _mm_cmpngt_sd(_mm_load_sd(y - t), vp);
        m |= static_cast<Mask>(_mm_movemask_pd(c) & 1) << t;
    }
    return m;
}
#else
// On the bit patterns, as the sweep's selections above.
template <Scan scan>
inline Mask stops(const double *x, int at, int n, double p)
{
    const std::uint64_t up = bitsOf(p);
    const bool pNaN = isNaN(up);
    const std::int64_t kp = key(up);
    Mask m = 0;
    for (int t = 0; t < n; t++) {
        const std::uint64_t u = bitsOf(x[scan == UP ? at + t : at - t]);
        // !(x < p) going up, !(x > p) going down
        const bool notPast = scan == UP ? key(u) >= kp : key(u) <= kp;
        const Mask stop = static_cast<Mask>(pNaN) | static_cast<Mask>(isNaN(u)) |
                          static_cast<Mask>(notPast);
        m |= stop << t;
    }
    return m;
}
#endif

// The partition of l..h around p by the crossing scans:
//
//     i = l, j = h;
//     do {
//         while (x[i] < p) i++;
//         while (x[j] > p) j--;
//         if (i <= j) swap x[i] and x[j], i++, j--;
//     } while (i <= j);
//
// with the same swaps and the same final i and j, returned through *pi and
// *pj.  The stops of the left scan come in increasing order, those of the
// right scan in decreasing order, and the k-th of each are swapped as long as
// the left one lies below the right one.  Until then, every stop lies where
// no swap has yet been, so the stops can be found from the values as they
// were before the partition: a block's mask is taken once, and its stops are
// then swapped in pairs, lowest bits first.
//
// Masks must be taken before any swap reaches their positions, so the blocks
// on the two sides never overlap.  When fewer than a block's worth of
// positions is left between them, the rest is finished by window(): there the
// scans can run past the last stop of a mask into a position that a swap has
// already been made at, and the crossing is worked out as the scans would
// find it.
//
// p must be the value of some position in l..h (the median of three is), so
// that both scans stop within the range in the first round.
void window(double *x, int il, int jr, double p, int *pi, int *pj);

void partition(double *x, int l, int h, double p, int *pi, int *pj)
{
    int il = l, jr = h;
    if (h - l + 1 >= 2 * BLOCK) {
        // Left block ls .. ls + BLOCK - 1, right block re - BLOCK + 1 .. re;
        // between them, re - ls + 1 - 2 * BLOCK positions not yet looked at.
        int ls = l, re = h;
        Mask ml = stops<UP>(x, ls, BLOCK, p);
        Mask mr = stops<DOWN>(x, re, BLOCK, p);
        for (;;) {
            while (ml != 0 && mr != 0) {
                swap(x, ls + lowest(ml), re - lowest(mr));
                ml &= ml - 1;
                mr &= mr - 1;
            }
            if (re - ls + 1 - 2 * BLOCK < BLOCK)
                break;
            if (ml == 0) {
                ls += BLOCK;
                ml = stops<UP>(x, ls, BLOCK, p);
            } else {
                re -= BLOCK;
                mr = stops<DOWN>(x, re, BLOCK, p);
            }
        }
        // A block with stops left resumes at its next stop; an exhausted one
        // has been scanned to its end.
        il = ml != 0 ? ls + lowest(ml) : ls + BLOCK;
        jr = mr != 0 ? re - lowest(mr) : re - BLOCK;
    }
    window(x, il, jr, p, pi, pj);
}

// The scans from i = il and j = jr on, where positions il..jr are as before
// the partition (fewer than 2 * BLOCK of them, or none), and the scans cannot
// pass il - 1 and jr + 1: il - 1 holds a value below p or one swapped there
// from the right (not above p), which stops the right scan; likewise jr + 1
// stops the left scan.  In the first round, il - 1 and jr + 1 lie outside the
// range, but the pivot's own position stops both scans before them; neither
// is ever read.
void window(double *x, int il, int jr, double p, int *pi, int *pj)
{
    // a and b: where the right and the left scan stop at the latest.
    int a = il - 1, b = jr + 1;
    for (;;) {
        const int n = jr - il + 1;
        if (n <= BLOCK) {
            // One mask of each kind over all of il..jr.  A stop of the left
            // scan at or beyond b has had a swap made there, and b, which
            // holds a value not below p, stops it first; likewise for a.
            Mask ml = stops<UP>(x, il, n, p);
            Mask mr = stops<DOWN>(x, jr, n, p);
            for (;;) {
                int i = b, j = a;
                if (ml != 0 && il + lowest(ml) < b)
                    i = il + lowest(ml);
                if (mr != 0 && jr - lowest(mr) > a)
                    j = jr - lowest(mr);
                if (i < j) {
                    swap(x, i, j);
                    a = i;
                    b = j;
                    ml &= ml - 1;
                    mr &= mr - 1;
                    continue;
                }
                if (i == j) {
                    // A value swapped with itself; the scans step past it.
                    i++;
                    j--;
                }
                *pi = i;
                *pj = j;
                return;
            }
        }
        // Two blocks of c each, apart; whichever runs out of stops first
        // leaves fewer positions, and the rest starts over.
        const int c = n / 2 < BLOCK ? n / 2 : BLOCK;
        Mask ml = stops<UP>(x, il, c, p);
        Mask mr = stops<DOWN>(x, jr, c, p);
        while (ml != 0 && mr != 0) {
            swap(x, il + lowest(ml), jr - lowest(mr));
            ml &= ml - 1;
            mr &= mr - 1;
        }
        il = ml != 0 ? il + lowest(ml) : il + c;
        jr = mr != 0 ? jr - lowest(mr) : jr - c;
        a = il - 1;
        b = jr + 1;
    }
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
        if (above(x[l], x[mid])) swap(x, l, mid);
        if (above(x[mid], x[h])) swap(x, mid, h);
        if (above(x[l], x[mid])) swap(x, l, mid);
        // A copy: the element itself may move during the partition.
        const double p = x[mid];

        int i, j;
        partition(x, l, h, p, &i, &j);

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
