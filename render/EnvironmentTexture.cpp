#include "render/EnvironmentTexture.h"

int environmentTextureLoaded = 0;
int textureCounter = -1;

int loadBmpTexture(const char*) { return -1; }
