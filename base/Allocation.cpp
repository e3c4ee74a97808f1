#include "base/Allocation.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Fatal.h"
#include "base/Report.h"

void outOfMemory()
{
    report("not enough memory\n");
    setFatalReason("There is not enough memory to load it.");
    fatalExit(1);
}

size_t checkedProduct(size_t a, size_t b)
{
    if (a != 0 && b > SIZE_MAX / a)
        outOfMemory();
    return a * b;
}

// Memory and swap together: a larger block could never be used, so it is
// refused before malloc is asked (a sanitizer's allocator would end the process
// instead of returning null).
static bool beyondMachine(size_t bytes)
{
    static const unsigned long long limit = [] {
        struct sysinfo info;
        if (sysinfo(&info) != 0)
            return ~0ULL;
        return (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    }();
    return bytes > limit;
}

// Large arrays are left out of a fork's copy of the process (an import's
// reading child never touches the scene): a fork copies the page tables of
// every mapping, and the parent then faults on each page it writes. Only a
// block the allocator mapped on its own: its pages go with it when freed. A
// block within the heap would leave its pages out of every later fork's copy,
// and the allocator puts other blocks there once it is freed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDRIX_ALLOCATOR_REPLACED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ONDRIX_ALLOCATOR_REPLACED
#endif

static bool mappedOnItsOwn(const void* p)
{
#if defined(__GLIBC__) && !defined(ONDRIX_ALLOCATOR_REPLACED)
    // glibc marks such a block in the size word before it (IS_MMAPPED).
    return (static_cast<const size_t*>(p)[-1] & 2) != 0;
#else
    (void)p;
    return false;
#endif
}

static void keepFromForks(void* p, size_t bytes)
{
    constexpr size_t Large = size_t(1) << 20;
    if (!p || bytes < Large || !mappedOnItsOwn(p))
        return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(p) + page - 1) / page * page;
    const uintptr_t last = (uintptr_t(p) + bytes) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTFORK);
}

void* allocBytes(size_t count, size_t size)
{
    size_t bytes = checkedProduct(count, size);
    if (beyondMachine(bytes))
        outOfMemory();
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p)
        outOfMemory();
    keepFromForks(p, bytes);
    return p;
}

double* allocDoubles(size_t n) { return static_cast<double*>(allocBytes(n, sizeof(double))); }

int* allocInts(size_t n) { return static_cast<int*>(allocBytes(n, sizeof(int))); }

int* growInts(int* old, size_t count, size_t capacity)
{
    int* grown = allocInts(capacity);
    if (old && count)
        std::memcpy(grown, old, count * sizeof(int));
    std::free(old);
    return grown;
}

int* resizeInts(int* old, size_t count)
{
    size_t bytes = checkedProduct(count, sizeof(int));
    if (beyondMachine(bytes))
        outOfMemory();
    void* p = std::realloc(old, bytes == 0 ? 1 : bytes);
    if (!p)
        outOfMemory();
    keepFromForks(p, bytes);
    return static_cast<int*>(p);
}

void freeArray(void* p) { std::free(p); }

std::shared_ptr<void> mapUntouchedBlock(size_t bytes, bool hugePages)
{
#if defined(ONDRIX_ALLOCATOR_REPLACED)
    // A sanitizer checks the bounds of what its allocator hands out, not of
    // pieces of a mapping: there the callers allocate item by item.
    (void)bytes;
    (void)hugePages;
    return nullptr;
#else
    // Aligned to a huge page, so that the whole block can be made of them.
    constexpr size_t Huge = size_t(2) << 20;
    if (bytes == 0 || bytes > SIZE_MAX - 2 * Huge || beyondMachine(bytes))
        return nullptr;
    const size_t length = (bytes + Huge - 1) / Huge * Huge, mapped = length + Huge;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(p), first = (start + Huge - 1) / Huge * Huge;
    if (first > start)
        munmap(p, first - start);
    if (first + length < start + mapped)
        munmap(reinterpret_cast<void*>(first + length), start + mapped - (first + length));
    void* block = reinterpret_cast<void*>(first);
#if defined(MADV_HUGEPAGE)
    if (hugePages)
        madvise(block, length, MADV_HUGEPAGE);
#endif
    madvise(block, length, MADV_DONTFORK);
    return std::shared_ptr<void>(block, [length](void* q) { munmap(q, length); });
#endif
}

#if defined(__GLIBC__)
// One allocator arena for the whole program, set before any thread starts.
// The evaluation's threads are new at every load, and with arenas of their own
// (up to eight per core) the memory freed in them stays resident, load after
// load; their large arrays are mapped on their own and take no arena's lock.
static const int arenasLimited = mallopt(M_ARENA_MAX, 1);
#endif

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
