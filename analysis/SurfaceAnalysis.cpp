/*
 * Holds which single surface analysis is shown and turns it into colours, lines, a key and text.
 * chooseSurfaceAnalysis sets the mode that the other functions switch on. Draft, bands and minimum
 * radius take one path: a small SurfaceField gives a number per sample, gatherField collects them
 * into the shared mesh `gathered`, and drawFieldMesh colours that by a FieldStyle. Isophotes go
 * their own way, since their lines depend on the modelview matrix of the moment.
 */
#include "analysis/SurfaceAnalysis.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "analysis/CurvatureBounds.h"
#include "analysis/DraftAngle.h"
#include "analysis/Isophotes.h"
#include "analysis/MinimumRadius.h"
#include "analysis/PointReading.h"
#include "interrogation/ColourBands.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"
#include "interrogation/Stripes.h"
#include "objects/Object.h"
#include "scene/SceneStore.h"

int surfaceAnalysis = NoSurfaceAnalysis;

namespace {

// `pull` has no default: draftPull must fill it before the field goes to gatherField.
struct DraftField : SurfaceField {
    double pull[3];
    double value(const SamplePoint&, const SampleNormal& n, const CurvatureRecord*, bool) const override
    {
        const double normal[3] = {n.x, n.y, n.z};
        return draftAngleDegrees(normal, pull);
    }
};

// The normalised scale position of the shown kind, as the map colours it.
struct BandField : SurfaceField {
    double value(const SamplePoint&, const SampleNormal&, const CurvatureRecord* c, bool flipped) const override
    {
        // NAN stands for "no value" at a sample without a curvature record; RadiusField does the
        // same.
        if (!c)
            return NAN;
        const double v = curvatureValue(c, 0, curvatureKind);
        // The sign is turned before normalising, because the result is a position on the scale:
        // negating that afterwards would not give the place of -v.
        return normalizeCurvature(flipped && changesSignWithNormal(curvatureKind) ? -v : v);
    }
};

struct RadiusField : SurfaceField {
    double value(const SamplePoint&, const SampleNormal&, const CurvatureRecord* c, bool) const override
    {
        return c ? radiusRatio(*c, minimumRadius) : NAN;
    }
};

FieldMesh gathered;  // reused by every patch

// Appends one band. Calls must run from the lowest band to the highest, with one colour more than
// there are edges.
void addBand(FieldStyle& style, const float* rgb, float alpha = 1)
{
    style.bandColours.insert(style.bandColours.end(), {rgb[0], rgb[1], rgb[2], alpha});
}

float draftThreshold() { return float(draftSettings.threshold); }

void draftRamp(double angle, float rgb[3]) { draftRampColour(angle, draftThreshold(), rgb); }

}  // namespace

void chooseSurfaceAnalysis(int mode, bool toggle)
{
    // A mode out of range leaves everything as it was; 0 is in range and switches the analysis
    // off.
    if (mode < 0 || mode >= SurfaceAnalysisCount)
        return;
    // With DraftAnalysis shown, choosing it again gives NoSurfaceAnalysis when `toggle` is set and
    // keeps it otherwise.
    surfaceAnalysis = (toggle && surfaceAnalysis == mode) ? NoSurfaceAnalysis : mode;
    if (surfaceAnalysis == MinimumRadiusAnalysis)
        ensureMeshCurvatures(false);
    // The analyses exclude the map and the lines, as those exclude one another.
    if (surfaceAnalysis != NoSurfaceAnalysis) {
        // Only the selected group's flags are cleared, although the analysis itself is scene-wide.
        clearGroupFlag(selectedGroup, ShowCurva);
        clearGroupFlag(selectedGroup, ShowHighlight);
        clearGroupFlag(selectedGroup, ShowRefline);
    }
    // This flag mirrors the mode and must change together with it, here and in
    // clearSurfaceAnalysis.
    colourBandsShown = surfaceAnalysis == BandAnalysis;
    sceneDirty = 1;
    reportSurfaceAnalysis();
}

void reportSurfaceAnalysis()
{
    switch (surfaceAnalysis) {
    case DraftAnalysis: {
        double pull[3];
        draftPull(draftSettings, pull);
        long total[DraftBandCount] = {0, 0, 0};
        for (const DraftCounts& c : draftBandCounts(draftSettings))
            for (int b = 0; b < DraftBandCount; ++b)
                total[b] += c.samples[b];
        std::printf("Draft angle: pull (%g, %g, %g), threshold %g degrees: %ld samples with draft, %ld vertical, %ld "
                    "undercut \n",
                    pull[0], pull[1], pull[2], draftSettings.threshold, total[DraftPositive], total[DraftVertical],
                    total[DraftUndercut]);
        break;
    }
    case IsophoteAnalysis:
        std::printf("Isophote step: %g degrees \n", isophoteStep);
        break;
    case BandAnalysis:
        // n edges part the scale into n + 1 bands.
        std::printf("Curvature bands: %d \n", int(colourBandEdges().size()) + 1);
        break;
    case MinimumRadiusAnalysis: {
        long below = 0, total = 0;
        // Starting from INFINITY lets the first real radius win, and fmin passes over a NaN. With
        // no counts at all the line prints "inf".
        double smallest = INFINITY;
        for (const RadiusCounts& c : minimumRadiusCounts(minimumRadius)) {
            below += c.below;
            total += c.total;
            smallest = std::fmin(smallest, c.smallest);
        }
        std::printf("Minimum radius %g: %ld of %ld samples below, smallest radius %g \n", minimumRadius, below, total,
                    smallest);
        break;
    }
    default:
        break;
    }
}

// Unlike chooseSurfaceAnalysis this does not set sceneDirty, so a caller that needs the scene
// recorded anew has to do that itself.
void clearSurfaceAnalysis()
{
    surfaceAnalysis = NoSurfaceAnalysis;
    colourBandsShown = false;
}

bool analysisReplacesSurface() { return surfaceAnalysis == DraftAnalysis || surfaceAnalysis == BandAnalysis; }

void drawSurfaceAnalysis(Object* o)
{
    FieldStyle style;
    switch (surfaceAnalysis) {
    case DraftAnalysis: {
        DraftField field;
        draftPull(draftSettings, field.pull);
        o->gatherField(field, gathered);
        if (draftSettings.ramp) {
            style.rampColour = draftRamp;
        } else {
            // Two edges make three bands: a threshold of 3 gives undercut below -3, vertical from
            // -3 up to 3, and draft from 3 on. The key's rows use the same band order.
            style.bandEdges = {-draftSettings.threshold, draftSettings.threshold};
            for (int b = 0; b < DraftBandCount; ++b)
                addBand(style, draftBandColour(b));
            // An edge belongs to the band above it, as in draftBandOf.
        }
        break;
    }
    case BandAnalysis: {
        BandField field;
        o->gatherField(field, gathered);
        style.bandEdges = colourBandEdges();
        // The loop includes b == size() for the band above the last edge. Each band is looked up
        // by its lower end: edges 0.25 and 0.5 give the lows 0, 0.25 and 0.5.
        for (size_t b = 0; b <= style.bandEdges.size(); ++b) {
            const double low = b == 0 ? 0.0 : style.bandEdges[b - 1];
            float rgb[3];
            colourBandColour(low, style.bandEdges, rgb);
            addBand(style, rgb);
        }
        // The band edges serve a second time as contour levels, so that a dark line runs where two
        // colours meet.
        style.contours = true;
        style.levels.levels = style.bandEdges;
        const float edge[3] = {0.15f, 0.15f, 0.15f};
        std::copy(edge, edge + 3, style.contourColour);
        break;
    }
    case MinimumRadiusAnalysis: {
        RadiusField field;
        o->gatherField(field, gathered);
        // The field is a ratio, not a radius, so the single edge is 1 whatever the minimum is.
        // Below 1 the colour has alpha 0 and the shaded surface stays visible; from 1 on it is
        // opaque red.
        style.bandEdges = {1.0};
        const float red[3] = {0.9f, 0.0f, 0.0f};
        addBand(style, red, 0);
        addBand(style, red);
        style.overlay = true;
        break;
    }
    // Isophotes and no analysis end here, before the drawing call, which would otherwise show what
    // `gathered` held from an earlier patch.
    default:
        return;
    }
    drawFieldMesh(gathered, style);
}

void drawIsophoteLines(Object* o, const double modelview[16])
{
    if (surfaceAnalysis != IsophoteAnalysis)
        return;
    // w = 0 makes the light a direction, which the view's translation does not move.
    Vec4 light{IsophoteLight[0], IsophoteLight[1], IsophoteLight[2], 0};
    toObjectSpace(modelview, &light);
    // A matrix that scales changes the vector's length, so it is brought back to unit length after
    // the transformation.
    const double length = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    const double unit[3] = {light.x / length, light.y / length, light.z / length};
    // Static, so that the storage is kept from one call to the next.
    static std::vector<float> segments;
    isophoteSegments(o, unit, isophoteStep, segments);
    const float black[3] = {0, 0, 0};
    drawLineSegments(segments, black);
}

void drawSurfaceAnalysisKey(const float* textColour)
{
    char lines[3][64];
    const float* colours[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    const float black[3] = {0, 0, 0}, red[3] = {0.9f, 0.0f, 0.0f};
    switch (surfaceAnalysis) {
    case DraftAnalysis:
        if (draftSettings.ramp) {
            // The ramp is labelled over twice the threshold on both sides: 3 degrees reads "draft
            // -6 .. 6 deg". Its one row takes the colour of the vertical band.
            std::snprintf(lines[0], 64, "draft -%g .. %g deg", 2 * draftSettings.threshold,
                          2 * draftSettings.threshold);
            colours[0] = draftBandColour(DraftVertical);
            count = 1;
            break;
        }
        std::snprintf(lines[0], 64, "undercut < -%g deg", draftSettings.threshold);
        std::snprintf(lines[1], 64, "vertical");
        std::snprintf(lines[2], 64, "draft >= %g deg", draftSettings.threshold);
        for (int b = 0; b < DraftBandCount; ++b)
            colours[b] = draftBandColour(b);
        count = 3;
        break;
    case IsophoteAnalysis:
        std::snprintf(lines[0], 64, "isophotes every %g deg", isophoteStep);
        // `textColour` may be null; the sample line then falls back to black.
        colours[0] = textColour ? textColour : black;
        count = 1;
        break;
    case MinimumRadiusAnalysis:
        std::snprintf(lines[0], 64, "radius < %g", minimumRadius);
        colours[0] = red;
        count = 1;
        break;
    // Bands have no key here. Returning before beginOverlay keeps it paired with endOverlay.
    default:
        return;
    }
    beginOverlay();
    // At the upper left: the continuity key takes the lower left.
    const double left = -0.97, step = 0.05;
    glLineWidth(3);
    // Rows are placed upwards, the last at 0.9: with three, undercut is at 0.8, vertical at 0.85
    // and draft at 0.9.
    for (int c = 0; c < count; ++c)
        drawKeyRow(left, 0.9 - (count - 1 - c) * step, colours[c], lines[c], textColour);
    endOverlay();
}

std::string describeAnalysisAt(const PointReading& r)
{
    // Without a known normal there is no angle to give, so the reading gets no addition.
    if (!r.shown || surfaceAnalysis != DraftAnalysis || !r.normalKnown)
        return "";
    double pull[3];
    draftPull(draftSettings, pull);
    const double n[3] = {r.normal.x, r.normal.y, r.normal.z};
    char text[64];
    std::snprintf(text, sizeof text, ", draft %.9g deg", draftAngleDegrees(n, pull));
    return text;
}
