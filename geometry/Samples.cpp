#include "geometry/Samples.h"

#include "base/Allocation.h"

SamplePoint* allocSamplePoints(size_t n) { return static_cast<SamplePoint*>(allocBytes(n, sizeof(SamplePoint))); }

SampleNormal* allocSampleNormals(size_t n)
{
    return static_cast<SampleNormal*>(allocBytes(n, sizeof(SampleNormal)));
}
