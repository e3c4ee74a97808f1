#pragma once

// The optional side files, in the working directory or beside the scene (scene/DataPaths).
void readViewSize();          // "ViewSize.in", last step of every load
void readCurvatureBounds();   // "IN.crvBounds", at start-up
void readClippingPlanes(const char* name);  // "IN.Clipping", at start-up
