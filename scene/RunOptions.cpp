#include "scene/RunOptions.h"

char programDir[PathBufferSize] = "";
char sceneFileName[PathBufferSize] = "";
int substLevel = 0;
