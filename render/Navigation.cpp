#include "render/Navigation.h"

double lastPoint[3] = {0, 0, 0};
int lastMouseX = 0, lastMouseY = 0;
bool zoomStarted = false, panStarted = false;
int draggedStop = -1;

void trackballPoint(int, int, double out[3]) { out[0] = out[1] = out[2] = 0; }
void startRotation(int, int) {}
void mousePressed(int, int, int, int, int) {}
void mouseMoved(int, int, int) {}
void mouseReleased(int, int, int, int) {}
