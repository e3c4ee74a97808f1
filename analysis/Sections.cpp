#include "analysis/Sections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "objects/PatchDerivatives.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "objects/TrimRegion.h"
#include "scene/SceneStore.h"

namespace {

double dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 cross3(const Vec4& a, const Vec4& b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
Vec4 minus(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
Vec4 scaled(const Vec4& a, double f) { return Vec4{a.x * f, a.y * f, a.z * f, a.w}; }
double length3(const Vec4& a) { return std::sqrt(dot3(a, a)); }

// A point of a patch's cut before the pieces are joined: where it is, its
// parameter and the surface's derivatives there (none on a mesh).
struct RawPoint {
    Vec4 point;
    SurfaceJet jet;
    bool hasJet;
    double u, v;
    int patch;
    double trim;  // signed distance from a trimmed face's boundary (>= 0 kept)
};

struct Piece {
    std::vector<RawPoint> points;
    bool closed = false;
};

// The cut of one object: its points and the segments between them, each
// point in at most two segments (a crossing lies on one edge, shared by at
// most two cells).
struct Trace {
    std::vector<RawPoint> points;
    std::vector<std::pair<int, int>> segments;
};

// Joins a trace's segments into chains: open ones from their ends first,
// then the loops that remain.
// Points at one place (within `same`) follow each other only once: a plane
// through a pole meets the edge that collapses into it in many cells.
void chainTrace(const Trace& trace, double same, std::vector<Piece>* pieces)
{
    const size_t n = trace.points.size();
    std::vector<int> next(2 * n, -1);  // two neighbour slots a point
    for (const auto& s : trace.segments) {
        for (int k = 0; k < 2; ++k) {
            const int a = k ? s.second : s.first, b = k ? s.first : s.second;
            int* slot = &next[2 * size_t(a)];
            if (slot[0] < 0)
                slot[0] = b;
            else if (slot[1] < 0)
                slot[1] = b;
        }
    }
    std::vector<char> seen(n, 0);
    auto degree = [&](size_t i) { return int(next[2 * i] >= 0) + int(next[2 * i + 1] >= 0); };
    auto walk = [&](size_t start, bool closed) {
        Piece piece;
        piece.closed = closed;
        int previous = -1, at = int(start);
        while (at >= 0 && !seen[size_t(at)]) {
            seen[size_t(at)] = 1;
            const RawPoint& p = trace.points[size_t(at)];
            const bool finite = std::isfinite(p.point.x) && std::isfinite(p.point.y) && std::isfinite(p.point.z);
            if (finite && (piece.points.empty() || length3(minus(p.point, piece.points.back().point)) > same))
                piece.points.push_back(p);
            const int a = next[2 * size_t(at)], b = next[2 * size_t(at) + 1];
            const int following = a >= 0 && a != previous && !seen[size_t(a)] ? a : (b >= 0 && b != previous && !seen[size_t(b)] ? b : -1);
            previous = at;
            at = following;
        }
        if (piece.closed && piece.points.size() > 1 &&
            length3(minus(piece.points.front().point, piece.points.back().point)) <= same)
            piece.points.pop_back();
        if (piece.points.size() >= 2)
            pieces->push_back(std::move(piece));
    };
    for (size_t i = 0; i < n; ++i)
        if (!seen[i] && degree(i) == 1)
            walk(i, false);
    for (size_t i = 0; i < n; ++i)
        if (!seen[i] && degree(i) == 2)
            walk(i, true);
}

// Tracing one patch against the plane.
class PatchTracer {
public:
    PatchTracer(const Object* object, const SamplePoint* samples, int patch, bool triangular,
                const SectionPlane& plane, double size, int density, const QuadBezier* trimmed)
        : object(object), samples(samples), patch(patch), triangular(triangular), plane(plane), size(size),
          density(density), trimmed(trimmed)
    {
        if (!trimmed)
            return;
        const TrimWindow& w = trimmed->trimWindow;
        const double pad = trimmed->trimRegion->tolerance;
        const double sLo = std::min(w.s0, w.s1) - pad, sHi = std::max(w.s0, w.s1) + pad;
        const double tLo = std::min(w.t0, w.t1) - pad, tHi = std::max(w.t0, w.t1) + pad;
        for (const std::vector<TrimPoint>& curve : trimmed->trimRegion->curves)
            for (size_t k = 0; k + 1 < curve.size(); ++k) {
                const TrimPoint &p = curve[k], &q = curve[k + 1];
                if (std::max(p.s, q.s) < sLo || std::min(p.s, q.s) > sHi || std::max(p.t, q.t) < tLo ||
                    std::min(p.t, q.t) > tHi)
                    continue;
                nearBoundary.push_back(BoundarySegment{p.s, p.t, q.s, q.t});
            }
    }

    // The crossing on the sample edge from a to b, whose distances fa, fb lie
    // on the two sides (fa >= 0 > fb or the reverse); its point index.
    int crossing(size_t a, size_t b, double ua, double va, double fa, double ub, double vb, double fb)
    {
        const uint64_t key = uint64_t(std::min(a, b)) << 32 | uint64_t(std::max(a, b));
        auto found = crossings.find(key);
        if (found != crossings.end())
            return found->second;
        // Always from the lower sample, so that the result does not depend on
        // which cell asked first.
        if (b < a) {
            std::swap(a, b);
            std::swap(ua, ub);
            std::swap(va, vb);
            std::swap(fa, fb);
        }
        RawPoint p = onEdge(ua, va, fa, ub, vb, fb);
        if (!p.hasJet) {  // no exact surface there: the samples' edge
            const SamplePoint &sa = samples[a], &sb = samples[b];
            const double f = fa == fb ? 0.5 : std::clamp(fa / (fa - fb), 0.0, 1.0);
            p.point = Vec4{sa.x + f * (sb.x - sa.x), sa.y + f * (sb.y - sa.y), sa.z + f * (sb.z - sa.z), 1};
        }
        const int index = int(trace.points.size());
        trace.points.push_back(p);
        crossings.emplace(key, index);
        return index;
    }

    // A segment of the cut inside one cell between two crossings: clipped by
    // the trim (where the face's boundary crosses its chord in the parameter
    // plane, so that a hole smaller than a cell still cuts it), with
    // `density` - 1 points added inside each kept part.
    void segment(int a, int b, double uLo, double uHi, double vLo, double vHi)
    {
        if (!trimmed) {
            chain(a, b, uLo, uHi, vLo, vHi);
            return;
        }
        const RawPoint A = trace.points[size_t(a)], B = trace.points[size_t(b)];
        std::vector<double> at{0.0};
        boundaryCrossings(A.u, A.v, B.u, B.v, &at);
        at.push_back(1.0);
        for (size_t k = 0; k + 1 < at.size(); ++k) {
            const double lo = at[k], hi = at[k + 1];
            if (!(hi > lo))
                continue;
            const double mid = (lo + hi) / 2;
            if (trimAt(A.u + mid * (B.u - A.u), A.v + mid * (B.v - A.v)) < 0)
                continue;
            const int from = lo == 0 ? a : cutPoint(A, B, lo, uLo, uHi, vLo, vHi);
            const int to = hi == 1 ? b : cutPoint(A, B, hi, uLo, uHi, vLo, vHi);
            if (from >= 0 && to >= 0 && from != to)
                chain(from, to, uLo, uHi, vLo, vHi);
        }
    }

    // Marching over a cell of three or four corners in cyclic order, given
    // by their sample indices, parameters and distances from the plane.
    void cell(int corners, const size_t* index, const double (*uv)[2], const double* f)
    {
        int edgeOf[4], count = 0;
        for (int c = 0; c < corners; ++c)
            if (!std::isfinite(f[c]))
                return;  // a sample the evaluation could not place
        for (int e = 0; e < corners; ++e) {
            const int c = e, d = (e + 1) % corners;
            if ((f[c] >= 0) != (f[d] >= 0))
                edgeOf[count++] = e;
        }
        if (count < 2)
            return;
        double uLo = 1, uHi = 0, vLo = 1, vHi = 0;
        for (int c = 0; c < corners; ++c) {
            uLo = std::min(uLo, uv[c][0]);
            uHi = std::max(uHi, uv[c][0]);
            vLo = std::min(vLo, uv[c][1]);
            vHi = std::max(vHi, uv[c][1]);
        }
        int point[4];
        for (int k = 0; k < count; ++k) {
            const int c = edgeOf[k], d = (c + 1) % corners;
            point[k] = crossing(index[c], index[d], uv[c][0], uv[c][1], f[c], uv[d][0], uv[d][1], f[d]);
        }
        if (count == 2) {
            segment(point[0], point[1], uLo, uHi, vLo, vHi);
            return;
        }
        // A saddle cell: the middle's side decides which corners the cut
        // separates (edges 0 ... 3 all crossed here).
        const double middle = (f[0] + f[1] + f[2] + f[3]) / 4;
        if ((middle >= 0) == (f[0] >= 0)) {
            segment(point[0], point[1], uLo, uHi, vLo, vHi);
            segment(point[2], point[3], uLo, uHi, vLo, vHi);
        } else {
            segment(point[3], point[0], uLo, uHi, vLo, vHi);
            segment(point[1], point[2], uLo, uHi, vLo, vHi);
        }
    }

    Trace trace;

private:
    // The segment from a to b with `density` - 1 points on the surface between.
    void chain(int a, int b, double uLo, double uHi, double vLo, double vHi)
    {
        int previous = a;
        for (int k = 1; k < density; ++k) {
            const RawPoint &pa = trace.points[size_t(a)], &pb = trace.points[size_t(b)];
            const double f = double(k) / density;
            RawPoint p;
            if (!towardsPlane(pa.u + f * (pb.u - pa.u), pa.v + f * (pb.v - pa.v), uLo, uHi, vLo, vHi, &p))
                continue;
            if (trimmed && p.trim < 0)
                continue;
            const int index = int(trace.points.size());
            trace.points.push_back(p);
            trace.segments.emplace_back(previous, index);
            previous = index;
        }
        trace.segments.emplace_back(previous, b);
    }

    // The fractions (0, 1) of the chord from (ua, va) to (ub, vb) where the
    // face's boundary crosses it, in order, after those already in `out`.
    void boundaryCrossings(double ua, double va, double ub, double vb, std::vector<double>* out) const
    {
        const TrimWindow& w = trimmed->trimWindow;
        const double s0 = w.s0 + (w.s1 - w.s0) * ua, t0 = w.t0 + (w.t1 - w.t0) * va;
        const double ds = (w.s1 - w.s0) * (ub - ua), dt = (w.t1 - w.t0) * (vb - va);
        const size_t first = out->size();
        for (const BoundarySegment& g : nearBoundary) {
            const double es = g.s1 - g.s0, et = g.t1 - g.t0;
            const double det = ds * et - dt * es;
            if (det == 0)
                continue;
            const double qs = g.s0 - s0, qt = g.t0 - t0;
            const double lambda = (qs * et - qt * es) / det, mu = (qs * dt - qt * ds) / det;
            if (lambda > 0 && lambda < 1 && mu >= 0 && mu <= 1)
                out->push_back(lambda);
        }
        std::sort(out->begin() + long(first), out->end());
    }

    // A point where the trim cuts the chord from A to B at `lambda`, put on the plane.
    int cutPoint(const RawPoint& A, const RawPoint& B, double lambda, double uLo, double uHi, double vLo, double vHi)
    {
        RawPoint p;
        if (!towardsPlane(A.u + lambda * (B.u - A.u), A.v + lambda * (B.v - A.v), uLo, uHi, vLo, vHi, &p))
            return -1;
        const int index = int(trace.points.size());
        trace.points.push_back(p);
        return index;
    }

    bool jetAt(double u, double v, SurfaceJet* jet) const
    {
        PatchDerivatives d;
        return bezierDerivatives(object, u, v, &d) && euclideanJet(d, jet);
    }
    double distance(const SurfaceJet& jet) const { return dot3(plane.normal, jet.S) - plane.offset; }
    double trimAt(double u, double v) const
    {
        const TrimWindow& w = trimmed->trimWindow;
        return trimDistance(*trimmed->trimRegion, w.s0 + (w.s1 - w.s0) * u, w.t0 + (w.t1 - w.t0) * v);
    }
    RawPoint make(double u, double v, const SurfaceJet& jet) const
    {
        RawPoint p;
        p.point = jet.S;
        p.jet = jet;
        p.hasJet = true;
        p.u = u;
        p.v = v;
        p.patch = patch;
        p.trim = trimmed ? trimAt(u, v) : 0;
        return p;
    }

    // Newton steps along the edge, kept inside the bracket of the sign
    // change (halving it where a step would leave it).
    RawPoint onEdge(double ua, double va, double fa, double ub, double vb, double fb) const
    {
        const double target = 0.1 * SectionPlaneTolerance * size;
        double lo = 0, hi = 1;
        const bool loSide = fa >= 0;
        double lambda = fa == fb ? 0.5 : fa / (fa - fb);
        lambda = std::clamp(lambda, 0.0, 1.0);
        double best = HUGE_VAL, bestLambda = lambda;
        SurfaceJet bestJet{}, jet;
        for (int step = 0; step < 60; ++step) {
            const double u = ua + lambda * (ub - ua), v = va + lambda * (vb - va);
            if (!jetAt(u, v, &jet))
                break;
            const double g = distance(jet);
            if (std::fabs(g) < best) {
                best = std::fabs(g);
                bestLambda = lambda;
                bestJet = jet;
            }
            if (std::fabs(g) <= target)
                break;
            if ((g >= 0) == loSide)
                lo = lambda;
            else
                hi = lambda;
            const double slope = dot3(plane.normal, jet.Su) * (ub - ua) + dot3(plane.normal, jet.Sv) * (vb - va);
            double nextLambda = lambda - g / slope;
            if (!(nextLambda > lo && nextLambda < hi))
                nextLambda = (lo + hi) / 2;
            if (nextLambda == lambda || hi - lo <= 1e-17)
                break;
            lambda = nextLambda;
        }
        if (best == HUGE_VAL) {  // no derivatives: the sample edge's interpolation
            RawPoint p{};
            p.hasJet = false;
            p.u = ua + bestLambda * (ub - ua);
            p.v = va + bestLambda * (vb - va);
            p.patch = patch;
            p.trim = trimmed ? trimAt(p.u, p.v) : 0;
            return p;
        }
        return make(ua + bestLambda * (ub - ua), va + bestLambda * (vb - va), bestJet);
    }

    // Newton steps of least length from (u, v) onto the plane, kept in the
    // cell's parameter box; false when they do not reach the plane.
    bool towardsPlane(double u, double v, double uLo, double uHi, double vLo, double vHi, RawPoint* out) const
    {
        SurfaceJet jet;
        for (int step = 0; step < 12; ++step) {
            if (!jetAt(u, v, &jet))
                return false;
            const double g = distance(jet);
            if (std::fabs(g) <= SectionPlaneTolerance * size) {
                *out = make(u, v, jet);
                return true;
            }
            const double gu = dot3(plane.normal, jet.Su), gv = dot3(plane.normal, jet.Sv);
            const double norm = gu * gu + gv * gv;
            if (!(norm > 0))
                return false;
            u = std::clamp(u - g * gu / norm, uLo, uHi);
            v = std::clamp(v - g * gv / norm, vLo, vHi);
            if (triangular && u + v > 1) {
                const double excess = (u + v - 1) / 2;
                u -= excess;
                v -= excess;
            }
        }
        return false;
    }

    const Object* object;
    const SamplePoint* samples;
    int patch;
    bool triangular;
    SectionPlane plane;
    double size;
    int density;
    const QuadBezier* trimmed;
    std::unordered_map<uint64_t, int> crossings;
    struct BoundarySegment {
        double s0, t0, s1, t1;
    };
    std::vector<BoundarySegment> nearBoundary;  // the trim's segments that meet the patch's window
};

// Whether the plane passes through (or near) the object's box.
bool planeMeetsBox(const Object& o, const SectionPlane& plane, double margin)
{
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int c = 0; c < 8; ++c) {
        const Vec4 p{c & 1 ? o.xMax : o.xMin, c & 2 ? o.yMax : o.yMin, c & 4 ? o.zMax : o.zMin, 1};
        const double d = dot3(plane.normal, p) - plane.offset;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return lo <= margin && hi >= -margin;
}

void traceQuad(const QuadBezier& q, int patch, const SectionPlane& plane, double size, int density,
               std::vector<Piece>* pieces)
{
    const int N = q.resolution;
    const bool trimmed = q.sampleTrim && q.trimRegion;
    PatchTracer tracer(&q, q.samplePoints, patch, false, plane, size, density, trimmed ? &q : nullptr);
    std::vector<double> f(q.sampleCount());
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = plane.normal.x * q.samplePoints[i].x + plane.normal.y * q.samplePoints[i].y +
               plane.normal.z * q.samplePoints[i].z - plane.offset;
    for (int s = 0; s < N; ++s)
        for (int t = 0; t < N; ++t) {
            const size_t index[4] = {q.sampleIndex(s, t), q.sampleIndex(s + 1, t), q.sampleIndex(s + 1, t + 1),
                                     q.sampleIndex(s, t + 1)};
            const double values[4] = {f[index[0]], f[index[1]], f[index[2]], f[index[3]]};
            const bool first = values[0] >= 0;
            if ((values[1] >= 0) == first && (values[2] >= 0) == first && (values[3] >= 0) == first)
                continue;
            const double uv[4][2] = {{double(s) / N, double(t) / N},
                                     {double(s + 1) / N, double(t) / N},
                                     {double(s + 1) / N, double(t + 1) / N},
                                     {double(s) / N, double(t + 1) / N}};
            tracer.cell(4, index, uv, values);
        }
    chainTrace(tracer.trace, SectionPlaneTolerance * size, pieces);
}

void traceTri(const TriBezier& p, int patch, const SectionPlane& plane, double size, int density,
              std::vector<Piece>* pieces)
{
    const int N = p.resolution;
    PatchTracer tracer(&p, p.samplePoints, patch, true, plane, size, density, nullptr);
    const size_t count = TriBezier::sampleCount(N);
    std::vector<double> f(count);
    for (size_t i = 0; i < count; ++i)
        f[i] = plane.normal.x * p.samplePoints[i].x + plane.normal.y * p.samplePoints[i].y +
               plane.normal.z * p.samplePoints[i].z - plane.offset;
    auto triangle = [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        const size_t index[3] = {size_t(triIndex(r0, c0, N)), size_t(triIndex(r1, c1, N)), size_t(triIndex(r2, c2, N))};
        const double values[3] = {f[index[0]], f[index[1]], f[index[2]]};
        const bool first = values[0] >= 0;
        if ((values[1] >= 0) == first && (values[2] >= 0) == first)
            return;
        const double uv[3][2] = {{double(r0) / N, double(c0) / N},
                                 {double(r1) / N, double(c1) / N},
                                 {double(r2) / N, double(c2) / N}};
        tracer.cell(3, index, uv, values);
    };
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N - r; ++c) {
            triangle(r, c, r + 1, c, r, c + 1);
            if (c < N - r - 1)
                triangle(r + 1, c, r + 1, c + 1, r, c + 1);
        }
    chainTrace(tracer.trace, SectionPlaneTolerance * size, pieces);
}

// A mesh's faces (fans from their first corners): the points where the plane
// crosses their edges, exactly on the flat faces.
void traceMesh(const PolygonMesh& m, int patch, const SectionPlane& plane, double size, std::vector<Piece>* pieces)
{
    if (!m.vertices || !m.faces || m.vertexCount <= 0)
        return;
    std::vector<double> f(size_t(m.vertexCount));
    for (int i = 0; i < m.vertexCount; ++i)
        f[size_t(i)] = dot3(plane.normal, m.vertices[i].position) - plane.offset;
    Trace trace;
    std::unordered_map<uint64_t, int> crossings;
    auto crossing = [&](int a, int b) {
        if (b < a)
            std::swap(a, b);
        const uint64_t key = uint64_t(a) << 32 | uint64_t(b);
        auto found = crossings.find(key);
        if (found != crossings.end())
            return found->second;
        const Vec4 &pa = m.vertices[a].position, &pb = m.vertices[b].position;
        const double lambda = f[size_t(a)] / (f[size_t(a)] - f[size_t(b)]);
        RawPoint p{};
        p.point = Vec4{pa.x + lambda * (pb.x - pa.x), pa.y + lambda * (pb.y - pa.y), pa.z + lambda * (pb.z - pa.z), 1};
        p.hasJet = false;
        p.patch = patch;
        const int index = int(trace.points.size());
        trace.points.push_back(p);
        crossings.emplace(key, index);
        return index;
    };
    for (int face = 0; face < m.faceCount; ++face) {
        const Facet& facet = m.faces[face];
        for (int k = 1; k + 1 < facet.cornerCount; ++k) {
            const int v[3] = {facet.corners[0], facet.corners[k], facet.corners[k + 1]};
            int hit[3], count = 0;
            for (int e = 0; e < 3; ++e) {
                const int a = v[e], b = v[(e + 1) % 3];
                if (a < 0 || b < 0 || a >= m.vertexCount || b >= m.vertexCount)
                    continue;
                if ((f[size_t(a)] >= 0) != (f[size_t(b)] >= 0))
                    hit[count++] = crossing(a, b);
            }
            if (count == 2 && hit[0] != hit[1])
                trace.segments.emplace_back(hit[0], hit[1]);
        }
    }
    chainTrace(trace, SectionPlaneTolerance * size, pieces);
}

// Joins the pieces end to end where their ends lie within `tolerance`,
// nearest pairs first.
std::vector<Piece> joinPieces(std::vector<Piece>& pieces, double tolerance)
{
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return size_t(uint64_t(k.x) * 73856093u ^ uint64_t(k.y) * 19349663u ^ uint64_t(k.z) * 83492791u);
        }
    };
    const double cell = tolerance > 0 ? tolerance : 1e-300;
    auto endPoint = [&](int end) -> const Vec4& {
        const Piece& p = pieces[size_t(end / 2)];
        return end % 2 ? p.points.back().point : p.points.front().point;
    };
    // Cells of the join tolerance; coordinates past the range of the keys
    // (a scene far larger than its tolerance allows) share the last ones.
    auto cellOf = [&](double x) {
        const double c = std::floor(x / cell);
        return int64_t(std::clamp(c, -4e18, 4e18));
    };
    auto keyOf = [&](const Vec4& p) { return Key{cellOf(p.x), cellOf(p.y), cellOf(p.z)}; };
    std::unordered_map<Key, std::vector<int>, KeyHash> grid;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].closed)
            for (int e = 0; e < 2; ++e)
                grid[keyOf(endPoint(int(2 * i) + e))].push_back(int(2 * i) + e);
    struct Pair {
        double distance;
        int a, b;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].closed)
            continue;
        for (int e = 0; e < 2; ++e) {
            const int end = int(2 * i) + e;
            const Vec4& p = endPoint(end);
            const Key k = keyOf(p);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        auto found = grid.find(Key{k.x + dx, k.y + dy, k.z + dz});
                        if (found == grid.end())
                            continue;
                        for (int other : found->second) {
                            if (other <= end)
                                continue;
                            // A piece closing on itself needs a third point.
                            if (other / 2 == end / 2 && pieces[i].points.size() < 3)
                                continue;
                            const double d = length3(minus(endPoint(other), p));
                            if (d <= tolerance)
                                pairs.push_back(Pair{d, end, other});
                        }
                    }
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.distance < b.distance || (a.distance == b.distance && (a.a < b.a || (a.a == b.a && a.b < b.b)));
    });
    std::vector<int> partner(2 * pieces.size(), -1);
    for (const Pair& p : pairs)
        if (partner[size_t(p.a)] < 0 && partner[size_t(p.b)] < 0) {
            partner[size_t(p.a)] = p.b;
            partner[size_t(p.b)] = p.a;
        }
    std::vector<Piece> joined;
    std::vector<char> used(pieces.size(), 0);
    // From the end `end` of its piece through the piece and on through partners.
    auto follow = [&](int end) {
        Piece out;
        int at = end;
        while (at >= 0 && !used[size_t(at / 2)]) {
            Piece& p = pieces[size_t(at / 2)];
            used[size_t(at / 2)] = 1;
            if (at % 2)
                out.points.insert(out.points.end(), p.points.rbegin(), p.points.rend());
            else
                out.points.insert(out.points.end(), p.points.begin(), p.points.end());
            const int far = at ^ 1;
            at = partner[size_t(far)];
            if (at >= 0 && at / 2 == end / 2 && at == end) {
                out.closed = true;
                break;
            }
        }
        return out;
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (used[i])
            continue;
        if (pieces[i].closed) {
            used[i] = 1;
            joined.push_back(std::move(pieces[i]));
            continue;
        }
        for (int e = 0; e < 2; ++e)
            if (!used[i] && partner[2 * i + size_t(e)] < 0)
                joined.push_back(follow(int(2 * i) + e));
    }
    for (size_t i = 0; i < pieces.size(); ++i)  // what is left runs in loops
        if (!used[i])
            joined.push_back(follow(int(2 * i)));
    return joined;
}

// The tangent, in-plane normal, curvature and arc length of every point.
SectionPolyline finishPolyline(const Piece& piece, const PatchEntry* entries, const SectionPlane& plane)
{
    SectionPolyline line;
    line.closed = piece.closed;
    const size_t n = piece.points.size();
    line.points.resize(n);
    double arc = 0;
    for (size_t i = 0; i < n; ++i) {
        const RawPoint& r = piece.points[i];
        SectionPoint& p = line.points[i];
        p.point = r.point;
        p.point.w = 1;
        p.patch = r.patch;
        p.u = r.u;
        p.v = r.v;
        if (i > 0)
            arc += length3(minus(r.point, piece.points[i - 1].point));
        p.arcLength = arc;
        // The polyline's own direction here, from the nearest distinct neighbours.
        Vec4 along{0, 0, 0, 0};
        for (size_t k = 1; k < n && length3(along) == 0; ++k) {
            const size_t before = i >= k ? i - k : (piece.closed ? i + n - k : i);
            const size_t after = i + k < n ? i + k : (piece.closed ? i + k - n : i);
            along = minus(piece.points[after].point, piece.points[before].point);
        }
        Vec4 tangent;
        double curvature = NAN;
        bool exact = r.hasJet && planeCurveCurvature(r.jet.Su, r.jet.Sv, r.jet.Suu, r.jet.Suv, r.jet.Svv,
                                                     plane.normal, &tangent, &curvature);
        if (!exact && r.hasJet) {
            // The tangent plane is lost here (a pole, a collapsed edge): the
            // values a short way along the curve into its patch, where the
            // surface is regular; or towards the middle of the domain.
            const Object* o = entries[r.patch].object;
            const bool triangular = dynamic_cast<const TriBezier*>(o) != nullptr;
            double tu = triangular ? 1.0 / 3 : 0.5, tv = tu;
            // The nearest point of the same patch along the polyline that is
            // not at the same place (a pole may be reached from many cells).
            bool found = false;
            for (size_t k = 1; k < n && !found; ++k)
                for (size_t j : {i + k, i - k})
                    if (!found && j < n && piece.points[j].patch == r.patch &&
                        length3(minus(piece.points[j].point, r.point)) > 0) {
                        tu = piece.points[j].u;
                        tv = piece.points[j].v;
                        found = true;
                    }
            PatchDerivatives d;
            SurfaceJet jet;
            const double f = 1e-3;
            if (bezierDerivatives(o, r.u + f * (tu - r.u), r.v + f * (tv - r.v), &d) && euclideanJet(d, &jet))
                exact = planeCurveCurvature(jet.Su, jet.Sv, jet.Suu, jet.Suv, jet.Svv, plane.normal, &tangent,
                                            &curvature);
        }
        if (!exact) {
            // No surface there (a mesh) or the plane touches it: the polyline's direction.
            const double inPlane = dot3(along, plane.normal);
            tangent = minus(along, scaled(plane.normal, inPlane));
            const double l = length3(tangent);
            tangent = l > 0 ? scaled(tangent, 1 / l) : Vec4{0, 0, 0, 0};
            curvature = NAN;
        }
        if (dot3(tangent, along) < 0) {
            tangent = scaled(tangent, -1);
            curvature = -curvature;
        }
        tangent.w = 0;
        p.tangent = tangent;
        p.planeNormal = cross3(plane.normal, tangent);
        p.curvature = curvature;
    }
    return line;
}

// Turns the polyline round where that makes its in-plane normals point away
// from the surface normals (as shown, a flipped patch's too) at most of its
// points: then the sign of the curvature is the colour map's, negative where
// the surface bends towards its normal, whichever way the curve was traced.
void orientLikeTheSurface(SectionPolyline* line, const std::vector<Piece>::value_type& piece,
                          const PatchEntry* entries)
{
    double vote = 0;
    for (size_t i = 0; i < line->points.size(); ++i) {
        const RawPoint& r = piece.points[i];
        if (!r.hasJet)
            continue;
        Vec4 N = cross3(r.jet.Su, r.jet.Sv);
        const double l = length3(N);
        if (!(l > 0))
            continue;
        const Object* o = entries[r.patch].object;
        const double side = dot3(N, line->points[i].planeNormal) / l;
        vote += o && o->normalFlipped ? -side : side;
    }
    if (!(vote > 0))
        return;
    std::vector<SectionPoint>& points = line->points;
    std::reverse(points.begin(), points.end());
    const double total = points.empty() ? 0 : points.front().arcLength;
    for (SectionPoint& p : points) {
        p.arcLength = total - p.arcLength;
        p.tangent = scaled(p.tangent, -1);
        p.planeNormal = scaled(p.planeNormal, -1);
        p.curvature = -p.curvature;
    }
}

}  // namespace

bool planeCurveCurvature(const Vec4& Su, const Vec4& Sv, const Vec4& Suu, const Vec4& Suv, const Vec4& Svv,
                         const Vec4& n, Vec4* tangent, double* curvature)
{
    Vec4 N = cross3(Su, Sv);
    const double area = length3(N);
    // Against the longer derivative: at a collapsed edge the other is only rounding.
    const double longer = std::max(length3(Su), length3(Sv));
    if (!(area > 1e-8 * longer * longer) || !std::isfinite(area))
        return false;
    N = scaled(N, 1 / area);
    Vec4 T = cross3(N, n);
    const double sine = length3(T);  // the cosine of the angle between N and the curve's normal in the plane
    if (!(sine > 1e-9))
        return false;
    T = scaled(T, 1 / sine);
    // The parameter direction (du, dv) whose image is T.
    const double E = dot3(Su, Su), F = dot3(Su, Sv), G = dot3(Sv, Sv), det = E * G - F * F;
    if (!(det > 0))
        return false;
    const double a = dot3(Su, T), b = dot3(Sv, T);
    const double du = (G * a - F * b) / det, dv = (E * b - F * a) / det;
    // Normal curvature along T (|T| = 1, so the first form is 1).
    const double normalCurvature = du * du * dot3(Suu, N) + 2 * du * dv * dot3(Suv, N) + dv * dv * dot3(Svv, N);
    *tangent = T;
    *curvature = normalCurvature / sine;
    return std::isfinite(*curvature);
}

double sectionModelSize(const PatchEntry* entries, int count)
{
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 1; i <= count; ++i) {
        const Object* o = entries[i].object;
        if (!o || o->boxEmpty || o->hidden)
            continue;
        const double a[3] = {o->xMin, o->yMin, o->zMin}, b[3] = {o->xMax, o->yMax, o->zMax};
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], a[c]);
            hi[c] = std::max(hi[c], b[c]);
        }
    }
    if (!(lo[0] <= hi[0]))
        return 0;
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

SectionResult computeSection(const PatchEntry* entries, int count, const SectionPlane& plane, double modelSize,
                             int density)
{
    SectionResult result;
    const double length = length3(plane.normal);
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(plane.offset) || !(modelSize > 0))
        return result;
    SectionPlane unit{scaled(plane.normal, 1 / length), plane.offset / length};
    unit.normal.w = 0;
    density = std::clamp(density, 1, MaxSectionDensity);
    std::vector<Piece> pieces;
    for (int i = 1; i <= count; ++i) {
        const PatchEntry& e = entries[i];
        if (!e.object || e.object->hidden || e.object->boxEmpty ||
            !planeMeetsBox(*e.object, unit, 1e-9 * modelSize))
            continue;
        if (auto* q = dynamic_cast<const QuadBezier*>(e.object)) {
            if (q->evaluated && q->samplePoints && q->resolution > 0)
                traceQuad(*q, i, unit, modelSize, density, &pieces);
        } else if (auto* t = dynamic_cast<const TriBezier*>(e.object)) {
            if (t->evaluated && t->samplePoints && t->resolution > 0)
                traceTri(*t, i, unit, modelSize, density, &pieces);
        } else if (auto* m = dynamic_cast<const PolygonMesh*>(e.object)) {
            traceMesh(*m, i, unit, modelSize, &pieces);
        }
    }
    std::vector<Piece> joined = joinPieces(pieces, SectionJoinTolerance * modelSize);
    for (const Piece& piece : joined) {
        if (piece.points.size() < 2)
            continue;
        result.polylines.push_back(finishPolyline(piece, entries, unit));
        orientLikeTheSurface(&result.polylines.back(), piece, entries);
        for (const SectionPoint& p : result.polylines.back().points)
            if (std::isfinite(p.curvature))
                result.maxCurvature = std::max(result.maxCurvature, std::fabs(p.curvature));
    }
    return result;
}
