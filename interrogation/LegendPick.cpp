#include "interrogation/LegendPick.h"

int pickLegendStop(int, int, int, int) { return -1; }
void dragLegendStop(int, int, int) {}
