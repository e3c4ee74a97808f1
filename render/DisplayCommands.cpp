/*
 * Turns numeric display commands, and direct calls for colours, hiding, normals and the legend,
 * into changes of the program's shared view state. A command either switches flags of the selected
 * group or changes settings that hold for the whole scene, such as the stripe spacing, the
 * curvature kind and the surface analysis. Functions that change what the curvature colours cover
 * end by applying the curvature bounds again, while plain colour or spacing changes only mark the
 * scene dirty. Group functions that take a number check it first and ignore an invalid one.
 */
#include "render/DisplayCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/ContinuityDrawing.h"
#include "base/NumberText.h"
#include "analysis/CurvatureBounds.h"
#include "analysis/Isophotes.h"
#include "analysis/PointReading.h"
#include "analysis/SurfaceAnalysis.h"
#include "base/Report.h"
#include "interrogation/ColourBands.h"
#include "interrogation/ColourScale.h"
#include "objects/Object.h"
#include "render/Renderer.h"
#include "scene/DetailLevel.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

void runDisplayCommand(int code)
{
    const int s = selectedGroup;
    switch (code) {
    case 201:
        toggleGroupFlag(s, ShowPatch);
        break;
    case 202:
        toggleGroupFlag(s, ShowMesh);
        break;
    case 203:
        toggleGroupFlag(s, ShowPolyPatch);
        break;
    case 204:
        toggleGroupFlag(s, ShowPolyMesh);
        break;
    case 207:
        // The clears follow the toggle whichever way it went.
        toggleGroupFlag(s, ShowCurva);
        // The curvature map, highlight lines and reflection lines exclude one another: each of the
        // three cases clears the other two flags, ShowPolyPatch and the surface analysis. A new
        // picture of this kind needs the same clears here and in 209 and 210.
        clearGroupFlag(s, ShowPolyPatch);
        clearGroupFlag(s, ShowHighlight);
        clearGroupFlag(s, ShowRefline);
        clearSurfaceAnalysis();
        applyCurvatureBounds();
        break;
    case 208:
        toggleGroupFlag(s, ShowCurvaNeedle);
        applyCurvatureBounds();
        break;
    case 209:
        toggleGroupFlag(s, ShowHighlight);
        clearGroupFlag(s, ShowPolyPatch);
        clearGroupFlag(s, ShowCurva);
        clearGroupFlag(s, ShowRefline);
        clearSurfaceAnalysis();
        break;
    case 210:
        toggleGroupFlag(s, ShowRefline);
        clearGroupFlag(s, ShowPolyPatch);
        clearGroupFlag(s, ShowCurva);
        clearGroupFlag(s, ShowHighlight);
        clearSurfaceAnalysis();
        break;
    case FinerStripesCommand:
        // The stripe commands act on the isophote step while isophotes are shown and on the line
        // spacing otherwise, so the same command halves one or the other.
        if (surfaceAnalysis == IsophoteAnalysis)
            scaleIsophoteStep(0.5);
        else
            scaleLineSpacing(0.5);
        break;
    case CoarserStripesCommand:
        if (surfaceAnalysis == IsophoteAnalysis)
            scaleIsophoteStep(2.0);
        else
            scaleLineSpacing(2.0);
        break;
    case DraftCommand:
        chooseSurfaceAnalysis(DraftAnalysis);
        break;
    case IsophotesCommand:
        chooseSurfaceAnalysis(IsophoteAnalysis);
        break;
    case BandsCommand:
        chooseSurfaceAnalysis(BandAnalysis);
        applyCurvatureBounds();
        break;
    case MinimumRadiusCommand:
        chooseSurfaceAnalysis(MinimumRadiusAnalysis);
        break;
    case ContinuityCommand:
        toggleContinuity();
        break;
    case FinerDetailCommand:
    case CoarserDetailCommand:
        // The tracked range is that of the new samples: a shown map takes it.
        if (changeDetail(code == FinerDetailCommand ? 1 : -1) &&
            (testGroupFlag(s, ShowCurva) || testGroupFlag(s, ShowCurvaNeedle)))
            applyCurvatureBounds();
        break;
    case FlipNormalsCommand:
        flipAllNormals();
        break;
    default:
        // Each choice owns a run of consecutive codes, and the offset from its first code is the
        // value stored. The upper bound is exclusive: with a count of 3, offsets 0 to 2 are
        // accepted.
        if (code >= CurvatureKindCommand && code < CurvatureKindCommand + CurvatureKindCount) {
            curvatureKind = code - CurvatureKindCommand;
            applyCurvatureBounds();
        } else if (code >= ScaleModeCommand && code < ScaleModeCommand + ScaleModeCount) {
            scaleMode = code - ScaleModeCommand;
            applyCurvatureBounds();
        } else if (code >= BandChoiceCommand && code < BandChoiceCommand + BandChoiceCount) {
            // A band choice leaves the curvature bounds alone, so a redraw and a new report are
            // enough.
            bandChoice = code - BandChoiceCommand;
            sceneDirty = 1;
            reportSurfaceAnalysis();
        }
        // Anything else, 512 (toggleSmooth) included, does nothing: smooth
        // shading stays as the load set it.
        break;
    }
}

double finestLineSpacing()
{
    // A scene unit is zoom * height / (2 viewSize) pixels on screen.
    const double pixels = double(zoomFactor) * (windowHeight > 0 ? windowHeight : 1) / (2.0 * double(viewSize));
    // A viewSize of zero makes the quotient infinite or NaN; the test catches both and falls back
    // to MinLineSpacing. At zoom 1, height 800 and viewSize 10 a unit covers 40 pixels, giving
    // FinestStripePixels / 40.
    const double finest = std::isfinite(pixels) && pixels > 0 ? FinestStripePixels / pixels : MinLineSpacing;
    return std::max(finest, MinLineSpacing);
}

void scaleLineSpacing(double factor)
{
    const double spacing = lineSpacing * factor;
    const bool finer = factor < 1;
    // A step is taken whole or refused, never clamped to the limit: halving 1.0 when the finest is
    // 0.6 leaves 1.0. Coarser steps skip the zoom limit, so a spacing that became too fine after
    // zooming out can still be widened.
    if (spacing <= MaxLineSpacing && (!finer || spacing >= finestLineSpacing()))
        lineSpacing = spacing;
    char text[32];
    std::printf("Line spacing: %s%s \n", formatSignificant(lineSpacing, ShownDigits, text, sizeof text),
                finer && lineSpacing != spacing ? " (the finest at this zoom)" : "");
    // The text comes from the formatting call inside the printf above, so this report has to
    // follow it.
    if (lineSpacing != spacing)
        report("Note: the line spacing is at its %s, %s; it stays \n", finer ? "finest" : "coarsest", text);
    sceneDirty = 1;
}

void setGroupColour(float red, float green, float blue)
{
    // Group 0 stands for the whole model here: with groupCount 3 it recolours entries 0 to 3,
    // whereas selecting group 2 recolours only entry 2.
    const int first = (selectedGroup == 0 && groupCount > 0) ? 0 : selectedGroup;
    const int last = (selectedGroup == 0 && groupCount > 0) ? groupCount : selectedGroup;
    for (int g = first; g <= last; ++g) {
        groupColour[g][0] = red;
        groupColour[g][1] = green;
        groupColour[g][2] = blue;
    }
    sceneDirty = 1;
}

void flipAllNormals()
{
    for (int i = 1; i <= patchCount; ++i)
        patches[i].object->flipNormal();
    // Records the parity of whole-model flips, so a second call restores it; groupFlipped is not
    // touched.
    normalsFlipped = !normalsFlipped;
    applyCurvatureBounds();
}

std::string viewStateText()
{
    char spacing[32], level[48] = "";
    int lowest = 0, highest = 0;
    detailLevelRange(&lowest, &highest);
    if (lowest >= 0 && lowest == highest)
        std::snprintf(level, sizeof level, "Level %d  ", lowest);
    else if (lowest >= 0)
        std::snprintf(level, sizeof level, "Levels %d-%d  ", lowest, highest);
    // The std::string operand is needed because a char array and a literal cannot be added. With
    // levels 1 to 3 and 12 patches the text reads "Levels 1-3  Stripes ", the spacing, then "  12
    // patches"; a negative lowest level leaves the first part out.
    std::string text = level + std::string("Stripes ") + formatSignificant(lineSpacing, ShownDigits, spacing, sizeof spacing);
    // The whole model's count, as the load's line gives it: a part read in full shows it.
    if (patchCount > 0)
        text += "  " + std::to_string(patchCount) + (patchCount == 1 ? " patch" : " patches");
    return text;
}

// Groups run from 0 to groupCount inclusive, so groupCount 4 admits five numbers; the capacity
// test keeps the index inside the per-group arrays.
static bool validGroup(int group) { return group >= 0 && group <= groupCount && group < groupCapacity; }

// The reading stays only where it can still be read.
static void forgetHiddenReading()
{
    if (pointReading.shown && !patchShown(pointReading.patch))
        pointReading = PointReading{};
    // A measure needs its first point.
    if (!pointReading.shown || (secondReading.shown && !patchShown(secondReading.patch)))
        secondReading = PointReading{};
}

void setGroupHiddenState(int group, bool hidden)
{
    if (!validGroup(group))
        return;
    // Set before forgetHiddenReading, which asks whether the patches that were read are still
    // shown.
    groupHidden[group] = hidden ? 1 : 0;
    forgetHiddenReading();
    applyCurvatureBounds();
}

void isolateGroup(int group)
{
    if (!validGroup(group))
        return;
    // Overwrites every group's earlier hidden state, group 0 included: isolating 2 of 3 hides 0, 1
    // and 3. The check above keeps an invalid number from hiding them all.
    for (int g = 0; g <= groupCount && g < groupCapacity; ++g)
        groupHidden[g] = g == group ? 0 : 1;
    forgetHiddenReading();
    applyCurvatureBounds();
}

// Unlike setGroupColour, group 0 means only its own entry here, and the selection plays no part.
void setOneGroupColour(int group, float red, float green, float blue)
{
    if (!validGroup(group))
        return;
    groupColour[group][0] = red;
    groupColour[group][1] = green;
    groupColour[group][2] = blue;
    sceneDirty = 1;
}

void flipGroupNormals(int group)
{
    if (!validGroup(group))
        return;
    for (int i = 1; i <= patchCount; ++i)
        if (patches[i].group == group && patches[i].object)
            patches[i].object->flipNormal();
    // Toggles even when no patch belongs to the group, and independently of normalsFlipped.
    groupFlipped[group] = !groupFlipped[group];
    applyCurvatureBounds();
}

void resetLegendStops()
{
    // Spreads the stops evenly from 0 to 1; five stops would give 0, 0.25, 0.5, 0.75 and 1.
    // Without the cast, integer division would make every stop but the last 0.
    for (int k = 0; k < RampStopCount; ++k)
        rampStops[k] = double(k) / (RampStopCount - 1);
    applyCurvatureBounds();
}
