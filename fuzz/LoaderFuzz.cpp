// libFuzzer target: any byte string as a scene file. Fatal input errors end in
// fatalExit, which throws here so that the run goes on with the next input.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "objects/Fatal.h"
#include "objects/Object.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

namespace {
struct FatalInput {
    int status;
};
void throwFatal(int status) { throw FatalInput{status}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fatalHandler = throwFatal;
    substLevel = 2;  // keeps the evaluation of every input short
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f)
        return 0;
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    try {
        loadScene(f);
    } catch (const FatalInput&) {
    }
    std::fclose(f);
    // A fatal error leaves the entries it had filled; give them back so that
    // memory stays flat over the run.
    for (int i = 1; i < TableSize; ++i) {
        if (patches[i].object) {
            patches[i].object->release();
            delete patches[i].object;
            patches[i].object = nullptr;
        }
    }
    patchCount = 0;
    return 0;
}
