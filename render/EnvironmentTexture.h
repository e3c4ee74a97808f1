#pragma once

#include <cstdio>

// "room.bmp", read once per run as the current 2D texture (with mipmaps).
extern int environmentTextureLoaded;  // set by the first attempt whose result is >= 0
extern int textureCounter;            // texture name of the last attempt, -1 at start

// The pixels of a 24-bit BMP in red, green, blue order, rows bottom-up and padded
// to 4 bytes as OpenGL unpacks them; `pixels` is malloc'd and freed by the caller.
struct BmpImage {
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
};
// Reads an open BMP file: 1 on success; 0 with the file's message printed.
int readBmpImage(std::FILE* f, const char* name, BmpImage& image);

// Texture name on success, -1 when the file cannot be opened, 0 on other failures.
int loadBmpTexture(const char* name);
