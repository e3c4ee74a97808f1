// libFuzzer target: any byte string as a scene file. Fatal input errors end in
// fatalExit, which throws here so that the run goes on with the next input.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "objects/Fatal.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"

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
    return 0;
}
