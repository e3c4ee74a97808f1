#pragma once

#include <string>
#include <vector>

// Draft angle: the angle between the surface and a pull direction, for the
// moulds that must release a part. A face whose normal points along the pull
// releases (positive draft), one that is parallel to it needs draft
// ("vertical"), one whose normal points against it is an undercut. The angle
// is 90 degrees minus the angle between the unit normal and the pull, exact
// from the samples' normals (as shown, so a flipped scene reads the other side).

struct DraftSettings {
    double pull[3] = {0, 0, 1};  // unit, object coordinates
    bool reversed = false;       // the pull taken the other way
    double threshold = 1.0;      // degrees, > 0
    bool ramp = false;           // a continuous ramp instead of the three bands
};
extern DraftSettings draftSettings;  // kept across loads, like the scale

enum DraftBand { DraftUndercut = 0, DraftVertical = 1, DraftPositive = 2 };
constexpr int DraftBandCount = 3;
// The colours of the bands: red, yellow, green.
const float* draftBandColour(int band);

// The pull as used: unit, negated when reversed.
void draftPull(const DraftSettings& settings, double out[3]);
// The draft angle in degrees, in [-90, 90], of a unit normal for a unit pull.
double draftAngleDegrees(const double normal[3], const double pull[3]);
// At least the threshold: positive; below minus the threshold: undercut; else vertical.
int draftBandOf(double angleDegrees, double threshold);

// "X", "Y", "Z" (either case, with an optional sign) or three numbers "x,y,z"
// not all zero, as a unit vector; false for anything else.
bool parsePullDirection(const std::string& text, double out[3]);

// The samples of every evaluated patch kept by its face (and every mesh
// vertex of some face) in each band, patch by patch (entries 1 .. patchCount;
// entry 0 unused), with the smallest and largest angle met.
struct DraftCounts {
    long samples[DraftBandCount] = {0, 0, 0};
    double lowest = 0, highest = 0;  // degrees; both 0 without samples
};
std::vector<DraftCounts> draftBandCounts(const DraftSettings& settings);

// The colour of a draft angle on the continuous ramp: red at -2 threshold and
// below, yellow at 0, green at 2 threshold and above.
void draftRampColour(double angleDegrees, double threshold, float rgb[3]);
