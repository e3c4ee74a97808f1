#pragma once

// The legend's font: the fixed 8 x 13 bitmap font of freeglut, drawn from the
// glyph table freeglut exports (fgFontFixed8x13) with glBitmap. The pixels are
// exactly those of glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c), but no X display
// and no glutInit are needed, so the window and a picture rendered without a
// display draw the same labels.

// Whether the exported table has the layout this code reads (checked once).
bool legendFontAvailable();
// Draws character c (1 .. 255) at the current raster position and moves the
// position on by the glyph's width, as glutBitmapCharacter does. Nothing for
// other values or when the table is not usable.
void drawLegendCharacter(int c);
