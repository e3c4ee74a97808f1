#include "render/DisplayCommands.h"

#include "interrogation/ColourScale.h"
#include "objects/Object.h"
#include "scene/SceneStore.h"

void runDisplayCommand(int) {}

void setGroupColour(float, float, float) {}

void flipAllNormals()
{
    for (int i = 1; i <= patchCount; ++i)
        patches[i].object->flipNormal();
    normalsFlipped = !normalsFlipped;
    applyCurvatureBounds();
}
