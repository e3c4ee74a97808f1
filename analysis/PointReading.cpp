#include "analysis/PointReading.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/CurvatureBounds.h"
#include "interrogation/ColourScale.h"
#include "objects/PatchDerivatives.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "base/NumberText.h"
#include "scene/SceneStore.h"

PointReading pointReading;
PointReading secondReading;

namespace {

Vec4 minus(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
double dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 cross3(const Vec4& a, const Vec4& b)
{
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

struct Ray {
    Vec4 origin, direction;  // direction = to - from, so the segment is t in [0, 1]
};

// Where the segment meets a sampled triangle.
struct Hit {
    double t = INFINITY;
    int patch = 0;
    double u = 0, v = 0;  // parameter interpolated over the sampled triangle
    int face = -1;        // a mesh's face, and the fan triangle (0, fan, fan + 1) in it
    int fan = 0;
    double cell = 0;      // the triangle's longest side
};
using Hits = std::vector<Hit>;

// Moeller-Trumbore, both sides: the segment parameter and the barycentric
// weights (b1, b2) of corners 1 and 2 where the line meets the triangle.
bool meetTriangle(const Ray& ray, const Vec4& p0, const Vec4& p1, const Vec4& p2, double* t, double* b1,
                  double* b2)
{
    const Vec4 e1 = minus(p1, p0), e2 = minus(p2, p0);
    const Vec4 p = cross3(ray.direction, e2);
    const double det = dot3(e1, p);
    if (det == 0 || !std::isfinite(det))
        return false;
    // A line through a shared edge or corner, rounded, may miss each of the
    // triangles there by a little: a margin keeps it from slipping between.
    constexpr double margin = 1e-9;
    const Vec4 s = minus(ray.origin, p0);
    const double a = dot3(s, p) / det;
    if (a < -margin || a > 1 + margin)
        return false;
    const Vec4 q = cross3(s, e1);
    const double b = dot3(ray.direction, q) / det;
    if (b < -margin || a + b > 1 + margin)
        return false;
    *t = dot3(e2, q) / det;
    *b1 = a;
    *b2 = b;
    return *t >= 0 && *t <= 1;
}

// Whether the segment passes through the object's box (slabs).
bool meetsBox(const Ray& ray, const Object& o)
{
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double lo[3] = {o.xMin, o.yMin, o.zMin}, hi[3] = {o.xMax, o.yMax, o.zMax};
    double enter = 0, leave = 1;
    for (int c = 0; c < 3; ++c) {
        const double pad = 1e-9 * std::max(1.0, hi[c] - lo[c]);
        if (direction[c] == 0) {
            if (origin[c] < lo[c] - pad || origin[c] > hi[c] + pad)
                return false;
            continue;
        }
        double a = (lo[c] - pad - origin[c]) / direction[c], b = (hi[c] + pad - origin[c]) / direction[c];
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave;
}

// One triangle of samples with their parameters.
void tryTriangle(const Ray& ray, int patch, const Vec4& p0, const Vec4& p1, const Vec4& p2, const double uv0[2],
                 const double uv1[2], const double uv2[2], Hits* hits)
{
    double t, b1, b2;
    if (!meetTriangle(ray, p0, p1, p2, &t, &b1, &b2))
        return;
    const double b0 = 1 - b1 - b2;
    Hit hit;
    hit.t = t;
    hit.patch = patch;
    hit.u = b0 * uv0[0] + b1 * uv1[0] + b2 * uv2[0];
    hit.v = b0 * uv0[1] + b1 * uv1[1] + b2 * uv2[1];
    const Vec4 a = minus(p1, p0), b = minus(p2, p1), c = minus(p0, p2);
    hit.cell = std::sqrt(std::max({dot3(a, a), dot3(b, b), dot3(c, c)}));
    hits->push_back(hit);
}

void meetQuad(const Ray& ray, int patch, const QuadBezier& q, Hits* hit)
{
    if (q.sampleTrim) {
        // The triangles drawn of a trimmed patch: what the eye sees is what is read.
        const size_t n = q.trimTriangles.size() / 3;
        for (size_t k = 0; k < n; ++k) {
            Vec4 p[3];
            double uv[3][2];
            for (int j = 0; j < 3; ++j)
                q.trimmedVertex(q.trimTriangles[3 * k + size_t(j)], &p[j], nullptr, &uv[j][0], &uv[j][1]);
            tryTriangle(ray, patch, p[0], p[1], p[2], uv[0], uv[1], uv[2], hit);
        }
        return;
    }
    const int N = q.resolution;
    for (int s = 0; s < N; ++s)
        for (int t = 0; t < N; ++t) {
            const double a[2] = {double(s) / N, double(t) / N}, b[2] = {double(s + 1) / N, double(t) / N},
                         c[2] = {double(s + 1) / N, double(t + 1) / N}, d[2] = {double(s) / N, double(t + 1) / N};
            const size_t ia = q.sampleIndex(s, t), ib = q.sampleIndex(s + 1, t), ic = q.sampleIndex(s + 1, t + 1),
                         id = q.sampleIndex(s, t + 1);
            const Vec4 pa = asPoint(q.samplePoints[ia]), pb = asPoint(q.samplePoints[ib]),
                       pc = asPoint(q.samplePoints[ic]), pd = asPoint(q.samplePoints[id]);
            tryTriangle(ray, patch, pa, pb, pc, a, b, c, hit);
            tryTriangle(ray, patch, pa, pc, pd, a, c, d, hit);
        }
}

void meetTri(const Ray& ray, int patch, const TriBezier& p, Hits* hit)
{
    const int N = p.resolution;
    auto uv = [N](int r, int c, double out[2]) {
        out[0] = double(r) / N;
        out[1] = double(c) / N;
    };
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N - r; ++c) {
            double a[2], b[2], d[2];
            uv(r, c, a);
            uv(r + 1, c, b);
            uv(r, c + 1, d);
            const Vec4 pa = asPoint(p.samplePoints[triIndex(r, c, N)]),
                       pb = asPoint(p.samplePoints[triIndex(r + 1, c, N)]),
                       pd = asPoint(p.samplePoints[triIndex(r, c + 1, N)]);
            tryTriangle(ray, patch, pa, pb, pd, a, b, d, hit);
            if (c < N - r - 1) {
                double e[2];
                uv(r + 1, c + 1, e);
                tryTriangle(ray, patch, pb, asPoint(p.samplePoints[triIndex(r + 1, c + 1, N)]), pd, b, e, d, hit);
            }
        }
}

// (u, v) of a hit are the barycentric weights of the fan triangle's corners k and k + 1.
void meetMesh(const Ray& ray, int patch, const PolygonMesh& m, Hits* hit)
{
    const double first[2] = {0, 0}, second[2] = {1, 0}, third[2] = {0, 1};
    for (int f = 0; f < m.faceCount; ++f) {
        const Facet& face = m.faces[f];
        // A fan from the first corner; the reader keeps corners within the vertex table.
        for (int k = 1; k + 1 < face.cornerCount; ++k) {
            const size_t before = hit->size();
            tryTriangle(ray, patch, m.vertices[face.corners[0]].position, m.vertices[face.corners[k]].position,
                        m.vertices[face.corners[k + 1]].position, first, second, third, hit);
            if (hit->size() != before) {
                hit->back().face = f;
                hit->back().fan = k;
            }
        }
    }
}

// The vertices' estimates interpolated over the fan triangle hit; NaN where a
// corner has none.
CurvatureRecord meshEstimate(const PolygonMesh& m, const Hit& hit)
{
    const Facet& face = m.faces[hit.face];
    const int corner[3] = {face.corners[0], face.corners[hit.fan], face.corners[hit.fan + 1]};
    const double weight[3] = {1 - hit.u - hit.v, hit.u, hit.v};
    CurvatureRecord sum{0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const CurvatureRecord& c = m.vertexCurvatures[corner[k]];
        sum.gauss += weight[k] * c.gauss;
        sum.mean += weight[k] * c.mean;
        sum.maxPrincipal += weight[k] * c.maxPrincipal;
        sum.minPrincipal += weight[k] * c.minPrincipal;
    }
    return sum;
}

// Whether the patch's group shows a surface that the eye can hit.
bool surfaceShown(const PatchEntry& e)
{
    const int g = e.group;
    const bool mesh = e.kind == 1;
    const bool curva = testGroupFlag(g, ShowCurva), lines = testGroupFlag(g, ShowHighlight) ||
                                                           testGroupFlag(g, ShowRefline);
    const bool shaded = testGroupFlag(g, mesh ? ShowPolyPatch : ShowPatch) && !curva && !lines;
    return shaded || lines || curva;
}

// Newton steps on the exact surface towards the point where the ray's line
// meets it: the offset of S(u, v) from the line, in the plane across the ray,
// goes to 0. Kept only where it ends nearer to the line than it started.
void refineOnLine(const Object* o, bool triangular, const Ray& ray, double* u, double* v)
{
    const double length = std::sqrt(dot3(ray.direction, ray.direction));
    const Vec4 d{ray.direction.x / length, ray.direction.y / length, ray.direction.z / length, 0};
    // Two unit vectors across the ray.
    Vec4 helper = std::fabs(d.x) < 0.6 ? Vec4{1, 0, 0, 0} : Vec4{0, 1, 0, 0};
    Vec4 e1 = cross3(d, helper);
    const double l1 = std::sqrt(dot3(e1, e1));
    e1 = Vec4{e1.x / l1, e1.y / l1, e1.z / l1, 0};
    const Vec4 e2 = cross3(d, e1);
    auto offset = [&](double a, double b, SurfaceJet* jet) {
        PatchDerivatives pd;
        if (!bezierDerivatives(o, a, b, &pd) || !euclideanJet(pd, jet))
            return HUGE_VAL;
        jet->S = relativePoint(pd);
        const Vec4 r = minus(jet->S, ray.origin);
        return std::hypot(dot3(r, e1), dot3(r, e2));
    };
    auto clampToDomain = [triangular](double& a, double& b) {
        a = std::clamp(a, 0.0, 1.0);
        b = std::clamp(b, 0.0, 1.0);
        if (triangular && a + b > 1) {
            const double excess = (a + b - 1) / 2;
            a -= excess;
            b -= excess;
        }
    };
    SurfaceJet jet;
    const double start = offset(*u, *v, &jet);
    double a = *u, b = *v, now = start;
    for (int step = 0; step < 20 && std::isfinite(now) && now > 0; ++step) {
        const Vec4 r = minus(jet.S, ray.origin);
        const double f1 = dot3(r, e1), f2 = dot3(r, e2);
        const double j11 = dot3(jet.Su, e1), j12 = dot3(jet.Sv, e1), j21 = dot3(jet.Su, e2), j22 = dot3(jet.Sv, e2);
        const double det = j11 * j22 - j12 * j21;
        if (!(std::fabs(det) > 0))
            break;
        double na = a - (j22 * f1 - j12 * f2) / det, nb = b - (j11 * f2 - j21 * f1) / det;
        clampToDomain(na, nb);
        SurfaceJet next;
        const double after = offset(na, nb, &next);
        if (!(after < now))
            break;
        a = na, b = nb, now = after, jet = next;
    }
    if (now < start)
        *u = a, *v = b;
}

}  // namespace

bool readPointOnSegment(const Vec4& from, const Vec4& to, PointReading* out)
{
    ensureMeshCurvatures(false);
    const Ray ray{from, minus(to, from)};
    Hits hits;
    for (int i = 1; i <= patchCount; ++i) {
        const PatchEntry& e = patches[i];
        if (!e.object || !patchShown(i) || !surfaceShown(e) || !meetsBox(ray, *e.object))
            continue;
        if (auto* q = dynamic_cast<const QuadBezier*>(e.object)) {
            if (q->evaluated)
                meetQuad(ray, i, *q, &hits);
        } else if (auto* t = dynamic_cast<const TriBezier*>(e.object)) {
            if (t->evaluated)
                meetTri(ray, i, *t, &hits);
        } else if (auto* m = dynamic_cast<const PolygonMesh*>(e.object)) {
            meetMesh(ray, i, *m, &hits);
        }
    }
    // Nearest first (the first patch of equal ones). A hit on a patch whose
    // exact surface the line misses (the samples cut across a bend of its
    // edge) gives way to the next one: where the line meets the surface the
    // refined point lies on it to rounding, so a miss of a thousandth of the
    // sampled cell is no such meeting. (A whole cell would keep the misses
    // of the coarse levels, whose cells span the patch.)
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
    const double rayLength = std::sqrt(dot3(ray.direction, ray.direction));
    for (const Hit& hit : hits) {
        PointReading r;
        r.shown = true;
        r.patch = hit.patch;
        r.group = patches[hit.patch].group;
        const Object* o = patches[hit.patch].object;
        r.point = Vec4{from.x + hit.t * ray.direction.x, from.y + hit.t * ray.direction.y,
                       from.z + hit.t * ray.direction.z, 1.0};
        r.triangular = dynamic_cast<const TriBezier*>(o) != nullptr;
        r.u = hit.u;
        r.v = hit.v;
        PatchDerivatives d;
        SurfaceJet jet;
        const PolygonMesh* mesh = dynamic_cast<const PolygonMesh*>(o);
        if (mesh && mesh->vertexCurvatures && hit.face >= 0) {
            r.estimate = true;
            r.face = hit.face;
            CurvatureRecord c = meshEstimate(*mesh, hit);
            if (o->normalFlipped)
                c = CurvatureRecord{c.gauss, -c.mean, -c.minPrincipal, -c.maxPrincipal};
            r.curvature = c;
            r.u = r.v = 0;
            const Facet& face = mesh->faces[hit.face];
            const int corner[3] = {face.corners[0], face.corners[hit.fan], face.corners[hit.fan + 1]};
            const double weight[3] = {1 - hit.u - hit.v, hit.u, hit.v};
            Vec4 n{0, 0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const Vec4& vn = mesh->vertices[corner[k]].normal;
                n = Vec4{n.x + weight[k] * vn.x, n.y + weight[k] * vn.y, n.z + weight[k] * vn.z, 0};
            }
            const double length = std::sqrt(dot3(n, n));
            if (length > 0) {
                r.normal = Vec4{n.x / length, n.y / length, n.z / length, 0};
                r.normalKnown = true;
            }
        }
        if (dynamic_cast<const Bezier*>(o)) {
            refineOnLine(o, r.triangular, ray, &r.u, &r.v);
            if (bezierDerivatives(o, r.u, r.v, &d) && euclideanJet(d, &jet)) {
                const Vec4 point = relativePoint(d);
                const Vec4 across = cross3(minus(point, ray.origin), ray.direction);
                // (Cut cells of trimmed faces may be slivers: not below a
                // millionth of the patch.)
                const double box = std::hypot(o->xMax - o->xMin, o->yMax - o->yMin, o->zMax - o->zMin);
                if (!(std::sqrt(dot3(across, across)) <= 1e-3 * std::max(hit.cell, 1e-6 * box) * rayLength))
                    continue;
                r.bezier = true;
                r.point = point;
                const PatchCurvature exact = bezierCurvature(o, r.u, r.v, d, jet);
                r.limit = exact.limit;
                // The sample normals run along Pu x Pv, negated by a flip, as this one.
                const double nl = std::sqrt(dot3(exact.normal, exact.normal));
                if (nl > 0 && std::isfinite(nl)) {
                    const double sign = o->normalFlipped ? -1.0 : 1.0;
                    r.normal =
                        Vec4{sign * exact.normal.x / nl, sign * exact.normal.y / nl, sign * exact.normal.z / nl, 0};
                    r.normalKnown = true;
                }
                CurvatureRecord c = exact.curvature;
                // As the map shows them: the kinds that change sign with the normal
                // follow a flipped patch, and the larger principal value becomes the
                // negated smaller one.
                if (o->normalFlipped)
                    c = CurvatureRecord{c.gauss, -c.mean, -c.minPrincipal, -c.maxPrincipal};
                r.curvature = c;
            }
        }
        *out = r;
        return true;
    }
    return false;
}

namespace {

// A curvature value as read (4 significant digits, a zero as "0"), or
// "undefined" where it has none.
struct Reading {
    char text[24];
    explicit Reading(double value, bool infinite = false)
    {
        if (std::isfinite(value) || infinite)
            formatSignificant(value, ShownDigits, text, sizeof text);
        else
            std::snprintf(text, sizeof text, "undefined");
    }
};

// The radius 1/|k| of a principal curvature: "inf" in a flat direction.
Reading radiusOf(double k) { return Reading(1 / std::fabs(k), std::isfinite(k)); }

// A coordinate with the digits the model's size asks for.
struct Coordinate {
    char text[32];
    explicit Coordinate(double value) { formatCoordinate(value, sceneSize(), text, sizeof text); }
};

// A parameter value in [0, 1]: 6 significant digits, a zero as "0".
struct Parameter {
    char text[32];
    explicit Parameter(double value) { formatSignificant(value, 6, text, sizeof text); }
};

}  // namespace

std::string describePointReading(const PointReading& r)
{
    if (!r.shown)
        return "";
    char text[512];
    int n = std::snprintf(text, sizeof text, "Patch %d, group %d", r.patch, r.group);
    if (r.group >= 0 && r.group < groupCapacity && groupNames[r.group][0])
        n += std::snprintf(text + n, sizeof text - size_t(n), " \"%s\"", groupNames[r.group]);
    n += std::snprintf(text + n, sizeof text - size_t(n), ": point (%s, %s, %s)", Coordinate(r.point.x).text,
                       Coordinate(r.point.y).text, Coordinate(r.point.z).text);
    const CurvatureRecord& c = r.curvature;
    if (r.estimate) {
        std::snprintf(text + n, sizeof text - size_t(n), ", estimate on face %d: K %s, H %s, k1 %s, k2 %s, radii %s, %s",
                      r.face, Reading(c.gauss).text, Reading(c.mean).text, Reading(c.maxPrincipal).text,
                      Reading(c.minPrincipal).text, radiusOf(c.maxPrincipal).text, radiusOf(c.minPrincipal).text);
        return text;
    }
    if (!r.bezier) {
        std::snprintf(text + n, sizeof text - size_t(n), ", a polygon mesh: no curvature");
        return text;
    }
    std::snprintf(text + n, sizeof text - size_t(n), ", %s at %s %s %s %s: K %s, H %s, k1 %s, k2 %s, radii %s, %s",
                  r.limit ? "limit" : "exact", r.triangular ? "u1" : "u", Parameter(r.u).text, r.triangular ? "u2" : "v",
                  Parameter(r.v).text, Reading(c.gauss).text, Reading(c.mean).text, Reading(c.maxPrincipal).text,
                  Reading(c.minPrincipal).text, radiusOf(c.maxPrincipal).text, radiusOf(c.minPrincipal).text);
    return text;
}

int pointLabel(const PointReading& r, char lines[PointLabelLines][64])
{
    if (!r.shown)
        return 0;
    if (r.group > 0 && r.group < groupCapacity && groupNames[r.group][0])
        std::snprintf(lines[0], 64, "#%d %.40s", r.patch, groupNames[r.group]);
    else
        std::snprintf(lines[0], 64, "#%d", r.patch);
    if (r.estimate) {
        const size_t used = std::strlen(lines[0]);
        std::snprintf(lines[0] + used, 64 - used, " estimate");
    }
    if (!r.bezier && !r.estimate)
        return 1;
    const CurvatureRecord& c = r.curvature;
    std::snprintf(lines[1], 64, "K %s H %s", Reading(c.gauss).text, Reading(c.mean).text);
    std::snprintf(lines[2], 64, "k1 %s k2 %s", Reading(c.maxPrincipal).text, Reading(c.minPrincipal).text);
    std::snprintf(lines[3], 64, "r1 %s r2 %s", radiusOf(c.maxPrincipal).text, radiusOf(c.minPrincipal).text);
    return 4;
}

bool measureBetween(const PointReading& a, const PointReading& b, double* distance, double* angle)
{
    if (!a.shown || !b.shown)
        return false;
    const Vec4 d = minus(b.point, a.point);
    *distance = std::sqrt(dot3(d, d));
    *angle = NAN;
    if (a.normalKnown && b.normalKnown) {
        // atan2 of |n1 x n2| and n1 . n2 stays exact near 0 and 180 degrees, where acos does not.
        const Vec4 c = cross3(a.normal, b.normal);
        *angle = std::atan2(std::sqrt(dot3(c, c)), dot3(a.normal, b.normal)) * 180 / M_PI;
    }
    return true;
}

namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// An angle in degrees, in 4 significant digits.
struct Angle {
    char text[24];
    explicit Angle(double degrees) { formatSignificant(degrees, ShownDigits, text, sizeof text); }
};

void addPointLines(const PointReading& r, std::vector<std::string>& out)
{
    out.push_back(printed("patch %d", r.patch));
    if (r.group >= 0 && r.group < groupCapacity && groupNames[r.group][0])
        out.push_back(printed("group %d \"%s\"", r.group, groupNames[r.group]));
    else
        out.push_back(printed("group %d", r.group));
    out.push_back(printed("point %s %s %s", Coordinate(r.point.x).text, Coordinate(r.point.y).text,
                         Coordinate(r.point.z).text));
    if (r.normalKnown)
        out.push_back(printed("normal %s %s %s", Parameter(r.normal.x).text, Parameter(r.normal.y).text,
                             Parameter(r.normal.z).text));
    if (!r.bezier && !r.estimate) {
        out.push_back("a polygon mesh: no curvature");
        return;
    }
    if (r.estimate) {
        out.push_back(printed("face %d", r.face));
        out.push_back("values: estimated on the mesh");
    } else {
        out.push_back(printed("%s %s", r.triangular ? "u1" : "u", Parameter(r.u).text));
        out.push_back(printed("%s %s", r.triangular ? "u2" : "v", Parameter(r.v).text));
        out.push_back(r.limit ? "values: limits from inside the patch" : "values: exact");
    }
    const CurvatureRecord& c = r.curvature;
    out.push_back(std::string("K ") + Reading(c.gauss).text);
    out.push_back(std::string("H ") + Reading(c.mean).text);
    out.push_back(std::string("k1 ") + Reading(c.maxPrincipal).text);
    out.push_back(std::string("k2 ") + Reading(c.minPrincipal).text);
    out.push_back(std::string("radius 1 ") + radiusOf(c.maxPrincipal).text);
    out.push_back(std::string("radius 2 ") + radiusOf(c.minPrincipal).text);
}

}  // namespace

std::vector<std::string> pointReadingLines(const PointReading& first, const PointReading& second)
{
    std::vector<std::string> out;
    if (!first.shown)
        return out;
    addPointLines(first, out);
    if (!second.shown)
        return out;
    out.push_back("");
    out.push_back("second point:");
    addPointLines(second, out);
    out.push_back("");
    double distance, angle;
    measureBetween(first, second, &distance, &angle);
    out.push_back(std::string("distance ") + Coordinate(distance).text);
    out.push_back(std::string("angle between normals ") + (std::isfinite(angle) ? Angle(angle).text : "undefined") +
                  (std::isfinite(angle) ? " deg" : ""));
    return out;
}

std::string shortPointReading(const PointReading& first, const PointReading& second)
{
    if (!first.shown)
        return "";
    double distance, angle;
    if (measureBetween(first, second, &distance, &angle)) {
        if (std::isfinite(angle))
            return printed("#%d to #%d: distance %s, angle %s deg", first.patch, second.patch, Reading(distance).text,
                           Angle(angle).text);
        return printed("#%d to #%d: distance %s", first.patch, second.patch, Reading(distance).text);
    }
    if (!first.bezier && !first.estimate)
        return printed("#%d mesh (%s, %s, %s)", first.patch, Reading(first.point.x).text, Reading(first.point.y).text,
                       Reading(first.point.z).text);
    return printed("#%d K %s H %s", first.patch, Reading(first.curvature.gauss).text,
                   Reading(first.curvature.mean).text);
}
