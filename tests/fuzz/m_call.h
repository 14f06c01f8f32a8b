// m_call.h - what the fuzz targets of robLoc_f_ and robScale_f_ share: how
// an input becomes a call, how the passes of a call are counted, and the
// contract every call must keep whatever its arguments.
//
// Input layout (kHeader bytes, then the values):
//   byte 0   kind of the location (robLoc_f_'s start, robScale_f_'s fixed one)
//   byte 1   kind of the scale (robLoc_f_'s fixed one, robScale_f_'s start)
//   byte 2   kind of maxit
//   byte 3   kind of tol
//   byte 4   a run: 4 * byte copies of the last value go after the values
//   byte 5   a signed exponent step for the powers of two among the kinds
//   6..29    three raw doubles, for the location, the scale and tol
//   30..33   a raw 32-bit int for maxit
//   34..     the values, decoded as tests/fuzz/fuzz_input.h says
// The low three bits of a kind byte pick the kind, the other five a number
// j (0 to 31) that some kinds take.
//
// Passes: tools/check-fuzz renames the library objects' calls to tanh into
// calls to ostiv_fuzz_tanh (objcopy --redefine-sym), defined below: it
// counts and returns libm's tanh, so the results are those of the library
// as built.  The routines take one tanh per value per pass, so a call on n
// values made passes = calls / n passes.  With n = 0 there is nothing to
// count; the contract below says what such a call must give instead.
//
// maxit is capped so that n * maxit stays within kTanhBudget: a call that
// runs to its limit then takes milliseconds, not the hours of maxit =
// INT_MAX with a tolerance that is never met.
#ifndef OSTIV_FUZZ_M_CALL_H
#define OSTIV_FUZZ_M_CALL_H

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_input.h"

namespace ostiv_fuzz {

inline long long tanhCalls = 0;

} // namespace ostiv_fuzz

// The library objects' tanh (each target includes this header once).
extern "C" double ostiv_fuzz_tanh(double v)
{
    ++ostiv_fuzz::tanhCalls;
    return std::tanh(v);
}

namespace ostiv_fuzz {

constexpr std::size_t kHeader = 34;
constexpr long long kTanhBudget = 1LL << 18;

struct MCase {
    std::vector<double> x;
    double location;
    double scale;
    int maxit;
    double tol;
};

// The median of the values other than NaN (NaN if there is none), and the
// sample's ends.
struct Order {
    double lo, hi, med, madn;
};

inline double middle(std::vector<double> v)
{
    if (v.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : v[h - 1] * 0.5 + v[h] * 0.5;
}

inline Order orderOf(const std::vector<double> &x)
{
    std::vector<double> v;
    for (double a : x)
        if (!std::isnan(a))
            v.push_back(a);
    Order o;
    o.lo = v.empty() ? std::numeric_limits<double>::quiet_NaN() : *std::min_element(v.begin(), v.end());
    o.hi = v.empty() ? std::numeric_limits<double>::quiet_NaN() : *std::max_element(v.begin(), v.end());
    o.med = middle(v);
    for (double &a : v)
        a = std::fabs(a - o.med);
    o.madn = 1.4826 * middle(v);
    return o;
}

inline bool decodeCase(const std::uint8_t *data, std::size_t size, MCase &c)
{
    if (size < kHeader)
        return false;
    const int step = static_cast<std::int8_t>(data[5]);
    double rawLocation, rawScale, rawTol;
    std::int32_t rawMaxit;
    std::memcpy(&rawLocation, data + 6, 8);
    std::memcpy(&rawScale, data + 14, 8);
    std::memcpy(&rawTol, data + 22, 8);
    std::memcpy(&rawMaxit, data + 30, 4);

    c.x = decodeValues(data + kHeader, size - kHeader);
    if (!c.x.empty())
        c.x.insert(c.x.end(), 4u * data[4], c.x.back());
    const int n = static_cast<int>(c.x.size());
    const Order o = orderOf(c.x);
    const double range = o.hi - o.lo;

    unsigned j = data[0] / 8u;
    switch (data[0] % 8) {
    case 0: c.location = o.med; break;  // as the R functions start
    case 1: c.location = n > 0 ? c.x[j % static_cast<unsigned>(n)] : 0.0; break;
    case 2: c.location = o.lo; break;
    case 3: c.location = o.hi; break;
    case 4: c.location = special(j); break;
    case 5: c.location = rawLocation; break;
    case 6: c.location = o.lo - range * (j / 4.0); break;
    default: c.location = o.hi + range * (j / 4.0); break;
    }

    j = data[1] / 8u;
    switch (data[1] % 8) {
    case 0: c.scale = o.madn; break;  // as the R functions take it
    case 1: c.scale = 1.0; break;
    case 2: c.scale = std::ldexp(1.0, 8 * step + static_cast<int>(j)); break;
    case 3: c.scale = range; break;
    case 4: c.scale = special(j); break;
    case 5: c.scale = rawScale; break;
    case 6: c.scale = std::numeric_limits<double>::denorm_min() * (j + 1); break;
    default: c.scale = std::ldexp(range, 8 * step); break;
    }

    j = data[2] / 8u;
    long long maxit;
    switch (data[2] % 8) {
    case 0: maxit = 80; break;  // the R functions' default
    case 1: maxit = j; break;
    case 2: maxit = -static_cast<long long>(j); break;
    case 3: maxit = rawMaxit; break;
    case 4: maxit = 1; break;
    case 5: maxit = 1LL << (j % 19); break;
    case 6: maxit = INT_MAX; break;
    default: maxit = rawMaxit % 100000; break;
    }
    maxit = std::min(maxit, kTanhBudget / std::max(n, 1));
    c.maxit = static_cast<int>(maxit);

    j = data[3] / 8u;
    switch (data[3] % 8) {
    case 0: c.tol = std::sqrt(DBL_EPSILON); break;  // the R functions' default
    case 1: c.tol = j % 2 != 0 ? -0.0 : 0.0; break;
    case 2: c.tol = std::pow(10.0, -static_cast<double>(j)); break;
    case 3: c.tol = special(j); break;
    case 4: c.tol = rawTol; break;
    case 5: c.tol = -std::ldexp(1.0, static_cast<int>(j) - 16); break;  // -1 (as R's checks pass it) among them
    case 6: c.tol = std::ldexp(1.0, 32 * static_cast<int>(j)); break;   // up to 2^992
    default: c.tol = -1.0; break;
    }
    return true;
}

// What one call gave: its result, what it left at the start value's address,
// and its passes (-1 where n = 0 leaves nothing to count).
struct Outcome {
    double result;
    double written;
    long long passes;
};

[[noreturn]] inline void fail(const char *routine, const char *build, const char *what,
                              const MCase &c, const Outcome &o)
{
    std::fprintf(stderr,
                 "%s (%s): %s\n  n = %zu, location %a, scale %a, maxit %d, tol %a\n"
                 "  result %a [%016llx], start address %a, passes %lld\n",
                 routine, build, what, c.x.size(), c.location, c.scale, c.maxit, c.tol, o.result,
                 static_cast<unsigned long long>(bitsOf(o.result)), o.written, o.passes);
    std::abort();
}

inline bool allFinite(const std::vector<double> &x)
{
    return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

// The contract of both routines for any arguments: at most maxit passes
// (none for maxit <= 0 or a tolerance of NaN or +Inf), exactly maxit for a
// negative tolerance unless a NaN ends them, the running estimate left at the
// start value's address (the start itself after no pass), and the sample
// untouched.
inline void checkContract(const char *routine, const char *build, const MCase &c, double start,
                          const Outcome &o, const Block &sample)
{
    if (!sample.holds(c.x))
        fail(routine, build, "the sample was changed", c, o);
    if (bitsOf(o.written) != bitsOf(o.result))
        fail(routine, build, "the start value's address does not hold the result", c, o);
    const bool noPass = c.maxit <= 0 || std::isnan(c.tol) || c.tol == HUGE_VAL;
    if (noPass && bitsOf(o.result) != bitsOf(start))
        fail(routine, build, "a pass ran where none may (maxit <= 0 or tol NaN or +Inf)", c, o);
    if (o.passes < 0)
        return;
    if (o.passes > std::max(c.maxit, 0))
        fail(routine, build, "more passes than maxit", c, o);
    if (o.passes == 0 && bitsOf(o.result) != bitsOf(start))
        fail(routine, build, "no pass ran, yet the result is not the start value", c, o);
    if (c.tol < 0 && c.maxit > 0 && !std::isnan(o.result) && o.passes != c.maxit)
        fail(routine, build, "a negative tolerance and no NaN, yet not maxit passes", c, o);
}

// One call of a routine on the case's sample, by run(x, n, estimate, result),
// which passes estimate (set to start before) as the routine's start value
// and fixed arguments from c.  Counts its passes, requires one tanh per value
// per pass, and checks the contract.
template <class Run>
Outcome countedCall(const char *routine, const char *build, const MCase &c, double start, Run run)
{
    const Block sample(c.x);
    const int n = static_cast<int>(c.x.size());
    Outcome o;
    o.written = start;
    tanhCalls = 0;
    run(sample.p, n, o.written, o.result);
    o.passes = n > 0 ? tanhCalls / n : -1;
    if (n > 0 && tanhCalls % n != 0)
        fail(routine, build, "not one tanh per value per pass", c, o);
    checkContract(routine, build, c, start, o, sample);
    return o;
}

inline bool sameResult(double a, double b)
{
    return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b));
}

// call(routine, build, c) of the routine as built and of its -ffast-math
// build, which must give the same bits (a NaN as a NaN) after the same
// passes; gives the outcome as built.
template <class Routine, class Call>
Outcome inBothBuilds(const char *routine, const MCase &c, Routine built, Routine fastMath, Call call)
{
    const Outcome b = call(built, "as built", c);
    const Outcome f = call(fastMath, "with -ffast-math", c);
    if (!sameResult(f.result, b.result) || f.passes != b.passes)
        fail(routine, "with -ffast-math", "differs from the build as it is", c, f);
    return b;
}

// A target's run on one input: the case decoded (none from an input too
// short), the routine called on it in both builds (inBothBuilds), then the
// target's own checks, check(c, outcome as built).
template <class Routine, class Call, class Check>
int fuzzInput(const std::uint8_t *data, std::size_t size, const char *routine, Routine built,
              Routine fastMath, Call call, Check check)
{
    MCase c;
    if (decodeCase(data, size, c))
        check(c, inBothBuilds(routine, c, built, fastMath, call));
    return 0;
}

// A sample of no value, where a pass (passes: the arguments let one run) must
// give NaN; true for such a sample, which leaves nothing more to check.
inline bool noValueChecked(const char *routine, const MCase &c, const Outcome &o, bool passes)
{
    if (!c.x.empty())
        return false;
    if (passes && !std::isnan(o.result))
        fail(routine, "as built", "a pass on no value is not NaN", c, o);
    return true;
}

} // namespace ostiv_fuzz

#endif
