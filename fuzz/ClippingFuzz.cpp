// "IN.Clipping": comments, the plane count and the planes; then the needle
// filter on one point.
#include "fuzz/FuzzSupport.h"
#include "interrogation/Needles.h"
#include "scene/SideFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    readClippingPlanesFrom(f);
    std::fclose(f);
    const Vec4 point{0.5, -1, 2, 1};
    (void)outsideSections(&point);
    return 0;
}
