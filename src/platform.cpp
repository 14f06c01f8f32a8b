// platform.cpp - what the library assumes of the platform, checked when it is
// compiled rather than discovered in wrong results.
#include <climits>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559,
              "ostiv needs IEEE 754 binary64 doubles");
static_assert(sizeof(int) * CHAR_BIT == 32,
              "ostiv passes sample sizes as 32-bit int, as R's LENGTH does");
