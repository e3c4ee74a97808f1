#pragma once

#include <string>
#include <vector>

#include "analysis/Sections.h"
#include "tools/OffscreenContext.h"

// The command line of ondrix-snapshot:
//   ondrix-snapshot [options] SCENE OUT.png
//   ondrix-snapshot [options] --out-dir DIR SCENE...

struct SnapshotTurn {
    float degrees;
    float axis[3];  // eye coordinates: x to the right, y up, z towards the viewer
};

struct SnapshotOptions {
    std::vector<int> commands;      // display commands after the load, in order (render/DisplayCommands)
    int width = 700, height = 700;  // the window's view size
    std::vector<SnapshotTurn> turns;
    float zoom = 1.0f;
    int scale = -1;                 // ScaleMode of --scale; -1: the load's default
    int kind = -1;                  // curvature kind of --kind; -1: Gaussian
    int background = 0;             // BackgroundStyle: white, black, gradient
    bool boundsGiven = false;
    double boundMin = 0, boundMax = 0;
    bool pullGiven = false;         // --pull: the draft's pull direction, unit
    double pull[3] = {0, 0, 1};
    double threshold = 0;           // --threshold: the draft's, in degrees; 0: not given
    double radius = 0;              // --radius: the minimum radius; 0: not given
    int substLevel = 0;             // as "-subst" of the window; 0: the scene's own levels
    int samples = 4;                // multisampling, as the window gets it from Mesa
    OffscreenContext::Backend backend = OffscreenContext::Backend::Automatic;
    std::vector<std::string> scenes;
    std::string output;             // picture of the one scene
    std::string outputDir;          // batch: one picture per scene in this folder
    int jobs = 0;                   // batch workers, 0: one per core
    std::vector<SectionPlane> sections;  // --section AXIS=VALUE, in order
    bool combs = false;             // --combs: the sections' curvature combs
    // The options as given, without the scenes, the output, --out-dir and --jobs:
    // a batch worker gets them with its one scene and picture.
    std::vector<std::string> passOn;
    bool help = false;
    bool version = false;
};

// Fills `options` from argv[1 ..]; false with `error` on a bad command line.
bool parseSnapshotOptions(int argc, char** argv, SnapshotOptions* options, std::string* error);
// The display commands that make the view show `list` (words separated by
// commas: shaded, mesh, net, curvature, needles, highlight, reflection, draft,
// isophotes, bands, min-radius), starting
// from the state after a load; false with `error` for an unknown word or a
// combination the View menu cannot show.
bool displayModeCommands(const std::string& list, std::vector<int>* commands, std::string* error);
// The usage text.
std::string snapshotUsage(const char* program);
