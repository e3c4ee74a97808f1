// "ViewSize.in": the manual view size.
#include "fuzz/FuzzSupport.h"
#include "scene/SideFiles.h"

// Hands the raw input bytes, as a file, to readViewSizeFrom once per call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    readViewSizeFrom(f);
    std::fclose(f);
    return 0;
}
