/*
 * Defines the one mutable copy of the view globals, with their start values.
 */
#include "scene/ViewState.h"

float zoomFactor = 1.0f;
float panX = 0.0f, panY = 0.0f;
// Zero spans no view volume, so viewSize and the depths need values before projecting.
float viewSize = 0.0f;
float depthNear = 0.0f, depthFar = 0.0f;
float sceneCentre[3] = {0.0f, 0.0f, 0.0f};
int windowWidth = 700, windowHeight = 700;
bool rotating = false;
double rotationAngle = 0.0;
double rotationAxis[3] = {0.0, 0.0, 0.0};
