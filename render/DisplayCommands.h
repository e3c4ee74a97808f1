#pragma once

// Display commands of the View menu, the colour command and the normal flip.
void runDisplayCommand(int code);
void setGroupColour(float red, float green, float blue);
void flipAllNormals();
