#include "render/EnvironmentTexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/RegularFile.h"
#include "objects/NumberInput.h"
#include "scene/DataPaths.h"

int environmentTextureLoaded = 0;
int textureCounter = -1;

// Little-endian fields assembled byte by byte; bytes past the end count as 0.
static unsigned readLittleEndian(std::FILE* f, int bytes)
{
    unsigned value = 0;
    for (int i = 0; i < bytes; ++i) {
        int c = std::fgetc(f);
        value |= unsigned(c == EOF ? 0 : c) << (8 * i);
    }
    return value;
}

static void skipBytes(std::FILE* f, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fgetc(f);
}

int readBmpImage(std::FILE* f, const char* name, BmpImage& image)
{
    image = BmpImage{};
    skipBytes(f, 18);
    const int32_t width = int32_t(readLittleEndian(f, 4));
    const int32_t height = int32_t(readLittleEndian(f, 4));
    const unsigned planes = readLittleEndian(f, 2);
    if (planes != 1) {
        std::printf("Planes from %s is not 1: %u\n", name, planes);
        return 0;
    }
    const int bitsPerPixel = int(readLittleEndian(f, 2));
    if (bitsPerPixel != 24) {
        std::printf("%s 24 bits color bmp!: %d\n", name, bitsPerPixel);
        return 0;
    }
    skipBytes(f, 24);

    // OpenGL reads rows padded to 4 bytes (the default unpack alignment), so the
    // buffer holds the padded size; the file's block is read contiguously into it
    // and the tail stays zero. Negative sizes and sizes beyond a positive int fail
    // as an allocation instead of wrapping. Unsigned 64 bits hold every product
    // of two non-negative 32-bit sizes and 3 (or a padded row) without overflow.
    unsigned char* pixels = nullptr;
    uint64_t size = 0, bufferSize = 0;
    if (width >= 0 && height >= 0) {
        size = uint64_t(width) * uint64_t(height) * 3;
        bufferSize = (uint64_t(width) * 3 + 3) / 4 * 4 * uint64_t(height);
        if (size > uint64_t(INT_MAX) || bufferSize > uint64_t(INT_MAX)) {
            std::printf("Error allocating memory for texture mapping!\n");
            return 0;
        }
        // A block the file cannot hold fails at the read: no need to allocate it.
        const long long left = bytesLeft(f);
        if (left >= 0 && uint64_t(left) < size) {
            std::printf("Error reading pixel data from %s.\n", name);
            return 0;
        }
        pixels = static_cast<unsigned char*>(std::calloc(size_t(bufferSize > 0 ? bufferSize : 1), 1));
    }
    if (!pixels) {
        std::printf("Error allocating memory for texture mapping!\n");
        return 0;
    }
    // Every write below stays inside the buffer: the block and the swaps cover
    // `size` bytes, never more than were allocated.
    if (size == 0 || size > bufferSize || std::fread(pixels, 1, size_t(size), f) != size_t(size)) {
        std::printf("Error reading pixel data from %s.\n", name);
        std::free(pixels);
        return 0;
    }
    for (uint64_t i = 0; i + 2 < size; i += 3) {
        unsigned char blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
    image = BmpImage{width, height, pixels};
    return 1;
}

int loadBmpTexture(const char* name)
{
    textureCounter += 1;
    std::FILE* f = openRegularFile(dataFile(name).c_str(), "rb");
    if (!f) {
        std::printf("the texture file: %s is not found!\n", name);
        return -1;
    }
    BmpImage image;
    const int read = readBmpImage(f, name, image);
    std::fclose(f);
    if (!read)
        return 0;

    // The first attempt binds name 0, OpenGL's default 2D texture.
    glBindTexture(GL_TEXTURE_2D, GLuint(textureCounter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, image.pixels);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.pixels);
    std::printf("Texture file %s loaded successfully. \n", name);
    std::free(image.pixels);
    return textureCounter;
}
