// The bits of a double and the double of given bits: the sort's plain path
// compares bit patterns as integers, and the native tests, the fuzz targets
// and the architecture and thread checks compare results to the bit (NaN
// payloads and the sign of zero included).
#ifndef OSTIV_DOUBLE_BITS_H
#define OSTIV_DOUBLE_BITS_H

#include <cstdint>
#include <cstring>

inline std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline double fromBits(std::uint64_t u)
{
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

#endif
