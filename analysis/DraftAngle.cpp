/*
 * Measures how far surface normals lean along or against a pull direction, then turns that angle
 * into a band, a colour or per-patch counts. The settings' pull is first made unit and signed by
 * draftPull, because the angle function does not normalise its inputs. draftBandCounts runs each
 * usable sample normal through the angle and band functions, while the ramp blends the same three
 * band colours continuously. Undefined angles are shown as vertical but left out of the counts.
 */
#include "analysis/DraftAngle.h"

#include <cmath>
#include <cstdlib>

#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

DraftSettings draftSettings;

const float* draftBandColour(int band)
{
    static const float colours[DraftBandCount][3] = {
        {0.9f, 0.0f, 0.0f},   // undercut
        {0.95f, 0.85f, 0.0f}, // vertical
        {0.0f, 0.7f, 0.0f},   // positive draft
    };
    // An index outside the bands gets the vertical colour instead of reading past the table.
    return colours[band >= 0 && band < DraftBandCount ? band : DraftVertical];
}

void draftPull(const DraftSettings& s, double out[3])
{
    const double length = std::sqrt(s.pull[0] * s.pull[0] + s.pull[1] * s.pull[1] + s.pull[2] * s.pull[2]);
    const double sign = s.reversed ? -1.0 : 1.0;
    // A zero pull falls back to the z axis, still negated when reversed, so the result stays a
    // unit vector.
    for (int c = 0; c < 3; ++c)
        out[c] = length > 0 ? sign * s.pull[c] / length : (c == 2 ? sign : 0.0);
}

double draftAngleDegrees(const double n[3], const double p[3])
{
    // atan2 of the parts along and across the pull: accurate near 0 and 90 degrees alike.
    const double along = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
    const double cx = n[1] * p[2] - n[2] * p[1], cy = n[2] * p[0] - n[0] * p[2], cz = n[0] * p[1] - n[1] * p[0];
    const double across = std::sqrt(cx * cx + cy * cy + cz * cz);
    // For a unit normal 60 degrees from the pull, along is 0.5 and across about 0.866, which gives
    // 30 degrees.
    return std::atan2(along, across) * (180.0 / 3.14159265358979323846);
}

int draftBandOf(double angle, double threshold)
{
    if (std::isnan(angle))
        return DraftVertical;
    // The limits are not symmetric: with a threshold of 1, an angle of 1 is positive but -1 is
    // still vertical.
    if (angle >= threshold)
        return DraftPositive;
    if (angle < -threshold)
        return DraftUndercut;
    return DraftVertical;
}

bool parsePullDirection(const std::string& text, double out[3])
{
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c;
    double sign = 1;
    // The sign is stripped only from this copy; the number parser below reads t, so "-1,0,0" keeps
    // its minus.
    std::string axis = t;
    if (!axis.empty() && (axis[0] == '-' || axis[0] == '+')) {
        sign = axis[0] == '-' ? -1 : 1;
        axis = axis.substr(1);
    }
    if (axis.size() == 1) {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so 'Y' and 'y' both give
        // index 1 below.
        const char a = char(axis[0] | 0x20);
        if (a >= 'x' && a <= 'z') {
            out[0] = out[1] = out[2] = 0;
            out[a - 'x'] = sign;
            return true;
        }
    }
    double v[3];
    const char* s = t.c_str();
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        v[k] = std::strtod(s, &end);
        // No digits, an infinity or a NaN ends the parse; out is written only on success, so a
        // failed call leaves the caller's vector as it was.
        if (end == s || !std::isfinite(v[k]))
            return false;
        s = end;
        if (k < 2) {
            if (*s != ',')
                return false;
            ++s;
        }
    }
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Rejects trailing text, the zero vector, and components so large that their squares overflow,
    // such as 1e200.
    if (*s != '\0' || !(length > 0) || !std::isfinite(length))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = v[k] / length;
    return true;
}

namespace {

// The flag first makes the first defined angle set both extremes; otherwise the initial zeros
// would pass for measured angles. It must be reset for each patch.
void count(DraftCounts& c, const double n[3], const double pull[3], double threshold, bool& first)
{
    const double angle = draftAngleDegrees(n, pull);
    if (std::isnan(angle))
        return;
    ++c.samples[draftBandOf(angle, threshold)];
    if (first || angle < c.lowest)
        c.lowest = angle;
    if (first || angle > c.highest)
        c.highest = angle;
    first = false;
}

}  // namespace

std::vector<DraftCounts> draftBandCounts(const DraftSettings& settings)
{
    std::vector<DraftCounts> out(size_t(patchCount) + 1);
    double pull[3];
    draftPull(settings, pull);
    for (int i = 1; i <= patchCount; ++i) {
        DraftCounts& c = out[size_t(i)];
        bool first = true;
        const Object* o = patches[i].object;
        // Skipped patches keep their zeroed entry, so indices still match patch numbers.
        if (!o || o->hidden)
            continue;
        if (const auto* mesh = dynamic_cast<const PolygonMesh*>(o)) {
            for (int v = 0; v < mesh->vertexCount; ++v)
                if (mesh->vertices[v].hasFaces) {
                    const double n[3] = {mesh->vertices[v].normal.x, mesh->vertices[v].normal.y,
                                         mesh->vertices[v].normal.z};
                    count(c, n, pull, settings.threshold, first);
                }
            continue;
        }
        const auto* b = dynamic_cast<const Bezier*>(o);
        if (!b || !b->evaluated)
            continue;
        const auto* quad = dynamic_cast<const QuadBezier*>(b);
        // A Bezier patch that is not a quad is taken as triangular, whose sample count follows
        // from the resolution alone.
        const size_t samples = quad ? quad->sampleCount() : TriBezier::sampleCount(b->resolution);
        for (size_t s = 0; s < samples; ++s) {
            if (quad && !quad->sampleKept(s))
                continue;
            const double n[3] = {b->sampleNormals[s].x, b->sampleNormals[s].y, b->sampleNormals[s].z};
            count(c, n, pull, settings.threshold, first);
        }
    }
    return out;
}

void draftRampColour(double angle, double threshold, float rgb[3])
{
    const float* red = draftBandColour(DraftUndercut);
    const float* yellow = draftBandColour(DraftVertical);
    const float* green = draftBandColour(DraftPositive);
    // With threshold 1, an angle of 1 gives t = 0.5, halfway from yellow to green: (0.475, 0.775,
    // 0). A threshold of zero would divide by zero.
    double t = std::isnan(angle) ? 0.0 : angle / (2 * threshold);
    t = t < -1 ? -1 : (t > 1 ? 1 : t);
    const float* to = t < 0 ? red : green;
    const float e = float(std::fabs(t));
    for (int c = 0; c < 3; ++c)
        rgb[c] = (1 - e) * yellow[c] + e * to[c];
}
