#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "base/RangeThreads.h"

// Checked allocation: on failure (or a count whose byte size overflows, or a
// size beyond the machine's memory and swap) each prints "not enough memory\n"
// and ends the program with status 1; none returns null.
double* allocDoubles(size_t n);
int* allocInts(size_t n);
// New array of `capacity` ints holding the first `count` entries of `old`; frees `old`.
int* growInts(int* old, size_t count, size_t capacity);
// `old` (or null) resized to `count` ints in place where it can be, keeping its entries.
int* resizeInts(int* old, size_t count);
// Storage for `count` items of `size` bytes.
void* allocBytes(size_t count, size_t size);
// `count` value-initialised items of a type that needs no destructor; freeArray
// frees them. Big tables are first touched on `threads` threads: their page
// faults are most of what they cost.
template <class T>
T* allocItems(size_t count, int threads = 1)
{
    static_assert(std::is_trivially_destructible_v<T>, "freeArray runs no destructor");
    T* items = static_cast<T*>(allocBytes(count, sizeof(T)));
    constexpr size_t PartItems = 1 << 16;
    runParts(int((count + PartItems - 1) / PartItems), threads, [&](int p) {
        const size_t end = std::min(count, (size_t(p) + 1) * PartItems);
        for (size_t i = size_t(p) * PartItems; i < end; ++i)
            new (items + i) T();
    });
    return items;
}
void freeArray(void* p);
// A block of `bytes` mapped on its own and not yet touched, so that each page
// is first written (and faulted in) by the thread that fills it; with
// `hugePages` in huge pages where the system grants them; left out of a
// fork's copy. It is unmapped when the last holder lets go. Null when it
// cannot be had: the caller then allocates item by item, where a refusal ends
// the program as usual.
std::shared_ptr<void> mapUntouchedBlock(size_t bytes, bool hugePages = true);

// a * b, or the out-of-memory exit when the product does not fit in size_t.
size_t checkedProduct(size_t a, size_t b);
[[noreturn]] void outOfMemory();

// Gives the memory freed so far back to the system (the allocator keeps freed
// blocks for reuse, in every thread's arena): after a scene is released and
// after a load, so that opening a file again does not grow the resident memory.
void returnFreedMemory();
