// The whole load, evaluation included, with every group at level 1: a few
// samples per patch, so that the readers and the evaluation meet any input.
#include "fuzz/FuzzSupport.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    resetSceneStore();
    substLevel = 1;
    readGuarded([&] { loadScene(f); });
    std::fclose(f);
    resetSceneStore();
    return 0;
}
