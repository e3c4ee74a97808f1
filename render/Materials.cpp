#include "render/Materials.h"

const Material materialTable[MaterialCount] = {};
const NamedColour backgroundColours[ColourTableSize] = {};
const NamedColour lineColours[ColourTableSize] = {};

void applyMaterial(int) {}
void applyColourMaterial(float, float, float) {}
const float* legendTextColour()
{
    static const float black[3] = {0, 0, 0};
    return black;
}
