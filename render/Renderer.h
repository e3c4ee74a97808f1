#pragma once

// Frame rendering: lights, projection, the scene's one display list.
extern unsigned sceneList;   // display-list name, 0 when none
extern int backgroundColour; // index into backgroundColours
// View > Background: white (the start), black, or a vertical grey gradient
// (light at the top); setBackground keeps backgroundColour, which chooses the
// colour of texts over the view, in step.
enum BackgroundStyle { WhiteBackground, BlackBackground, GradientBackground };
constexpr int BackgroundStyleCount = 3;
extern int backgroundStyle;
void setBackground(int style);
// The gradient's grey at the top and at the bottom of the view.
constexpr float GradientTop = 0.9f, GradientBottom = 0.5f;
extern float needleScale;
extern double lineSpacing;  // stripe period of highlight and reflection lines, in scene units
// The scene's scale for its stripes: the power of two nearest to its size (1
// for an empty scene), set at every load. The light line lies 40 of these from
// the view's centre and the default spacing is one of them, so that a part
// shows the same stripes whether it is drawn in metres or in millimetres, and a
// scene of size about 1 as it always did.
extern double stripeScale;
double stripeScaleOf(double size);
extern int stripeTextureReady;
// The last rebuild drew a curvature map or needles: every frame draws the legend.
extern bool legendShown;
extern long frameCount;  // frames drawFrame has drawn since the program started
// Patches' drawings recorded into lists of their own (one a patch and stride,
// kept until what the patches show changes) since the program started.
extern long patchRecordings;
// Mesa's software renderer takes longer to record a patch's drawing (some tens
// of microseconds a list, a quarter of one a triangle) than to draw it, and
// replays it hardly faster than it draws it: a scene of more patches than this
// is drawn directly at every frame, which brings its first frame a recording
// sooner and lets a drag change its detail at no cost.
extern int recordedPatchesAtMost;

void initRendering();
// Deletes the scene's and the patches' lists in the current context (before
// another scene is drawn in it); the next frame records anew.
void deleteRecordedDrawing();
void setupLights();
void setViewport(int width, int height);
void setProjection();
void drawFrame();
// A drag whose frames take longer than this draws at a coarser stride.
constexpr double SlowDragFrameSeconds = 0.05;
// The time of the last frame that replayed the recorded drawing, which the
// drag's coarsening is chosen from.
extern double lastReplaySeconds;
// The time per triangle of the last replay of over 100,000 triangles (of the
// last rebuild until one is measured), which a drag of a large mesh chooses its
// first frame's coarsening from.
extern double secondsPerTriangle;
// Frames leave those two times as they stand instead of measuring their own:
// for tests, which set them by hand, so that a busy machine's slow frames
// choose no detail there.
extern bool frameTimesFixed;
// After a drag: the still picture needs a frame at full detail.
bool stillPictureStale();
// Turns the orientation (the modelview matrix M) about an axis given in eye
// coordinates: M := R * M, as one rotation step of a trackball drag does.
void turnView(float degrees, float axisX, float axisY, float axisZ);
void drawScene();
// The post-load reset: group tables, renderer settings, environment texture.
void resetDisplayState();
