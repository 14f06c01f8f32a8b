// median_test.cpp - the median and the absolute deviations about a centre.
//
// Expected values are given with the R expression that gives them; R's
// scalar arithmetic is unfused IEEE double, as the library's must be.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "estimators/estimators.h"
#include "test_support.h"

namespace {

using namespace ostiv_test;

const double kMax = std::numeric_limits<double>::max();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kUnset = fromBits(0x7ff4000000000bad); // no routine stores this

bool isQuietNaN(double v)
{
    return std::isnan(v) && (bitsOf(v) & 0x0008000000000000ULL) != 0;
}

TEST(Median, SortsTheSampleAndTakesTheMiddle)
{
    const struct {
        Vec x;
        double expected;
        Vec sorted;
    } cases[] = {
        {{3, 1, 2}, 2.0, {1, 2, 3}},                  // median(c(3,1,2))
        {{4, 1, 3, 2}, 2.5, {1, 2, 3, 4}},            // (3+2)*0.5
        {{7.5}, 7.5, {7.5}},                          // a single value
        {{-0.0}, -0.0, {-0.0}},                       // ...as it is, sign too
        {{9, -1, 9, 4, -1}, 4.0, {-1, -1, 4, 9, 9}},  // median(c(9,-1,9,4,-1))
    };
    for (const auto &c : cases) {
        Vec x = c.x;
        double result = kUnset;
        median_f_(x.data(), static_cast<int>(x.size()), &result);
        EXPECT_TRUE(SameBits(result, c.expected)) << "n " << c.x.size();
        EXPECT_TRUE(SameBits(x, c.sorted)) << "n " << c.x.size();
    }
}

// Of an even-sized sample: (upper + lower) * 0.5, except where two finite
// middle values overflow that sum; those are halved first, so the median of
// finite values stays finite.
TEST(Median, EvenSizedSamplesHalveTheSumUnlessItOverflows)
{
    const struct {
        const char *what;
        Vec x;
        double expected;
    } cases[] = {
        // (3+2)*0.5
        {"ordinary", {4, 1, 3, 2}, 2.5},
        // sprintf("%a", 1.5e308*0.5 + 1.2e308*0.5), as 1.5e308 + 1.2e308 is Inf
        {"sum overflows", {1.2e308, -1, 1.5e308, kMax}, 0x1.807e25b31820bp+1023},
        {"sum overflows below", {-1.5e308, -1.2e308}, -0x1.807e25b31820bp+1023},
        // .Machine$double.xmax*0.5 + .Machine$double.xmax*0.5
        {"both the largest double", {kMax, kMax}, kMax},
        // (-xmax + xmax)*0.5
        {"largest of both signs", {-kMax, kMax, -kMax, kMax}, 0.0},
        // the smallest subnormal: (2^-1074 + 2^-1074)*0.5 is 2^-1074, while
        // halving first would round each half to 0
        {"subnormals", {0x1p-1074, 0x1p-1074}, 0x1p-1074},
        // (-0 + -0)*0.5 keeps the sign; with a +0 in the middle the sum is +0
        {"negative zeros", {-0.0, -0.0}, -0.0},
        {"zeros of both signs", {0.0, -0.0}, 0.0},
        // (Inf + 1)*0.5, (Inf + xmax)*0.5, (-Inf + Inf)*0.5
        {"infinite upper", {1, kInf}, kInf},
        {"infinite and largest", {kMax, kInf}, kInf},
        {"infinities of both signs", {-kInf, kInf}, kNaN},
    };
    for (const auto &c : cases) {
        Vec x = c.x;
        double result = kUnset;
        median_f_(x.data(), static_cast<int>(x.size()), &result);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << c.what << ": " << show(result);
        else
            EXPECT_TRUE(SameBits(result, c.expected)) << c.what;
    }
}

TEST(Median, EmptySampleGivesQuietNaNWithoutReading)
{
    for (int n : {0, -1}) {
        double result = kUnset;
        median_f_(nullptr, n, &result);
        EXPECT_TRUE(isQuietNaN(result)) << "median, n " << n << ": " << show(result);

        const double center = 1.0, constant = 1.4826;
        result = kUnset;
        mad_f_(nullptr, n, &center, &constant, &result);
        EXPECT_TRUE(isQuietNaN(result)) << "mad, n " << n << ": " << show(result);
    }
}

TEST(Adm, ScaledMeanAbsoluteDeviation)
{
    const struct {
        Vec x;
        double center, constant, expected;
    } cases[] = {
        // (1/4)*(1.5+0.5+0.5+1.5)
        {{1, 2, 3, 4}, 2.5, 1.0, 1.0},
        // q <- 1.2533/3; S <- 0; for (xi in c(-0.72, 1.66, 2.61)) S <- S + abs(xi - 0.5)
        // sprintf("%a", q*S); (1.2533*S)/3 and 1.2533*(S/3) both give ...4fp+0
        {{-0.72, 1.66, 2.61}, 0.5, 1.2533, 0x1.e0329d9a6884ep+0},
        // abs(-3 - 1)*2
        {{-3}, 1.0, 2.0, 8.0},
    };
    for (const auto &c : cases) {
        double result = kUnset;
        adm_f_(c.x.data(), static_cast<int>(c.x.size()), &c.center, &c.constant, &result);
        EXPECT_TRUE(SameBits(result, c.expected)) << "n " << c.x.size();
    }
}

TEST(Adm, EmptySampleGivesNaN)
{
    // (constant / 0) * 0: Inf * 0, or 0 / 0 for a zero constant
    for (double constant : {1.0, -1.0, 0.0}) {
        const double center = 0.0;
        double result = kUnset;
        adm_f_(nullptr, 0, &center, &constant, &result);
        EXPECT_TRUE(std::isnan(result)) << "constant " << constant << ": " << show(result);
    }
}

TEST(Mad, ScaledMedianAbsoluteDeviationLeavesTheSampleAlone)
{
    const struct {
        Vec x;
        double center, constant, expected;
    } cases[] = {
        // median(abs(c(1,2,3,4,100) - 3))*2
        {{1, 2, 3, 4, 100}, 3.0, 2.0, 2.0},
        // sprintf("%a", abs(5-2)*1.4826)
        {{5}, 2.0, 1.4826, 0x1.1ca8c154c985fp+2},
        // sprintf("%a", ((3+2)*0.5)*1.4826): deviations 4, 3, 2, 1 from 0
        {{4, -3, 2, -1}, 0.0, 1.4826, 0x1.da6e978d4fdf3p+1},
    };
    for (const auto &c : cases) {
        const Vec x = c.x;
        double result = kUnset;
        mad_f_(x.data(), static_cast<int>(x.size()), &c.center, &c.constant, &result);
        EXPECT_TRUE(SameBits(result, c.expected)) << "n " << c.x.size();
        EXPECT_TRUE(SameBits(x, c.x)) << "mad_f_ changed its sample";
    }
}

} // namespace
