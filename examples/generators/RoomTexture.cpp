// Writes "room.bmp", the environment image the viewer loads after a scene: an
// uncompressed 24-bit BMP of a plain room (floor, walls, a bright window).
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
const int Size = 128;  // row length 3 * 128 is a multiple of 4: no row padding

void put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Colour of pixel (x, y), y counted from the bottom row up.
void roomColour(int x, int y, unsigned char rgb[3])
{
    double r, g, b;
    if (y < Size / 3) {
        // Wooden floor in planks.
        bool seam = (x % 16) == 0 || (y % 8) == 0;
        double shade = 0.75 + 0.25 * std::sin(x * 0.7 + y * 0.1);
        r = seam ? 0.35 : 0.62 * shade;
        g = seam ? 0.22 : 0.42 * shade;
        b = seam ? 0.12 : 0.22 * shade;
    } else if (x > Size / 3 && x < 2 * Size / 3 && y > Size / 2 && y < 7 * Size / 8) {
        // The window: sky, brighter at the top.
        double t = double(y - Size / 2) / (3.0 * Size / 8.0);
        r = 0.70 + 0.25 * t;
        g = 0.82 + 0.15 * t;
        b = 1.0;
    } else {
        // Walls, lit from the window.
        double dx = (x - Size / 2) / double(Size);
        double light = 0.85 - 0.5 * dx * dx;
        r = 0.90 * light;
        g = 0.88 * light;
        b = 0.80 * light;
    }
    rgb[0] = static_cast<unsigned char>(r * 255);
    rgb[1] = static_cast<unsigned char>(g * 255);
    rgb[2] = static_cast<unsigned char>(b * 255);
}
}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "room.bmp";
    const unsigned pixelBytes = Size * Size * 3;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixelBytes);  // file size
    put32(out, 0);                // reserved
    put32(out, 54);               // offset of the pixels
    put32(out, 40);               // info header size
    put32(out, Size);             // width
    put32(out, Size);             // height
    put16(out, 1);                // planes
    put16(out, 24);               // bits per pixel
    put32(out, 0);                // no compression
    put32(out, pixelBytes);
    put32(out, 2835);             // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            unsigned char rgb[3];
            roomColour(x, y, rgb);
            out.push_back(rgb[2]);  // stored blue, green, red
            out.push_back(rgb[1]);
            out.push_back(rgb[0]);
        }
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::fclose(f);
    return 0;
}
