// test_support.h - helpers of the native tests: bit patterns of doubles and
// arrays with guard values around them.
#ifndef OSTIV_NATIVE_TEST_SUPPORT_H
#define OSTIV_NATIVE_TEST_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "double_bits.h"

namespace ostiv_test {

using Vec = std::vector<double>;

using ::bitsOf;
using ::fromBits;

// "%a" and the raw pattern, which also tells the sign of a zero and the
// payload of a NaN.
inline std::string show(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a [%016llx]", v,
                  static_cast<unsigned long long>(bitsOf(v)));
    return buf;
}

inline ::testing::AssertionResult SameBits(double a, double b)
{
    if (bitsOf(a) == bitsOf(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(a) << " vs " << show(b);
}

inline ::testing::AssertionResult SameBits(const Vec &a, const Vec &b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
               << "lengths " << a.size() << " and " << b.size();
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (bitsOf(a[i]) == bitsOf(b[i]))
        i++;
    return ::testing::AssertionFailure() << "length " << a.size()
                                         << ", first difference at index " << i
                                         << ": " << show(a[i]) << " vs " << show(b[i]);
}

// The multiset of bit patterns: equal for two arrays that hold the same
// values, zeros of either sign and NaNs counted apart.
inline std::vector<std::uint64_t> sortedBits(const Vec &v)
{
    std::vector<std::uint64_t> u(v.size());
    std::transform(v.begin(), v.end(), u.begin(), bitsOf);
    std::sort(u.begin(), u.end());
    return u;
}

// A copy of some values with guard values on both sides, to catch writes
// outside the array.  The guard is a NaN with a payload no test produces.
class Guarded {
public:
    static constexpr std::size_t kGuard = 16;
    static constexpr std::uint64_t kGuardBits = 0x7ff4deadbeef0001ULL;

    explicit Guarded(const Vec &v) : n_(v.size()), buf_(v.size() + 2 * kGuard, fromBits(kGuardBits))
    {
        std::copy(v.begin(), v.end(), buf_.begin() + kGuard);
    }

    double *data() { return buf_.data() + kGuard; }
    Vec values() const { return Vec(buf_.begin() + kGuard, buf_.begin() + kGuard + n_); }

    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < kGuard; i++)
            if (bitsOf(buf_[i]) != kGuardBits || bitsOf(buf_[kGuard + n_ + i]) != kGuardBits)
                return false;
        return true;
    }

private:
    std::size_t n_;
    Vec buf_;
};

} // namespace ostiv_test

#endif
