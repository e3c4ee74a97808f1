#include "objects/TrimRegion.h"

#include <algorithm>
#include <cmath>

namespace {

struct Segment {
    TrimPoint a, b;
};

template <class F>
void forEachSegment(const TrimRegion& region, F f)
{
    for (const auto& curve : region.curves)
        for (size_t k = 1; k < curve.size(); ++k)
            f(Segment{curve[k - 1], curve[k]});
}

// The ray from (s, t) towards +s crosses the segment (half-open in t, so a ray
// through a shared end point counts it once).
inline bool crossesRay(const Segment& g, double s, double t)
{
    if ((g.a.t > t) == (g.b.t > t))
        return false;
    const double x = g.a.s + (t - g.a.t) * (g.b.s - g.a.s) / (g.b.t - g.a.t);
    return x > s;
}

inline double distanceToSegment(const Segment& g, double s, double t)
{
    const double ds = g.b.s - g.a.s, dt = g.b.t - g.a.t;
    const double length2 = ds * ds + dt * dt;
    double f = 0.0;
    if (length2 > 0.0)
        f = std::clamp(((s - g.a.s) * ds + (t - g.a.t) * dt) / length2, 0.0, 1.0);
    return std::hypot(s - (g.a.s + f * ds), t - (g.a.t + f * dt));
}

struct Box {
    double sMin, sMax, tMin, tMax;
};

inline Box boxOf(const TrimWindow& w)
{
    return Box{std::min(w.s0, w.s1), std::max(w.s0, w.s1), std::min(w.t0, w.t1), std::max(w.t0, w.t1)};
}

// Liang-Barsky: whether any part of the segment lies in the closed box.
bool segmentMeetsBox(const Segment& g, const Box& box)
{
    double lo = 0.0, hi = 1.0;
    const double ds = g.b.s - g.a.s, dt = g.b.t - g.a.t;
    auto clip = [&](double p, double q) {
        // Keeps the part of the segment where p f <= q.
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        return lo <= hi;
    };
    return clip(-ds, g.a.s - box.sMin) && clip(ds, box.sMax - g.a.s) && clip(-dt, g.a.t - box.tMin) &&
           clip(dt, box.tMax - g.a.t);
}

bool insideByParity(const TrimRegion& region, double s, double t)
{
    bool inside = false;
    forEachSegment(region, [&](const Segment& g) {
        if (crossesRay(g, s, t))
            inside = !inside;
    });
    return inside;
}

}  // namespace

void joinCurveEnds(TrimRegion& region, double distance)
{
    std::vector<TrimPoint*> ends;
    for (auto& curve : region.curves)
        if (!curve.empty()) {
            ends.push_back(&curve.front());
            ends.push_back(&curve.back());
        }
    // Each end not yet joined takes every other free end within reach (the
    // other end of a closed edge too) to its own position.
    std::vector<bool> joined(ends.size(), false);
    for (size_t a = 0; a < ends.size(); ++a) {
        if (joined[a])
            continue;
        joined[a] = true;
        for (size_t b = a + 1; b < ends.size(); ++b)
            if (!joined[b] && std::hypot(ends[a]->s - ends[b]->s, ends[a]->t - ends[b]->t) <= distance) {
                *ends[b] = *ends[a];
                joined[b] = true;
            }
    }
}

double trimDistance(const TrimRegion& region, double s, double t)
{
    double d = INFINITY;
    forEachSegment(region, [&](const Segment& g) { d = std::min(d, distanceToSegment(g, s, t)); });
    if (d <= region.tolerance)
        return 0.0;
    return insideByParity(region, s, t) ? d : -d;
}

TrimCover classifyWindow(const TrimRegion& region, const TrimWindow& window)
{
    Box box = boxOf(window);
    const double tol = region.tolerance;
    // The boundary may run along the window's own sides (seams, untrimmed
    // edges): only a boundary that enters the window's interior cuts it.
    box = Box{box.sMin + tol, box.sMax - tol, box.tMin + tol, box.tMax - tol};
    bool crossed = false;
    if (box.sMin <= box.sMax && box.tMin <= box.tMax)
        forEachSegment(region, [&](const Segment& g) { crossed = crossed || segmentMeetsBox(g, box); });
    if (crossed)
        return TrimCover::Crossed;
    const double s = 0.5 * (window.s0 + window.s1), t = 0.5 * (window.t0 + window.t1);
    return trimDistance(region, s, t) >= 0.0 ? TrimCover::Inside : TrimCover::Outside;
}

void fillSampleTrim(const TrimRegion& region, const TrimWindow& window, int N, double* out)
{
    const Box box = boxOf(window);
    // Distances matter only where a cell's corners differ in sign, that is
    // within a cell's size of the boundary; further away the sign is enough.
    const double cell = std::max(box.sMax - box.sMin, box.tMax - box.tMin) / N;
    const double reach = 2.0 * cell + region.tolerance;
    const Box nearBox{box.sMin - reach, box.sMax + reach, box.tMin - reach, box.tMax + reach};
    std::vector<Segment> nearby, band;
    forEachSegment(region, [&](const Segment& g) {
        if (segmentMeetsBox(g, nearBox))
            nearby.push_back(g);
        // Rays from the samples run along +s at t within the window's rows.
        if (std::max(g.a.t, g.b.t) >= box.tMin && std::min(g.a.t, g.b.t) <= box.tMax &&
            std::max(g.a.s, g.b.s) >= box.sMin)
            band.push_back(g);
    });
    auto along = [N](double a, double b, int i) { return i == N ? b : a + (b - a) * (double(i) / N); };
    for (int i = 0; i <= N; ++i) {
        const double s = along(window.s0, window.s1, i);
        for (int j = 0; j <= N; ++j) {
            const double t = along(window.t0, window.t1, j);
            double d = reach;
            for (const Segment& g : nearby)
                d = std::min(d, distanceToSegment(g, s, t));
            bool inside = false;
            for (const Segment& g : band)
                if (crossesRay(g, s, t))
                    inside = !inside;
            double value = inside ? d : -d;
            if (d <= region.tolerance)
                value = 0.0;
            out[size_t(i) * size_t(N + 1) + size_t(j)] = value;
        }
    }
}
