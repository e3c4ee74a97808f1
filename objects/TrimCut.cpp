#include "objects/TrimCut.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

std::vector<std::vector<TrimPoint>> trimLoops(const TrimRegion& region)
{
    // Each curve's ends by their exact coordinates.
    using Key = std::pair<double, double>;
    std::multimap<Key, std::pair<size_t, bool>> ends;  // curve, at its start
    const auto& curves = region.curves;
    for (size_t c = 0; c < curves.size(); ++c) {
        if (curves[c].size() < 2)
            continue;
        ends.insert({Key{curves[c].front().s, curves[c].front().t}, {c, true}});
        ends.insert({Key{curves[c].back().s, curves[c].back().t}, {c, false}});
    }
    std::vector<char> used(curves.size(), 0);
    std::vector<std::vector<TrimPoint>> loops;
    for (size_t first = 0; first < curves.size(); ++first) {
        if (used[first] || curves[first].size() < 2)
            continue;
        std::vector<TrimPoint> loop(curves[first].begin(), curves[first].end());
        used[first] = 1;
        const Key start{loop.front().s, loop.front().t};
        for (;;) {
            const Key end{loop.back().s, loop.back().t};
            if (end == start)
                break;
            // An unused curve that starts or ends here, taken in the direction that continues the chain.
            auto range = ends.equal_range(end);
            bool found = false;
            for (auto it = range.first; it != range.second; ++it) {
                const size_t c = it->second.first;
                if (used[c])
                    continue;
                used[c] = 1;
                const auto& curve = curves[c];
                if (it->second.second)
                    loop.insert(loop.end(), curve.begin() + 1, curve.end());
                else
                    loop.insert(loop.end(), curve.rbegin() + 1, curve.rend());
                found = true;
                break;
            }
            if (!found)
                break;  // closed by a straight line
        }
        if (loop.size() >= 2 && loop.front().s == loop.back().s && loop.front().t == loop.back().t)
            loop.pop_back();
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

namespace {

// Integer coordinates: a cell is CellUnits wide, so that the cells' corners
// and the corners of their quarters down to many splits are exact.
constexpr cInt CellUnits = cInt(1) << 20;
// Far beyond any patch; keeps the coordinates in Clipper's range.
constexpr double FarLimit = double(cInt(1) << 55);

struct IntBox {
    cInt x0, y0, x1, y1;
};

IntBox boxOf(const Path& p)
{
    IntBox b{p[0].X, p[0].Y, p[0].X, p[0].Y};
    for (const IntPoint& q : p) {
        b.x0 = std::min(b.x0, q.X), b.x1 = std::max(b.x1, q.X);
        b.y0 = std::min(b.y0, q.Y), b.y1 = std::max(b.y1, q.Y);
    }
    return b;
}

Path squarePath(cInt x0, cInt y0, cInt x1, cInt y1) { return Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// (b - a) x (c - a), exact: the points of one cell differ by at most a cell.
inline long double crossOf(const IntPoint& a, const IntPoint& b, const IntPoint& c)
{
    return (long double)(b.X - a.X) * (long double)(c.Y - a.Y) - (long double)(b.Y - a.Y) * (long double)(c.X - a.X);
}

inline bool samePoint(const IntPoint& a, const IntPoint& b) { return a.X == b.X && a.Y == b.Y; }

// Whether p lies in the closed triangle abc (counter-clockwise).
inline bool inTriangle(const IntPoint& p, const IntPoint& a, const IntPoint& b, const IntPoint& c)
{
    return crossOf(a, b, p) >= 0 && crossOf(b, c, p) >= 0 && crossOf(c, a, p) >= 0;
}

// Whether the open segments ab and cd cross or touch away from shared ends.
bool segmentsMeet(const IntPoint& a, const IntPoint& b, const IntPoint& c, const IntPoint& d)
{
    if (samePoint(a, c) || samePoint(a, d) || samePoint(b, c) || samePoint(b, d))
        return false;
    const long double d1 = crossOf(a, b, c), d2 = crossOf(a, b, d), d3 = crossOf(c, d, a), d4 = crossOf(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSegment = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
        return std::min(p.X, q.X) <= r.X && r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y &&
               r.Y <= std::max(p.Y, q.Y);
    };
    return (d1 == 0 && onSegment(a, b, c)) || (d2 == 0 && onSegment(a, b, d)) || (d3 == 0 && onSegment(c, d, a)) ||
           (d4 == 0 && onSegment(c, d, b));
}

// Joins each hole to the outline by a cut (a bridge walked both ways) from a
// vertex of the hole to a vertex of the outline that sees it, so that one
// weakly simple polygon remains. Holes from the rightmost in.
Path bridgeHoles(Path outline, std::vector<Path> holes)
{
    std::sort(holes.begin(), holes.end(), [](const Path& a, const Path& b) {
        return boxOf(a).x1 > boxOf(b).x1;
    });
    for (size_t h = 0; h < holes.size(); ++h) {
        const Path& hole = holes[h];
        // Candidate pairs nearest first; the first whose bridge meets no edge.
        struct Pair {
            long double distance;
            size_t hi, oi;
        };
        std::vector<Pair> pairs;
        for (size_t i = 0; i < hole.size(); ++i)
            for (size_t j = 0; j < outline.size(); ++j) {
                const long double dx = (long double)(hole[i].X - outline[j].X),
                                  dy = (long double)(hole[i].Y - outline[j].Y);
                pairs.push_back(Pair{dx * dx + dy * dy, i, j});
            }
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
        auto clear = [&](const IntPoint& a, const IntPoint& b) {
            auto crossesRing = [&](const Path& ring) {
                for (size_t k = 0; k < ring.size(); ++k)
                    if (segmentsMeet(a, b, ring[k], ring[(k + 1) % ring.size()]))
                        return true;
                return false;
            };
            if (crossesRing(outline))
                return false;
            for (size_t k = h; k < holes.size(); ++k)
                if (crossesRing(holes[k]))
                    return false;
            return true;
        };
        size_t hi = 0, oi = 0;
        for (const Pair& p : pairs)
            if (clear(hole[p.hi], outline[p.oi])) {
                hi = p.hi, oi = p.oi;
                break;
            }
        // outline[0 .. oi], hole[hi ..] round to hole[hi], outline[oi ..].
        Path joined(outline.begin(), outline.begin() + ptrdiff_t(oi) + 1);
        for (size_t k = 0; k <= hole.size(); ++k)
            joined.push_back(hole[(hi + k) % hole.size()]);
        joined.insert(joined.end(), outline.begin() + ptrdiff_t(oi), outline.end());
        outline = std::move(joined);
    }
    return outline;
}

// Ear clipping of a weakly simple counter-clockwise polygon; `emit` gets the
// three corners of each triangle, counter-clockwise.
template <class Emit>
void earClip(Path ring, Emit emit)
{
    std::vector<size_t> next(ring.size()), prev(ring.size());
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        next[i] = (i + 1) % n, prev[i] = (i + n - 1) % n;
    size_t i = 0, tried = 0;
    while (n > 3) {
        const size_t a = prev[i], c = next[i];
        bool ear = crossOf(ring[a], ring[i], ring[c]) > 0;
        if (ear)
            for (size_t k = next[c]; k != a; k = next[k]) {
                const IntPoint& p = ring[k];
                if (samePoint(p, ring[a]) || samePoint(p, ring[i]) || samePoint(p, ring[c]))
                    continue;
                if (inTriangle(p, ring[a], ring[i], ring[c])) {
                    ear = false;
                    break;
                }
            }
        // Where no ear is left (rounding in a degenerate ring) the rest goes as it is.
        if (ear || tried > n) {
            if (crossOf(ring[a], ring[i], ring[c]) > 0)
                emit(ring[a], ring[i], ring[c]);
            next[a] = c, prev[c] = a;
            --n;
            i = c;
            tried = 0;
            continue;
        }
        i = next[i];
        ++tried;
    }
    const size_t a = prev[i], c = next[i];
    if (crossOf(ring[a], ring[i], ring[c]) > 0)
        emit(ring[a], ring[i], ring[c]);
}

class Cutter {
public:
    Cutter(int N, TrimCut& out) : N_(N), out_(out) {}

    // The face's part of the patch square, and the boxes of its rings.
    void setRegion(Paths region)
    {
        region_ = std::move(region);
        boxes_.clear();
        for (const Path& p : region_)
            boxes_.push_back(boxOf(p));
    }

    void cutCell(cInt x0, cInt y0, cInt x1, cInt y1)
    {
        ClipperLib::Clipper clipper(ClipperLib::ioStrictlySimple);
        for (size_t k = 0; k < region_.size(); ++k) {
            const IntBox& b = boxes_[k];
            if (b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1)
                continue;  // neither crosses nor holds the cell
            clipper.AddPath(region_[k], ClipperLib::ptSubject, true);
        }
        clipper.AddPath(squarePath(x0, y0, x1, y1), ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero))
            return;
        for (int k = 0; k < tree.ChildCount(); ++k) {
            const ClipperLib::PolyNode* outer = tree.Childs[k];
            Path ring = outer->Contour;
            if (ClipperLib::Area(ring) < 0)
                std::reverse(ring.begin(), ring.end());
            std::vector<Path> holes;
            for (const ClipperLib::PolyNode* hole : outer->Childs) {
                Path h = hole->Contour;
                if (ClipperLib::Area(h) > 0)
                    std::reverse(h.begin(), h.end());
                holes.push_back(std::move(h));
                // Islands inside holes go on as pieces of their own.
                for (const ClipperLib::PolyNode* island : hole->Childs)
                    islands_.push_back(island);
            }
            triangulate(holes.empty() ? std::move(ring) : bridgeHoles(std::move(ring), std::move(holes)));
        }
        while (!islands_.empty()) {
            const ClipperLib::PolyNode* island = islands_.back();
            islands_.pop_back();
            Path ring = island->Contour;
            if (ClipperLib::Area(ring) < 0)
                std::reverse(ring.begin(), ring.end());
            std::vector<Path> holes;
            for (const ClipperLib::PolyNode* hole : island->Childs) {
                Path h = hole->Contour;
                if (ClipperLib::Area(h) > 0)
                    std::reverse(h.begin(), h.end());
                holes.push_back(std::move(h));
                for (const ClipperLib::PolyNode* inner : hole->Childs)
                    islands_.push_back(inner);
            }
            triangulate(holes.empty() ? std::move(ring) : bridgeHoles(std::move(ring), std::move(holes)));
        }
    }

    void keepCell(int s, int t)
    {
        const unsigned a = sample(s, t), b = sample(s + 1, t), c = sample(s + 1, t + 1), d = sample(s, t + 1);
        out_.triangles.insert(out_.triangles.end(), {a, b, c, a, c, d});
    }

private:
    unsigned sample(int s, int t) const { return unsigned(size_t(s) * size_t(N_ + 1) + size_t(t)); }

    unsigned vertex(const IntPoint& p)
    {
        if (p.X % CellUnits == 0 && p.Y % CellUnits == 0)
            return sample(int(p.X / CellUnits), int(p.Y / CellUnits));
        const auto key = std::make_pair(p.X, p.Y);
        auto it = cutIndex_.find(key);
        if (it != cutIndex_.end())
            return it->second;
        const unsigned index = unsigned(out_.sampleCount + out_.cuts.size());
        const double scale = double(N_) * double(CellUnits);
        out_.cuts.push_back(TrimPoint{double(p.X) / scale, double(p.Y) / scale});
        cutIndex_.emplace(key, index);
        return index;
    }

    void triangulate(Path ring)
    {
        if (ring.size() < 3)
            return;
        earClip(std::move(ring), [this](const IntPoint& a, const IntPoint& b, const IntPoint& c) {
            out_.triangles.insert(out_.triangles.end(), {vertex(a), vertex(b), vertex(c)});
        });
    }

    struct PairHash {
        size_t operator()(const std::pair<cInt, cInt>& k) const
        {
            return std::hash<long long>()(k.first * 1000003LL) ^ std::hash<long long>()(k.second);
        }
    };

    int N_;
    TrimCut& out_;
    Paths region_;
    std::vector<IntBox> boxes_;
    std::vector<const ClipperLib::PolyNode*> islands_;
    std::unordered_map<std::pair<cInt, cInt>, unsigned, PairHash> cutIndex_;
};

// Marks the cells that segment ab passes through or touches (columns, then
// the rows of the segment's part in each column).
void markCells(const IntPoint& a, const IntPoint& b, int N, std::vector<char>& crossed)
{
    // A segment along a cell line cuts no cell.
    if ((a.X == b.X && a.X % CellUnits == 0) || (a.Y == b.Y && a.Y % CellUnits == 0))
        return;
    auto cellOf = [N](cInt x) {
        return int(std::clamp<cInt>(x < 0 ? -1 : x / CellUnits, 0, N - 1));
    };
    const cInt xLo = std::min(a.X, b.X), xHi = std::max(a.X, b.X);
    const cInt total = cInt(N) * CellUnits;
    if (xHi < 0 || xLo > total || std::max(a.Y, b.Y) < 0 || std::min(a.Y, b.Y) > total)
        return;
    for (int c = cellOf(xLo); c <= cellOf(xHi); ++c) {
        // The segment's t range over the column [c, c + 1] (closed).
        const double cx0 = std::max<double>(double(xLo), double(c) * CellUnits),
                     cx1 = std::min<double>(double(xHi), double(c + 1) * CellUnits);
        double y0, y1;
        if (a.X == b.X) {
            y0 = double(std::min(a.Y, b.Y)), y1 = double(std::max(a.Y, b.Y));
        } else {
            const double slope = double(b.Y - a.Y) / double(b.X - a.X);
            const double ya = double(a.Y) + (cx0 - double(a.X)) * slope, yb = double(a.Y) + (cx1 - double(a.X)) * slope;
            y0 = std::min(ya, yb) - 1.0, y1 = std::max(ya, yb) + 1.0;
        }
        const int r0 = cellOf(cInt(std::floor(y0))), r1 = cellOf(cInt(std::floor(y1)));
        for (int r = r0; r <= r1; ++r)
            crossed[size_t(c) * size_t(N) + size_t(r)] = 1;
        // A column line or row line touched exactly: the neighbours share it.
        if (cx0 == double(c) * CellUnits && c > 0)
            for (int r = r0; r <= r1; ++r)
                crossed[size_t(c - 1) * size_t(N) + size_t(r)] = 1;
    }
}

}  // namespace

TrimCut cutTrimmedCells(const std::vector<std::vector<TrimPoint>>& loops, const TrimWindow& window, int N,
                        const double* sampleTrim)
{
    TrimCut out;
    out.sampleCount = (size_t(N) + 1) * (size_t(N) + 1);
    const double scale = double(N) * double(CellUnits);
    const double ds = window.s1 - window.s0, dt = window.t1 - window.t0;
    if (N < 1 || ds == 0.0 || dt == 0.0)
        return out;
    // The loops in the patch's integer square, [0, N CellUnits] on both sides.
    Paths loopPaths;
    for (const auto& loop : loops) {
        Path path;
        path.reserve(loop.size());
        for (const TrimPoint& p : loop) {
            const double x = std::clamp((p.s - window.s0) / ds * scale, -FarLimit, FarLimit);
            const double y = std::clamp((p.t - window.t0) / dt * scale, -FarLimit, FarLimit);
            const IntPoint q{cInt(std::llround(x)), cInt(std::llround(y))};
            if (path.empty() || !samePoint(path.back(), q))
                path.push_back(q);
        }
        if (path.size() >= 3)
            loopPaths.push_back(std::move(path));
    }
    const cInt side = cInt(N) * CellUnits;
    Paths region;
    {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(loopPaths, ClipperLib::ptSubject, true);
        clipper.AddPath(squarePath(0, 0, side, side), ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctIntersection, region, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
    }
    if (region.empty())
        return out;

    std::vector<char> crossed(size_t(N) * size_t(N), 0);
    for (const Path& ring : region)
        for (size_t k = 0; k < ring.size(); ++k)
            markCells(ring[k], ring[(k + 1) % ring.size()], N, crossed);

    Cutter cutter(N, out);
    cutter.setRegion(std::move(region));
    const size_t side1 = size_t(N) + 1;
    for (int s = 0; s < N; ++s)
        for (int t = 0; t < N; ++t) {
            if (crossed[size_t(s) * size_t(N) + size_t(t)]) {
                cutter.cutCell(cInt(s) * CellUnits, cInt(t) * CellUnits, cInt(s + 1) * CellUnits,
                               cInt(t + 1) * CellUnits);
                continue;
            }
            // No boundary in the cell: its corner farthest from the boundary says on which side it is.
            double far = 0.0;
            for (int c = 0; c < 4; ++c) {
                const double d = sampleTrim[size_t(s + (c & 1)) * side1 + size_t(t + (c >> 1))];
                if (std::fabs(d) > std::fabs(far))
                    far = d;
            }
            if (far >= 0.0)
                cutter.keepCell(s, t);
        }
    return out;
}
