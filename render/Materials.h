#pragma once

// Materials and colour tables of the renderer.
struct Material {
    char name[20];
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float shininess;  // factor; OpenGL shininess is factor * 128
};
constexpr int MaterialCount = 12;
constexpr int RandomMaterial = 10;
constexpr int TransparentMaterial = 11;
extern const Material materialTable[MaterialCount];

struct NamedColour {
    char name[20];
    float rgb[3];
};
constexpr int ColourTableSize = 10;
extern const NamedColour backgroundColours[ColourTableSize];
extern const NamedColour (&lineColours)[ColourTableSize];  // the same colours

// The colours of an imported scene's groups, group 1 first, then again after the
// last: opaque, mid-tone (readable on white and black), neighbours distinct.
constexpr int GroupPaletteSize = 12;
extern const float groupPalette[GroupPaletteSize][3];
const float* paletteColour(int group);  // group >= 1
// Back faces: a neutral grey-blue that no palette colour is near.
extern const float backFaceColour[4];

void applyMaterial(int index);  // entry 0 .. 9 of materialTable
void applyColourMaterial(float red, float green, float blue);
const float* legendTextColour();
