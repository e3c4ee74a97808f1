#include "interrogation/Needles.h"

int clipPlaneCount = 0;
double* clipPlanes = nullptr;
double* clipWidths = nullptr;

bool outsideSections(const Vec4*) { return false; }
