/* failmalloc.c - preloaded into R, makes malloc requests of one size fail.
 *
 *   OSTIV_FAIL_MALLOC=<bytes> OSTIV_FAIL_MALLOC_NTH=<k>
 *
 * The k-th request (counted from 1, default 1) of exactly <bytes> bytes and
 * every later one get NULL, as when memory stays short; every other request
 * goes to the C library.  The package's scratch
 * arrays are n doubles, a size R's own vectors never ask malloc for (they
 * carry a header), so a sample of an odd length singles them out. */
#include <stdlib.h>

extern void *__libc_malloc(size_t size);

static size_t target;
static long nth = -1;
static long seen;

static long env_number(const char *name, long fallback)
{
    const char *s = getenv(name);
    return s != NULL && *s != '\0' ? strtol(s, NULL, 10) : fallback;
}

void *malloc(size_t size)
{
    if (nth < 0) {
        target = (size_t) env_number("OSTIV_FAIL_MALLOC", 0);
        nth = env_number("OSTIV_FAIL_MALLOC_NTH", 1);
    }
    if (target != 0 && size == target && ++seen >= nth)
        return NULL;
    return __libc_malloc(size);
}
