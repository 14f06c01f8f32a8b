// scratch_test.cpp - mad_f_ and its scratch array.
//
// This executable is linked with --wrap=malloc --wrap=free: the library's
// calls land in the wrappers below, which pass them on to the real ones,
// can refuse the next allocation, and keep account of what a call took and
// gave back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "estimators/estimators.h"
#include "test_support.h"

extern "C" void *__real_malloc(std::size_t size);
extern "C" void __real_free(void *p);

namespace {

struct Account {
    bool failNext = false;   // refuse the next allocation
    bool watching = false;   // count what happens
    int mallocs = 0, refused = 0, frees = 0;
    std::size_t requested = 0;
    void *live[8] = {};      // blocks handed out while watching, not yet freed
    int nLive = 0;
};

Account account;

} // namespace

extern "C" void *__wrap_malloc(std::size_t size)
{
    if (account.watching) {
        account.mallocs++;
        account.requested += size;
    }
    if (account.failNext) {
        account.failNext = false;
        account.refused++;
        return nullptr;
    }
    void *p = __real_malloc(size);
    if (account.watching && p != nullptr && account.nLive < 8)
        account.live[account.nLive++] = p;
    return p;
}

extern "C" void __wrap_free(void *p)
{
    if (account.watching && p != nullptr) {
        account.frees++;
        for (int i = 0; i < account.nLive; i++)
            if (account.live[i] == p) {
                account.live[i] = account.live[--account.nLive];
                break;
            }
    }
    __real_free(p);
}

namespace {

using namespace ostiv_test;

// mad_f_ under watch; nothing else runs between arming and the call.
double watchedMad(const Vec &x, double center, double constant, bool refuse)
{
    double result = fromBits(0x7ff4000000000bad);
    account = Account();
    account.watching = true;
    account.failNext = refuse;
    mad_f_(x.data(), static_cast<int>(x.size()), &center, &constant, &result);
    account.watching = false;
    account.failNext = false;
    return result;
}

TEST(MadScratch, RefusedAllocationGivesNaNAndTouchesNothing)
{
    const Vec x = {1, 2, 3, 4, 100};
    const Vec before = x;
    const double result = watchedMad(x, 3.0, 2.0, true);
    // The wrapper saw the library's request, so the refusal was real.
    EXPECT_EQ(account.mallocs, 1);
    EXPECT_EQ(account.refused, 1);
    EXPECT_TRUE(std::isnan(result)) << show(result);
    EXPECT_TRUE(SameBits(x, before));
    EXPECT_EQ(account.nLive, 0);
}

TEST(MadScratch, ScratchArrayIsReleased)
{
    const Vec x = {1, 2, 3, 4, 100};
    // median(abs(c(1,2,3,4,100) - 3))*2
    const double result = watchedMad(x, 3.0, 2.0, false);
    EXPECT_EQ(account.mallocs, 1);
    EXPECT_GE(account.requested, x.size() * sizeof(double));
    EXPECT_EQ(account.frees, 1);
    EXPECT_EQ(account.nLive, 0) << "scratch array not freed";
    EXPECT_TRUE(SameBits(result, 2.0));
}

} // namespace
