/*
 * Lays the points, normals and curvature records of one evaluation end to end in a single block,
 * either storage handed to the thread or a fresh allocation, with `owner` telling the two apart
 * when freeing.
 */
#include "geometry/Samples.h"

#include <cstdint>
#include <utility>

#include "base/Allocation.h"

namespace {

constexpr size_t Line = 64;

size_t roundedUp(size_t bytes) { return (bytes + Line - 1) / Line * Line; }

thread_local SampleStorage* givenStorage = nullptr;

}  // namespace

size_t sampleArraysBytes(size_t count)
{
    constexpr size_t PerSample = sizeof(SamplePoint) + sizeof(SampleNormal) + sizeof(CurvatureRecord);
    // The 3 * Line leaves room for three round-ups of at most 63 bytes each, so neither the
    // products nor the sum can wrap.
    if (count > (SIZE_MAX - 3 * Line) / PerSample)
        return SIZE_MAX;
    return roundedUp(count * sizeof(SamplePoint)) + roundedUp(count * sizeof(SampleNormal)) +
           roundedUp(count * sizeof(CurvatureRecord));
}

void provideSampleStorage(SampleStorage* storage) { givenStorage = storage; }

SampleArrays allocSampleArrays(size_t count)
{
    const size_t bytes = sampleArraysBytes(count);
    if (bytes == SIZE_MAX)
        outOfMemory();
    SampleArrays arrays;
    char* base;
    if (givenStorage && givenStorage->owner && givenStorage->bytes >= bytes) {
        base = givenStorage->base;
        // Taking the owner marks the storage as used: a second call on this thread finds it null
        // and allocates.
        arrays.owner = std::move(givenStorage->owner);
        givenStorage->owner.reset();
    } else {
        // One allocation: allocBytes aligns for any type, the offsets keep lines.
        base = static_cast<char*>(allocBytes(bytes, 1));
    }
    arrays.points = reinterpret_cast<SamplePoint*>(base);
    arrays.normals = reinterpret_cast<SampleNormal*>(base + roundedUp(count * sizeof(SamplePoint)));
    arrays.curvatures = reinterpret_cast<CurvatureRecord*>(base + roundedUp(count * sizeof(SamplePoint)) +
                                                           roundedUp(count * sizeof(SampleNormal)));
    return arrays;
}

void freeSampleArrays(SampleArrays& arrays)
{
    // Points inside a shared block are not freed singly; the reset below drops this reference to
    // it.
    if (!arrays.owner)
        freeArray(arrays.points);
    arrays = SampleArrays{};
}
