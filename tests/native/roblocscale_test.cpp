// roblocscale_test.cpp - the logistic M-estimators of location and scale.
//
// Expected values come from R, whose scalar arithmetic is unfused IEEE double
// with the same libm tanh and sqrt, running the same steps in a plain loop:
//
//   rl <- function(x, m, s, maxit, tol) {
//     r <- 1/s; w <- 1/(length(x)*0.413241928283814); d <- tol+tol; k <- 0L
//     while (abs(d) > tol && k < maxit) {
//       k <- k+1L; S <- 0
//       for (xi in x) S <- S + tanh(((xi-m)*r)*0.5)
//       d <- (S*s)*w; m <- m+d }
//     m }
//   rs <- function(x, m, s, maxit, tol) {
//     q <- 2/length(x); v <- 2+tol; k <- 0L
//     while (abs(v-1) > tol && k < maxit) {
//       k <- k+1L; r <- 1/(s*0.37394112142347236); S <- 0
//       for (xi in x) { u <- tanh(((xi-m)*r)*0.5); S <- S + u*u }
//       v <- sqrt(S*q); s <- s*v }
//     s }
//
// and printed with sprintf("%a", ...).
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "estimators/estimators.h"
#include "test_support.h"

namespace {

using namespace ostiv_test;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Est { Loc, Scale };

const char *name(Est e) { return e == Est::Loc ? "robLoc_f_" : "robScale_f_"; }

struct Outcome {
    double result;
    double start; // what the start-value address holds after the call
};

// Runs one estimator; mu is the start (Loc) or fixed (Scale) location, s the
// fixed (Loc) or start (Scale) scale.  An empty sample is passed as nullptr,
// so any read of it fails.
Outcome run(Est e, const Vec &x, double mu, double s, int maxit, double tol)
{
    const double *px = x.empty() ? nullptr : x.data();
    const int n = static_cast<int>(x.size());
    double result = fromBits(0x7ff4000000000bad); // overwritten by every call
    if (e == Est::Loc) {
        robLoc_f_(px, n, &mu, &s, &maxit, &tol, &result);
        return {result, mu};
    }
    robScale_f_(px, n, &mu, &s, &maxit, &tol, &result);
    return {result, s};
}

double startValue(Est e, double mu, double s) { return e == Est::Loc ? mu : s; }

const Vec x3 = {1.0, 2.0, 5.0};
const Vec x7 = {0.1, 0.25, 0.7, 1.3, 2.9, -0.4, 0.55};
// Samples on which dividing inside the loop (by s, by n*B, by s*c, or
// S*2/n in place of S*(2/n)) changes the result after two passes.
const Vec u9 = {1.01, -0.13, 2.17, 1.21, -1.62, 0.8, -1.84, 0.49, 1.06};
const Vec v9 = {1.72, -0.84, -1, 0.45, 1.31, -1.21, 0.74, 3.59, 1.31};

TEST(RobLocScale, MatchesTheRLoopToTheBit)
{
    const struct {
        Est e;
        const Vec *x;
        double mu, s;
        int maxit;
        double tol, expected;
    } cases[] = {
        // rl(c(1,2,5), 2, 1, 1L, 1e-6): 2.3573621697623603
        {Est::Loc, &x3, 2.0, 1.0, 1, 1e-6, 0x1.2dbe0b27fa7cfp+1},
        // rl(c(1,2,5), 2, 1, 80L, 1e-9): 2.4651387018148982
        {Est::Loc, &x3, 2.0, 1.0, 80, 1e-9, 0x1.3b89aa3c330eap+1},
        // rs(c(1,2,5), 2, 1, 1L, 1e-9): 1.082370364995584
        {Est::Scale, &x3, 2.0, 1.0, 1, 1e-9, 0x1.15163967d0cc4p+0},
        // rs(c(1,2,5), 2, 1, 5L, 0): 1.3156525368154597
        {Est::Scale, &x3, 2.0, 1.0, 5, 0.0, 0x1.50ce9aca8597p+0},
        // rs(c(1,2,5), 2, 1, 80L, 1e-9): 1.4758005264752245
        {Est::Scale, &x3, 2.0, 1.0, 80, 1e-9, 0x1.79ce1034a173bp+0},
        // y <- c(0.1, 0.25, 0.7, 1.3, 2.9, -0.4, 0.55)
        // rl(y, 0.5, 0.8, 3L, -1): 0.6756935167914202
        {Est::Loc, &x7, 0.5, 0.8, 3, -1.0, 0x1.59f480297a0c8p-1},
        // rs(y, 0.5, 0.8, 3L, -1): 0.72307338493451301
        {Est::Scale, &x7, 0.5, 0.8, 3, -1.0, 0x1.7236acb9cdb28p-1},
        // rl(y, 0.5, 0.8, 80L, 1e-12): 0.67570404244618754
        {Est::Loc, &x7, 0.5, 0.8, 80, 1e-12, 0x1.59f5e15829a98p-1},
        // rs(y, 0.5, 0.8, 80L, 1e-12): 0.68663670477538052
        {Est::Scale, &x7, 0.5, 0.8, 80, 1e-12, 0x1.5f8ed89e7ca7ap-1},
        // rl(c(1.01, -0.13, 2.17, 1.21, -1.62, 0.8, -1.84, 0.49, 1.06),
        //    1.65, 1.61, 2L, -1): 0.38911345373943196
        {Est::Loc, &u9, 1.65, 1.61, 2, -1.0, 0x1.8e73c1d8fa562p-2},
        // rs(c(1.72, -0.84, -1, 0.45, 1.31, -1.21, 0.74, 3.59, 1.31),
        //    0.23, 1.8, 2L, -1): 1.7212227501772956
        {Est::Scale, &v9, 0.23, 1.8, 2, -1.0, 0x1.b8a20ddd24859p+0},
    };
    for (const auto &c : cases) {
        const Outcome o = run(c.e, *c.x, c.mu, c.s, c.maxit, c.tol);
        EXPECT_TRUE(SameBits(o.result, c.expected))
            << name(c.e) << ", n " << c.x->size() << ", maxit " << c.maxit << ", tol " << c.tol;
        EXPECT_TRUE(SameBits(o.start, o.result)) << name(c.e);
    }
}

// Where no pass runs, the result is the start value and the start-value
// address keeps it.
TEST(RobLocScale, NoPassReturnsTheStartValue)
{
    const struct {
        Est e;
        Vec x;
        int maxit;
        double tol;
    } cases[] = {
        {Est::Loc, x3, 0, 1e-9},        {Est::Scale, x3, 0, 1e-9},
        {Est::Loc, x3, -1, -1.0},       {Est::Scale, x3, -1, -1.0},
        {Est::Loc, x3, INT_MIN, -1.0},  {Est::Scale, x3, INT_MIN, -1.0},
        {Est::Loc, x3, 80, kInf},       {Est::Scale, x3, 80, kInf},
        {Est::Loc, x3, 80, kNaN},       {Est::Scale, x3, 80, kNaN},
        {Est::Loc, {}, 0, 1e-9},        {Est::Scale, {}, 0, 1e-9},
        // A zero tolerance stops the location before its first step
        // (0 + 0 > 0 fails); the scale still runs (|2 - 1| > 0).
        {Est::Loc, x3, 80, 0.0},
    };
    const double mu = 2.25, s = 0.75;
    for (const auto &c : cases) {
        const Outcome o = run(c.e, c.x, mu, s, c.maxit, c.tol);
        EXPECT_TRUE(SameBits(o.result, startValue(c.e, mu, s)))
            << name(c.e) << ", n " << c.x.size() << ", maxit " << c.maxit << ", tol " << c.tol;
        EXPECT_TRUE(SameBits(o.start, startValue(c.e, mu, s))) << name(c.e);
    }
}

// With a tolerance that never stops them, maxit = k runs exactly k passes:
// the same as k calls of one pass each, each started where the last ended.
TEST(RobLocScale, RunsExactlyMaxitPassesWhenTheToleranceNeverStops)
{
    const struct {
        Est e;
        double tol;
    } cases[] = {
        {Est::Loc, -1.0}, {Est::Loc, -kInf}, {Est::Scale, -1.0}, {Est::Scale, -kInf},
        {Est::Scale, 0.0}, // stops only on a factor of exactly 1
    };
    const double mu = 0.5, s = 0.8;
    for (const auto &c : cases) {
        double chained = startValue(c.e, mu, s);
        for (int k = 1; k <= 8; k++) {
            const double previous = chained;
            chained = c.e == Est::Loc ? run(c.e, x7, chained, s, 1, c.tol).start
                                      : run(c.e, x7, mu, chained, 1, c.tol).start;
            ASSERT_FALSE(SameBits(chained, previous)) << "pass " << k << " changes nothing";
            const Outcome o = run(c.e, x7, mu, s, k, c.tol);
            EXPECT_TRUE(SameBits(o.start, chained)) << name(c.e) << ", tol " << c.tol << ", maxit " << k;
            EXPECT_TRUE(SameBits(o.result, chained)) << name(c.e) << ", tol " << c.tol << ", maxit " << k;
        }
    }
}

// Degenerate samples end the iteration with NaN, in the result and at the
// start-value address alike.
TEST(RobLocScale, DegenerateSamplesGiveNaN)
{
    const struct {
        const char *what;
        Est e;
        Vec x;
        int maxit;
    } cases[] = {
        {"empty sample", Est::Loc, {}, 1},
        {"empty sample", Est::Scale, {}, 1},
        {"empty sample", Est::Loc, {}, 80},
        {"empty sample", Est::Scale, {}, 80},
        // factor 0 on the first pass, then (x - mu) * inf = 0 * inf
        {"one value at the location", Est::Scale, {2.0}, 80},
        {"NaN in the sample", Est::Loc, {1.0, kNaN, 5.0}, 80},
        {"NaN in the sample", Est::Scale, {1.0, kNaN, 5.0}, 80},
    };
    for (const auto &c : cases) {
        const Outcome o = run(c.e, c.x, 2.0, 1.0, c.maxit, 1e-9);
        EXPECT_TRUE(std::isnan(o.result)) << name(c.e) << ": " << c.what << " gave " << o.result;
        EXPECT_TRUE(SameBits(o.start, o.result)) << name(c.e) << ": " << c.what;
    }
}

} // namespace
