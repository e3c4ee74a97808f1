// "Ondrix.ini": its words, with "FlipNormal" acting on an empty scene.
#include "fuzz/FuzzSupport.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    useDisplayList = 1;
    normalsFlipped = 0;
    applySettings(f);
    std::fclose(f);
    return 0;
}
