// strict_fp.h - keep every floating-point expression exactly as written.
//
// Include this before anything else in a unit whose results are fixed to the
// bit.  On targets with FMA instructions (any -march=native of the last decade)
// GCC fuses a product and a following sum into one instruction that rounds
// once instead of twice, and so changes results.  Compiler flags cannot be
// relied on: R CMD check frowns on -f flags in Makevars and users set their own
// in ~/.R/Makevars.  So contraction is switched off here, in the source.
#ifndef OSTIV_STRICT_FP_H
#define OSTIV_STRICT_FP_H

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#endif
