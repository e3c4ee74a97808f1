// The scene loader's reading: group lines and every kind of record, without
// evaluation (so that many inputs run each second).
#include "fuzz/FuzzSupport.h"
#include "scene/Loader.h"
#include "scene/SceneStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    // Every input starts from an empty store, so that groups never pile up.
    resetSceneStore();
    readGuarded([&] { readSceneRecords(f); });
    std::fclose(f);
    resetSceneStore();
    return 0;
}
