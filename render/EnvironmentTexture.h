#pragma once

// "room.bmp", read once per run as the current 2D texture (with mipmaps).
extern int environmentTextureLoaded;  // set by the first attempt whose result is >= 0
extern int textureCounter;            // texture name of the last attempt, -1 at start

// Texture name on success, -1 when the file cannot be opened, 0 on other failures.
int loadBmpTexture(const char* name);
