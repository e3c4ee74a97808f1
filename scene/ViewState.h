#pragma once

// The view state that the frame and the projection read.
extern float zoomFactor;      // uniform scale of the scene, 1.0 at start
extern float panX, panY;      // centre of the orthographic window
extern float viewSize;        // half height of the orthographic window
extern float depthNear, depthFar;  // near and far are 3x these
extern float sceneCentre[3];  // centre of sceneBox, moved to the origin
extern int windowWidth, windowHeight;  // view size in pixels, 700 x 700 until the first resize
extern bool rotating;         // a trackball drag is active
extern double rotationAngle;  // degrees of the current step, before the factor 1.5
extern double rotationAxis[3];
