// "IN.crvBounds": manual bounds and weights.
#include "fuzz/FuzzSupport.h"
#include "interrogation/ColourScale.h"
#include "scene/SideFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    // These flags outlive the call; zeroed before the read, whatever one input left in them cannot
    // affect the next.
    userMinGiven = userMaxGiven = 0;
    readCurvatureBoundsFrom(f);
    std::fclose(f);
    return 0;
}
