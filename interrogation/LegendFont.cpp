#include "interrogation/LegendFont.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace {

// freeglut's SFG_Font (freeglut_internal.h, unchanged since freeglut 2.x).
struct GlutBitmapFont {
    const char* name;
    int quantity;                       // glyphs in the table
    int height;                         // rows of every glyph
    const unsigned char** characters;   // per glyph: width, then `height` rows, bottom row first
    float xorig, yorig;                 // origin of the glyph relative to the raster position
};

}  // namespace

extern "C" GlutBitmapFont fgFontFixed8x13;

bool legendFontAvailable()
{
    // 0: not checked yet, 1: usable, -1: not usable (said once).
    static int state = 0;
    if (state == 0) {
        const GlutBitmapFont& font = fgFontFixed8x13;
        const bool usable = font.quantity == 256 && font.height >= 13 && font.height <= 16 && font.characters &&
                            font.name && std::strstr(font.name, "-13-") && font.characters['0'] &&
                            font.characters['0'][0] == 8;
        state = usable ? 1 : -1;
        if (!usable)
            std::printf("The legend font table is not usable: the colour legend is drawn without numbers.\n");
    }
    return state == 1;
}

void drawLegendCharacter(int c)
{
    if (c < 1 || c > 255 || !legendFontAvailable())
        return;
    const GlutBitmapFont& font = fgFontFixed8x13;
    const unsigned char* glyph = font.characters[c];
    // Rows are packed bytes without padding; the caller's unpacking state is kept.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBitmap(glyph[0], font.height, font.xorig, font.yorig, float(glyph[0]), 0, glyph + 1);
    glPopClientAttrib();
}
