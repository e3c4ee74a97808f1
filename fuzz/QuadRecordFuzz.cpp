// One tensor-product record alone: the first byte chooses the kind (4, 5, 8 or
// 10) and the level (0 to 3) at which it is evaluated; the rest is the body.
#include "fuzz/FuzzSupport.h"
#include "geometry/Curvature.h"
#include "objects/QuadBezier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int kinds[4] = {4, 5, 8, 10};
    const int kind = kinds[data[0] & 3];
    const int level = (data[0] >> 2) & 3;
    std::FILE* f = openInput(data + 1, size - 1);
    if (!f)
        return 0;
    QuadBezier patch;
    patch.patchNumber = 1;
    readGuarded([&] {
        if (patch.read(f, kind == 4, kind == 8, kind == 10) == 0 && !patch.hidden) {
            beginCurvatureRange();
            patch.evaluate(level);
            patch.flipNormal();
        }
    });
    std::fclose(f);
    return 0;
}
