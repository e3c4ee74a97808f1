// One triangular record alone: the first byte chooses kind 3 or 9 and the level
// (0 to 3) at which it is evaluated; the rest is the record body.
#include "fuzz/FuzzSupport.h"
#include "geometry/Curvature.h"
#include "objects/TriBezier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool withNormalPatch = data[0] & 1;
    const int level = (data[0] >> 1) & 3;
    std::FILE* f = openInput(data + 1, size - 1);
    if (!f)
        return 0;
    TriBezier patch;
    patch.patchNumber = 1;
    readGuarded([&] {
        if (patch.read(f, withNormalPatch) == 0 && !patch.hidden) {
            beginCurvatureRange();
            patch.evaluate(level);
            patch.flipNormal();
        }
    });
    std::fclose(f);
    return 0;
}
