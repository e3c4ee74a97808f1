#pragma once

// Left-button navigation: trackball, zoom (Shift), pan (Alt), legend stops.
extern double lastPoint[3];
extern int lastMouseX, lastMouseY;
extern bool zoomStarted, panStarted;
extern int draggedStop;  // legend stop being dragged, negative when none

void trackballPoint(int x, int y, double out[3]);
void startRotation(int x, int y);
void mousePressed(int button, int buttons, int x, int y, int modifiers);
void mouseMoved(int x, int y, int modifiers);
void mouseReleased(int button, int x, int y, int modifiers);
