/*
 * Holds the renderer's fixed colour data and turns a choice from it into OpenGL material state.
 * Front faces take either a table row or a free RGB colour; both routes end by setting the same
 * back-face material, so the inside of a surface looks alike whatever its front shows. The calls
 * need a current OpenGL context, and what they set stays in force until the next material call.
 * The lookups only return pointers into static arrays, which callers must not free.
 */
#include "render/Materials.h"

#include <GL/gl.h>

#include "render/Renderer.h"

const Material materialTable[MaterialCount] = {
    {"gold", {0.24725f, 0.1995f, 0.0745f, 0.5f}, {0.75164f, 0.60648f, 0.22648f, 0.5f},
     {0.628281f, 0.555802f, 0.366065f, 0.5f}, 0.4f},
    {"emerald", {0.0215f, 0.1745f, 0.0215f, 0.5f}, {0.07568f, 0.61424f, 0.07568f, 0.5f},
     {0.633f, 0.727811f, 0.633f, 0.5f}, 0.6f},
    {"ruby", {0.1745f, 0.01175f, 0.01175f, 0.5f}, {0.61424f, 0.04136f, 0.04136f, 0.5f},
     {0.727811f, 0.626959f, 0.626959f, 0.5f}, 0.6f},
    {"silver", {0.19225f, 0.19225f, 0.19225f, 0.5f}, {0.50754f, 0.50754f, 0.50754f, 0.5f},
     {0.508273f, 0.508273f, 0.508273f, 0.5f}, 0.4f},
    {"bronze", {0.2125f, 0.1275f, 0.054f, 0.5f}, {0.714f, 0.4284f, 0.18144f, 0.5f},
     {0.393548f, 0.271906f, 0.166721f, 0.5f}, 0.2f},
    {"yellow plastic", {0, 0, 0, 0.5f}, {0.5f, 0.5f, 0, 0.5f}, {0.6f, 0.6f, 0.5f, 0.5f}, 0.25f},
    {"chrome", {0.45f, 0.45f, 0.45f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.5f}, {0.774597f, 0.774597f, 0.774597f, 0.5f},
     0.6f},
    {"pewter", {0.10588f, 0.058824f, 0.113725f, 0.5f}, {0.427451f, 0.470588f, 0.541176f, 0.5f},
     {0.3333f, 0.3333f, 0.521569f, 0.5f}, 0.2f},
    {"cyan plastic", {0, 0.1f, 0.06f, 0.5f}, {0, 0.51f, 0.51f, 0.5f}, {0.502f, 0.502f, 0.502f, 0.5f}, 0.25f},
    {"Jade", {0.135f, 0.2225f, 0.1575f, 0.5f}, {0.54f, 0.89f, 0.63f, 0.5f}, {0.316228f, 0.316228f, 0.316228f, 0.5f},
     0.1f},
    // Selectors, not materials: their rows are never applied.
    {"random", {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"transparent", {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
};

// One table of named colours under two names: the background is taken from
// backgroundColours, net and mesh lines from lineColours.
const NamedColour backgroundColours[ColourTableSize] = {
    {"White", {1, 1, 1}},
    {"Black", {0, 0, 0}},
    {"Gray 0.4", {0.4f, 0.4f, 0.4f}},
    {"Gray 0.7", {0.7f, 0.7f, 0.7f}},
    {"light blue 1", {0.74f, 0.74f, 0.96f}},
    {"light blue 2", {0.5f, 0.5f, 1}},
    {"light green 1", {0.74f, 0.96f, 0.74f}},
    {"light green 2", {0.5f, 1, 0.5f}},
    {"purple", {1, 0.5f, 1}},
    {"yellow", {1, 1, 0.5f}},
};
// A reference, not a copy: an index means the same colour in both, and an edit to the table
// changes background and lines together.
const NamedColour (&lineColours)[ColourTableSize] = backgroundColours;

const float groupPalette[GroupPaletteSize][3] = {
    {0.65f, 0.50f, 0.10f},  // gold, the scene files' colour
    {0.20f, 0.42f, 0.78f},  // blue
    {0.78f, 0.24f, 0.18f},  // red
    {0.22f, 0.60f, 0.28f},  // green
    {0.56f, 0.32f, 0.72f},  // violet
    {0.90f, 0.55f, 0.12f},  // orange
    {0.10f, 0.60f, 0.62f},  // teal
    {0.78f, 0.36f, 0.56f},  // rose
    {0.50f, 0.56f, 0.12f},  // olive
    {0.52f, 0.32f, 0.18f},  // brown
    {0.30f, 0.28f, 0.70f},  // indigo
    {0.92f, 0.78f, 0.20f},  // yellow
};

const float* paletteColour(int group)
{
    // Groups count from 1 and rows from 0, so group 1 takes row 0, group 12 row 11 and group 13
    // row 0 again. The test keeps group 0 or below on row 0; without it, group 0 would give -1 %
    // 12 = -1, an index before the array.
    const int k = group >= 1 ? (group - 1) % GroupPaletteSize : 0;
    return groupPalette[k];
}

// Back faces, lit by the two-sided model: grey-blue, so that they read as the
// inside of a surface, not as another group.
const float backFaceColour[4] = {0.32f, 0.36f, 0.48f, 1};
static const float backAmbient[4] = {0.2f, 0.22f, 0.3f, 1};

static void applyBackMaterial()
{
    // Black specular leaves back faces without highlights, so no back shininess has to be set.
    static const float none[4] = {0, 0, 0, 1};
    glMaterialfv(GL_BACK, GL_AMBIENT, backAmbient);
    glMaterialfv(GL_BACK, GL_DIFFUSE, backFaceColour);
    glMaterialfv(GL_BACK, GL_SPECULAR, none);
}

// The index is not checked here, so the caller must keep it within the table.
void applyMaterial(int index)
{
    const Material& m = materialTable[index];
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMaterialfv(GL_FRONT, GL_AMBIENT, m.ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, m.specular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, m.diffuse);
    // OpenGL accepts shininess from 0 to 128, so factors must stay within 0 .. 1; gold's 0.4 gives
    // 51.2.
    glMaterialf(GL_FRONT, GL_SHININESS, float(double(m.shininess) * 128.0));
    applyBackMaterial();
}

void applyColourMaterial(float red, float green, float blue)
{
    const Material& gold = materialTable[0];
    const float colour[4] = {red, green, blue, 0.5f};
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // One colour serves as ambient and diffuse, so shaded parts keep its hue; only the highlight
    // is borrowed from gold.
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, gold.specular);
    glMaterialf(GL_FRONT, GL_SHININESS, float(double(gold.shininess) * 128.0));
    applyBackMaterial();
}

const float* legendTextColour()
{
    static const float light[3] = {1, 1, 1};
    static const float dark[3] = {0, 0, 0};
    const float* bg = backgroundColours[backgroundColour].rgb;
    // The components sum to 0 .. 3 and the split is at half: Gray 0.4 sums to 1.2 and gets white
    // text, Gray 0.7 sums to 2.1 and gets black.
    return bg[0] + bg[1] + bg[2] < 1.5f ? light : dark;
}
