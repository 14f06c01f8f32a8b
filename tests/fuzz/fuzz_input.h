// fuzz_input.h - how the fuzz targets turn bytes into doubles, and the heap
// block of exactly a sample's length that they hand to the routines.
//
// A value byte below 96 is a small whole number (-3 to 3), one below 160 a
// special value (signed zeros, infinities, NaN with payloads, the ends of
// the range), so that ties, signed zeros and NaN are common; any other byte
// takes the next eight bytes as the bit pattern of a double.
#ifndef OSTIV_FUZZ_INPUT_H
#define OSTIV_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "double_bits.h"

namespace ostiv_fuzz {

using ::bitsOf;
using ::fromBits;

inline double special(unsigned k)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    const double table[] = {
        0.0, -0.0, inf, -inf,
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        fromBits(0x7ff00000000007a2ULL),  // R's NA_real_ (a signalling pattern)
        fromBits(0x7ff8000000000001ULL),
        big, -big, std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(), 0.5, -0.5, 1e300,
    };
    return table[k % (sizeof table / sizeof table[0])];
}

inline std::vector<double> decodeValues(const std::uint8_t *data, std::size_t size)
{
    std::vector<double> values;
    for (std::size_t i = 0; i < size;) {
        const unsigned c = data[i++];
        if (c < 96) {
            values.push_back(static_cast<double>(static_cast<int>(c % 7) - 3));
        } else if (c < 160) {
            values.push_back(special(c - 96));
        } else if (size - i >= 8) {
            std::uint64_t u;
            std::memcpy(&u, data + i, sizeof u);
            values.push_back(fromBits(u));
            i += 8;
        }
    }
    return values;
}

// A heap block of exactly the sample's length (none for an empty sample), so
// that AddressSanitizer reports a read past either end.
struct Block {
    double *p;
    explicit Block(const std::vector<double> &v)
        : p(v.empty() ? nullptr : new double[v.size()])
    {
        std::copy(v.begin(), v.end(), p);
    }
    ~Block() { delete[] p; }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    bool holds(const std::vector<double> &v) const
    {
        return v.empty() || std::memcmp(p, v.data(), v.size() * sizeof(double)) == 0;
    }
};

} // namespace ostiv_fuzz

#endif
