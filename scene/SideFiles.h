#pragma once

#include <cstdio>

// The optional side files, in the working directory or beside the scene
// (scene/DataPaths). Each reader opens its file and hands it to the ...From
// function, which reads an open stream (null: no file).
void readViewSize();          // "ViewSize.in", last step of every load
void readCurvatureBounds();   // "IN.crvBounds", at start-up
void readClippingPlanes(const char* name);  // "IN.Clipping", at start-up

void readViewSizeFrom(std::FILE* f);
void readCurvatureBoundsFrom(std::FILE* f);
void readClippingPlanesFrom(std::FILE* f);
