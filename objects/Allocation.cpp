/*
 * Hands out malloc arrays through one checked path, so the elements start uninitialised and
 * freeArray returns them with std::free.
 */
#include "objects/Allocation.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/Fatal.h"
#include "objects/Report.h"

void outOfMemory()
{
    report("not enough memory\n");
    fatalExit(1);
}

size_t checkedProduct(size_t a, size_t b)
{
    if (a != 0 && b > SIZE_MAX / a)
        outOfMemory();
    return a * b;
}

static void* checkedMalloc(size_t count, size_t size)
{
    size_t bytes = checkedProduct(count, size);
    // malloc(0) may return null, which would pass for a failure here, so an empty array asks for
    // one byte.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p)
        outOfMemory();
    return p;
}

double* allocDoubles(size_t n) { return static_cast<double*>(checkedMalloc(n, sizeof(double))); }

int* allocInts(size_t n) { return static_cast<int*>(checkedMalloc(n, sizeof(int))); }

Vec4* allocVec4s(size_t n) { return static_cast<Vec4*>(checkedMalloc(n, sizeof(Vec4))); }

int* growInts(int* old, size_t count, size_t capacity)
{
    int* grown = allocInts(capacity);
    // Skips the copy when there is no old array; count must not exceed capacity, since nothing
    // here checks it.
    if (old && count)
        std::memcpy(grown, old, count * sizeof(int));
    std::free(old);
    return grown;
}

void freeArray(void* p) { std::free(p); }
