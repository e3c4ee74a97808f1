#pragma once

// The colour legend in normalised device coordinates, lower right of the view.
constexpr double legendX = 0.7;       // left edge of the bar
constexpr double legendWidth = 0.02;  // width of the bar
constexpr double legendTop = 0.5;     // top, as a distance below the view centre
constexpr double legendBottom = 0.9;  // bottom, as a distance below the view centre

constexpr int LegendLabelSize = 20;   // label characters including the terminating zero

// Drawing in device coordinates over the frame: saves both matrices and loads
// an orthographic [-1, 1]^2 projection and the identity; the end restores them,
// leaving the modelview matrix mode current.
void beginDeviceDrawing();
void endDeviceDrawing();
// The same for marks over everything: also saves the enable, line and colour
// attributes and switches off lighting, depth test, textures and blending.
void beginOverlay();
void endOverlay();

// Bar, stop marks over it, the numbers and the kind's name above the bar, over
// the current frame, in its own projection; numbers and name are laid out for
// the current viewport's size.
void drawCurvatureLegend(const float* textColour);
// The name of the shown kind as the legend writes it: the menu's name, with
// the weights for the weighted kind.
void curvatureKindLabel(int kind, char (&text)[64]);
// One number at device position (x, y), characters `advance` apart, in the
// 8 x 13 bitmap font (interrogation/LegendFont), with or without an X display.
void drawLegendNumber(double x, double y, double value, double advance, const float* colour);
// Any text the same way, characters `advance` apart (device units), from (x, y).
void drawLegendText(double x, double y, const char* text, double advance, const float* colour);
// One row of a colour key over the view: a short thick line of `colour` with
// `text` after it, at device height y from the left edge x (the line width
// as the caller set it).
void drawKeyRow(double x, double y, const float* colour, const char* text, const float* textColour);
// The advance of the legend's numbers, for other texts over the view.
constexpr double legendAdvance = 0.02;
// One label's text alone: 4 significant digits, plain or in exponent form, a zero as "0"
// (the legend itself takes more digits where neighbouring labels would read the same).
void formatLegendNumber(double value, char (&text)[LegendLabelSize]);
