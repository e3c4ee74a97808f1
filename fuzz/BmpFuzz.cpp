// "room.bmp": the header checks, the sizes and the pixel block.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "render/EnvironmentTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = openInput(data, size);
    if (!f)
        return 0;
    BmpImage image;
    if (readBmpImage(f, "room.bmp", image))
        std::free(image.pixels);
    std::fclose(f);
    return 0;
}
