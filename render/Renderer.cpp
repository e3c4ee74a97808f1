#include "render/Renderer.h"

#include "scene/SceneStore.h"

unsigned sceneList = 0;
int backgroundColour = 0;
float needleScale = 1.0f;
double lineSpacing = 1.0;
int stripeTextureReady = 0;

void initRendering() {}
void setupLights() {}
void setViewport(int, int) {}
void setProjection() {}
void drawFrame() {}
void drawScene() {}
void resetDisplayState() { resetGroupDisplayState(); }
