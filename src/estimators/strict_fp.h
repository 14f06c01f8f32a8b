// strict_fp.h - keep every floating-point expression exactly as written.
//
// Include this before anything else in a unit whose results are fixed to the
// bit.  Compiler flags cannot be relied on for this: R CMD check frowns on -f
// flags in Makevars, and users set their own in ~/.R/Makevars.
//
// - Contraction: on targets with FMA instructions (any -march=native of the
//   last decade) GCC fuses a product and a following sum into one instruction
//   that rounds once instead of twice; clang does so within a statement.
// - -ffast-math (GCC): reassociation and reciprocal tricks, and, through
//   glibc's vector declarations, a SIMD tanh from libmvec whose results differ
//   from the scalar tanh.  Our loops are sequential sums, so vectorising them
//   gains nothing anyway.
//
// clang's -ffast-math and -ffp-contract=fast override every pragma, so a
// product that a sum would otherwise absorb goes through rounded() below.
#ifndef OSTIV_STRICT_FP_H
#define OSTIV_STRICT_FP_H

#if defined(__clang__)
// "precise" first: it re-enables contraction within statements.  clang 14
// takes float_control only on targets with strict floating point (x86, not
// aarch64) and warns about it elsewhere, so it is given on x86 alone; the fp
// pragmas after it hold on every target, so that -ffast-math cannot
// reassociate the sums or fuse there.
#if defined(__x86_64__) || defined(__i386__)
#pragma float_control(precise, on)
#endif
#pragma STDC FP_CONTRACT OFF
#pragma clang fp reassociate(off)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off", "no-fast-math", "no-tree-vectorize")
#endif

// v, rounded to a double where it stands: a value that leaves an opaque asm
// cannot be fused into an FMA with the operation that uses it.  Needed only
// where no pragma is honoured (clang with -ffp-contract=fast).  Under clang it
// costs a store and a load, small beside the tanh next to it; under GCC it
// compiles to nothing.
static inline double rounded(double v)
{
#if defined(__clang__)
    __asm__("" : "+m"(v));
#endif
    return v;
}

#endif
