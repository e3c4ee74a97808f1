#include "analysis/Continuity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "objects/PatchDerivatives.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

ContinuityThresholds continuityThresholds = DefaultContinuityThresholds;

namespace {

const double Degrees = 180.0 / M_PI;

Vec4 minus(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
Vec4 scaled(double f, const Vec4& a) { return Vec4{f * a.x, f * a.y, f * a.z, 0.0}; }
Vec4 sum(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0}; }
double dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length3(const Vec4& a) { return std::sqrt(dot3(a, a)); }
Vec4 cross3(const Vec4& a, const Vec4& b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
double distance(const Vec4& a, const Vec4& b) { return length3(minus(a, b)); }

// A Bezier patch of the table: one of the two classes, with a net.
struct Patch {
    const QuadBezier* quad = nullptr;
    const TriBezier* tri = nullptr;
    int sides() const { return quad ? 4 : 3; }
};

Patch patchOf(const PatchEntry& entry)
{
    Patch p;
    const Bezier* bezier = dynamic_cast<const Bezier*>(entry.object);
    if (!bezier || !bezier->evaluated || !bezier->controlPoints)
        return p;
    p.quad = dynamic_cast<const QuadBezier*>(bezier);
    if (!p.quad)
        p.tri = dynamic_cast<const TriBezier*>(bezier);
    return p;
}

// The patch parameter of edge parameter t on a side.
void sideParameter(const Patch& p, int side, double t, double* u, double* v)
{
    if (p.quad) {
        const double at[4][2] = {{t, 0}, {1, t}, {t, 1}, {0, t}};
        *u = at[side][0];
        *v = at[side][1];
    } else {
        const double at[3][2] = {{0, t}, {t, 0}, {t, 1 - t}};
        *u = at[side][0];
        *v = at[side][1];
    }
}

// The control points of a side in the order of t, Euclidean.
std::vector<Vec4> sideNet(const Patch& p, int side)
{
    std::vector<Vec4> points;
    auto add = [&points](const Vec4& h) { points.push_back(Vec4{h.x / h.w, h.y / h.w, h.z / h.w, 1.0}); };
    if (p.quad) {
        const int d1 = p.quad->degreeU, d2 = p.quad->degreeV;
        const Vec4* net = p.quad->controlPoints;
        if (side == 0 || side == 2)
            for (int i = 0; i <= d1; ++i)
                add(net[i * (d2 + 1) + (side == 0 ? 0 : d2)]);
        else
            for (int j = 0; j <= d2; ++j)
                add(net[(side == 3 ? 0 : d1) * (d2 + 1) + j]);
    } else {
        const int n = p.tri->degree;
        const Vec4* net = p.tri->controlPoints;
        for (int q = 0; q <= n; ++q) {
            // (i, j, k) at triIndex(k, j, n): side 0 (0, q, n - q), side 1 (q, 0, n - q), side 2 (q, n - q, 0).
            if (side == 0)
                add(net[triIndex(n - q, q, n)]);
            else if (side == 1)
                add(net[triIndex(n - q, 0, n)]);
            else
                add(net[triIndex(0, n - q, n)]);
        }
    }
    return points;
}

// The exact surface at edge parameter t: the derivatives and the jet there,
// the first and second derivatives of the boundary curve (d/dt), and which way
// is into the patch: sigma n x along, for the unit normal n along Su x Sv.
struct EdgeFrame {
    double u, v;
    PatchDerivatives derivatives;
    SurfaceJet jet;
    Vec4 along, bend;
    double inwardSign;
};

bool edgeFrame(const PatchEntry& entry, const Patch& p, int side, double t, EdgeFrame* out)
{
    sideParameter(p, side, t, &out->u, &out->v);
    if (!bezierDerivatives(entry.object, out->u, out->v, &out->derivatives) ||
        !euclideanJet(out->derivatives, &out->jet))
        return false;
    const SurfaceJet& j = out->jet;
    // Into the patch across the curve is inwardSign n x along: on v = 0, say,
    // along is Su and the inside lies towards Sv, and Sv . (n x Su) = |Su x Sv|.
    if (p.quad) {
        const bool alongU = side == 0 || side == 2;
        out->along = alongU ? j.Su : j.Sv;
        out->bend = alongU ? j.Suu : j.Svv;
        out->inwardSign = side == 0 || side == 1 ? 1.0 : -1.0;
    } else if (side == 0) {  // t = u2; into the triangle towards e1, along Su - Sv/2
        out->along = j.Sv;
        out->bend = j.Svv;
        out->inwardSign = -1.0;
    } else if (side == 1) {  // t = u1; towards e2, along Sv - Su/2
        out->along = j.Su;
        out->bend = j.Suu;
        out->inwardSign = 1.0;
    } else {  // t = u1, u2 = 1 - t; towards e3, along -(Su + Sv)
        out->along = minus(j.Su, j.Sv);
        out->bend = sum(minus(j.Suu, scaled(2, j.Suv)), j.Svv);
        out->inwardSign = -1.0;
    }
    return true;
}

// One patch's side of a boundary sample: the unit direction into the patch
// across the curve and the normal curvature in it, with respect to the
// patch's normal n. Both from the patch's normal and mean curvature at the
// point (their limits where its tangent plane is lost, as at a pole) and the
// curve itself, which stays regular there: across = sigma n x T, and the
// normal curvatures in two perpendicular directions add up to twice the mean
// curvature, the one along the curve being n . C'' / |C'|^2.
struct CrossSection {
    Vec4 normal, across;
    double curvature;  // NaN where the surface has none
};

// T is the curve's unit tangent in the patch's own direction of t; `curve`
// the frame whose along and bend are nonzero (this patch's, or the partner's
// where this one's speed vanishes).
bool crossSection(const PatchEntry& entry, const EdgeFrame& f, const Vec4& T, const EdgeFrame& curve,
                  CrossSection* out)
{
    const PatchCurvature c = bezierCurvature(entry.object, f.u, f.v, f.derivatives, f.jet);
    const Vec4& n = c.normal;
    Vec4 across = scaled(f.inwardSign, cross3(n, T));
    const double l = length3(across);
    if (!(l > 0.5))  // no normal, or one along the curve
        return false;
    out->normal = n;
    out->across = scaled(1 / l, across);
    const double kAlong = dot3(n, curve.bend) / dot3(curve.along, curve.along);
    // The record's H is taken about -n.
    out->curvature = -2 * c.curvature.mean - kAlong;
    return true;
}

struct Edge {
    BoundaryEdge id;
    Vec4 ends[2];
};

// Cell of the hash grid: quantised coordinates packed into one key.
struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
    size_t operator()(const CellKey& k) const
    {
        return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
    }
};

CellKey cellOf(const Vec4& p, double cell)
{
    // Far out (or with a tiny cell) the quotient may not fit: the outermost
    // cells then hold everything beyond them, and the distance test decides.
    auto quantise = [cell](double x) { return int64_t(std::clamp(std::floor(x / cell), -4e18, 4e18)); };
    return CellKey{quantise(p.x), quantise(p.y), quantise(p.z)};
}

// Projects p onto the edge by Newton steps on |B(s) - p|^2 from s, leaving
// the frame there; false when the patch cannot be evaluated.
bool closestOnEdge(const PatchEntry& entry, const Patch& patch, int side, const Vec4& p, double s, double close,
                   EdgeFrame* frame)
{
    for (int step = 0;; ++step) {
        if (!edgeFrame(entry, patch, side, s, frame))
            return false;
        const Vec4 offset = minus(frame->jet.S, p);
        const double speed = dot3(frame->along, frame->along);
        // Where both curves share their parametrisation the first point is the one.
        if (step == 12 || !(speed > 0) || length3(offset) <= close)
            return true;
        const double next = std::clamp(s - dot3(offset, frame->along) / speed, 0.0, 1.0);
        if (std::fabs(next - s) < 1e-15)
            return true;
        s = next;
    }
}

// Samples the pair; false (not shared) as soon as the curves part by more than
// `tolerance`.
bool measurePair(const PatchEntry* entries, const Edge& a, const Edge& b, bool reversed, double tolerance,
                 double sceneSize, SharedBoundary* out)
{
    const PatchEntry &ea = entries[a.id.patch], &eb = entries[b.id.patch];
    const Patch pa = patchOf(ea), pb = patchOf(eb);
    *out = SharedBoundary{a.id, b.id, reversed, 0.0, 0.0, 0.0, 0};
    for (int i = 0; i < BoundarySamples; ++i) {
        const double t = double(i) / (BoundarySamples - 1);
        EdgeFrame fa, fb;
        if (!edgeFrame(ea, pa, a.id.side, t, &fa) ||
            !closestOnEdge(eb, pb, b.id.side, fa.jet.S, reversed ? 1 - t : t, 1e-14 * sceneSize, &fb))
            return false;
        const double gap = distance(fa.jet.S, fb.jet.S);
        if (!(gap <= tolerance))
            return false;
        out->maxGap = std::max(out->maxGap, gap);

        // The tangent of the curve in each patch's direction of t, from the
        // other side where one side's speed vanishes.
        const double toB = reversed ? -1.0 : 1.0;
        const bool aMoves = length3(fa.along) > 0, bMoves = length3(fb.along) > 0;
        if (!aMoves && !bMoves) {
            ++out->undefinedSamples;
            continue;
        }
        const Vec4 Ta = aMoves ? fa.along : scaled(toB, fb.along), Tb = bMoves ? fb.along : scaled(toB, fa.along);
        const Vec4 T = scaled(1 / length3(Ta), Ta);
        CrossSection ca, cb;
        if (!crossSection(ea, fa, T, aMoves ? fa : fb, &ca) ||
            !crossSection(eb, fb, scaled(1 / length3(Tb), Tb), bMoves ? fb : fa, &cb)) {
            ++out->undefinedSamples;
            continue;
        }
        // Into each patch across the curve; when they meet smoothly these are
        // opposite. Measured this way the angle needs no agreement of the two
        // patches' normal directions.
        const Vec4 continued = scaled(-1, cb.across);
        const double angle = std::atan2(length3(cross3(ca.across, continued)), dot3(ca.across, continued)) * Degrees;
        out->maxAngle = std::max(out->maxAngle, angle);
        // Normal curvatures across the curve about one common normal side.
        const double ka = dot3(ca.normal, cross3(T, ca.across)) > 0 ? ca.curvature : -ca.curvature;
        const double kb = dot3(cb.normal, cross3(T, continued)) > 0 ? cb.curvature : -cb.curvature;
        const double jump = std::fabs(ka - kb) / std::max({std::fabs(ka), std::fabs(kb), 1 / sceneSize});
        if (std::isfinite(jump))
            out->maxCurvatureJump = std::max(out->maxCurvatureJump, jump);
        else
            ++out->undefinedSamples;
    }
    return true;
}

}  // namespace

const char* continuityClassName(int continuityClass)
{
    static const char* const names[ContinuityClassCount] = {"open", "G2", "G2 broken", "G1 broken", "G0 broken"};
    return continuityClass >= 0 && continuityClass < ContinuityClassCount ? names[continuityClass] : "";
}

int classifyBoundary(const SharedBoundary& b, const ContinuityThresholds& t, double sceneSize)
{
    if (b.maxGap > t.gap * sceneSize)
        return BrokenG0;
    if (b.maxAngle > t.angle)
        return BrokenG1;
    if (b.maxCurvatureJump > t.curvatureJump)
        return BrokenG2;
    return ContinuousG2;
}

bool boundaryPoint(const PatchEntry* entries, const BoundaryEdge& edge, double t, Vec4* point)
{
    const Patch p = patchOf(entries[edge.patch]);
    if (!p.quad && !p.tri)
        return false;
    EdgeFrame f;
    if (!edgeFrame(entries[edge.patch], p, edge.side, t, &f))
        return false;
    *point = f.jet.S;
    return true;
}

ContinuityReport measureContinuity(const PatchEntry* entries, int count)
{
    ContinuityReport report;
    // The scene size from the nets of the patches that take part.
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 1; i <= count; ++i) {
        const Patch p = patchOf(entries[i]);
        if (!p.quad && !p.tri)
            continue;
        const Object* o = entries[i].object;
        const double a[3] = {o->xMin, o->yMin, o->zMin}, b[3] = {o->xMax, o->yMax, o->zMax};
        for (int c = 0; c < 3; ++c)
            lo[c] = std::min(lo[c], a[c]), hi[c] = std::max(hi[c], b[c]);
    }
    if (!(lo[0] <= hi[0]))
        return report;
    report.sceneSize = std::hypot(std::hypot(hi[0] - lo[0], hi[1] - lo[1]), hi[2] - lo[2]);
    if (!(report.sceneSize > 0) || !std::isfinite(report.sceneSize))
        report.sceneSize = 1;
    const double tolerance = BoundaryMatchTolerance * report.sceneSize;

    // Every boundary curve with its two end points; collapsed ones (every
    // control point within the tolerance of the first) and sides that lie
    // partly outside a trimmed face take no part.
    std::vector<Edge> edges;
    for (int i = 1; i <= count; ++i) {
        const Patch p = patchOf(entries[i]);
        if (!p.quad && !p.tri)
            continue;
        for (int side = 0; side < p.sides(); ++side) {
            const std::vector<Vec4> net = sideNet(p, side);
            bool collapsed = true;
            for (const Vec4& q : net)
                collapsed = collapsed && distance(q, net.front()) <= tolerance;
            bool finite = true;
            for (const Vec4& q : net)
                finite = finite && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
            // A side that a trimmed face cuts is not where the surface ends.
            const bool shown = !p.quad || p.quad->sideKept(side);
            if (collapsed || !finite || !shown)
                continue;
            edges.push_back(Edge{BoundaryEdge{i, side}, {net.front(), net.back()}});
        }
    }

    // End points in a hash grid of cells twice the tolerance: a point within
    // the tolerance of another lies in its cell or in one of the 26 around it.
    const double cell = 2 * tolerance;
    std::unordered_map<CellKey, std::vector<int>, CellHash> grid;  // cell -> 2 * edge + end
    grid.reserve(edges.size() * 2);
    for (size_t e = 0; e < edges.size(); ++e)
        for (int end = 0; end < 2; ++end)
            grid[cellOf(edges[e].ends[end], cell)].push_back(int(2 * e) + end);

    std::vector<bool> matched(edges.size(), false);
    std::vector<size_t> paired;  // the curves already paired with the current one
    for (size_t e = 0; e < edges.size(); ++e) {
        const Edge& a = edges[e];
        const CellKey c = cellOf(a.ends[0], cell);
        paired.clear();
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto found = grid.find(CellKey{c.x + dx, c.y + dy, c.z + dz});
                    if (found == grid.end())
                        continue;
                    for (int code : found->second) {
                        const size_t f = size_t(code / 2);
                        const int end = code % 2;
                        // Each pair once, from its first curve; a closed curve
                        // may match both ways round, the first that holds counts.
                        if (f <= e || std::find(paired.begin(), paired.end(), f) != paired.end())
                            continue;
                        const Edge& b = edges[f];
                        if (distance(a.ends[0], b.ends[end]) > tolerance ||
                            distance(a.ends[1], b.ends[1 - end]) > tolerance)
                            continue;
                        SharedBoundary shared;
                        if (!measurePair(entries, a, b, end == 1, tolerance, report.sceneSize, &shared))
                            continue;
                        report.shared.push_back(shared);
                        paired.push_back(f);
                        matched[e] = matched[f] = true;
                    }
                }
    }
    for (size_t e = 0; e < edges.size(); ++e)
        if (!matched[e])
            report.open.push_back(edges[e].id);
    return report;
}

void printContinuityThresholds(const ContinuityThresholds& t, double sceneSize, std::FILE* out)
{
    std::fprintf(out, "Continuity thresholds: gap %g of the scene size (%g), angle %g deg, curvature jump %g \n",
                 t.gap, t.gap * sceneSize, t.angle, t.curvatureJump);
}

void printContinuityReport(const ContinuityReport& report, const ContinuityThresholds& thresholds, std::FILE* out)
{
    int classes[ContinuityClassCount] = {0};
    for (const SharedBoundary& b : report.shared) {
        const int c = classifyBoundary(b, thresholds, report.sceneSize);
        ++classes[c];
        std::fprintf(out, "Boundary %d %d: gap %.6g, angle %.6g deg, curvature jump %.6g, %s", b.a.patch, b.b.patch,
                     b.maxGap, b.maxAngle, b.maxCurvatureJump, continuityClassName(c));
        if (b.undefinedSamples > 0)
            std::fprintf(out, ", undefined at %d of %d samples", b.undefinedSamples, BoundarySamples);
        std::fprintf(out, " \n");
    }
    std::fprintf(out, "Boundary continuity: %d shared (%d G2, %d G2 broken, %d G1 broken, %d G0 broken), %d open \n",
                 int(report.shared.size()), classes[ContinuousG2], classes[BrokenG2], classes[BrokenG1],
                 classes[BrokenG0], int(report.open.size()));
}
