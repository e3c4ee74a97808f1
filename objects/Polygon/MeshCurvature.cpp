/*
 * Estimates the curvatures of a polygon mesh at its vertices, with the direction of the larger
 * principal curvature, by fitting a quadratic height function to the neighbours of each vertex.
 * estimateVertex gathers two rings of neighbours, expresses them in a tangent frame scaled to
 * their size, fits the heights by weighted least squares, and reads the curvatures off the fitted
 * graph. The result starts as NaN and stays so when the normal, the neighbours or the fit are
 * unusable. Vertices are handled in chunks, which read the shared mesh and write separate ranges
 * of the output arrays.
 */
#include "objects/Polygon/MeshCurvature.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RangeThreads.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

constexpr int ChunkVertices = 4096;  // vertices a thread takes at a time

struct Vec3 {
    double x, y, z;
};
inline Vec3 sub(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Adds every other corner of the vertex's faces to `out` (once each), leaving out `self`.
void addRing(const PolygonMesh& mesh, int vertex, int self, std::vector<int>& out)
{
    const MeshVertex& v = mesh.vertices[vertex];
    for (int e = 0; e < v.incidenceCount; ++e) {
        const Facet& face = mesh.faces[mesh.incidentFaces(v)[e]];
        for (int k = 0; k < face.cornerCount; ++k) {
            const int c = face.corners[k];
            // Entries are only appended, never moved, so a caller can walk the front of the list
            // while this extends it.
            if (c != self && c != vertex && std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
        }
    }
}

// Solves the n x n system (n <= 5, row-major, overwritten) by elimination with
// partial pivoting; false where a pivot is negligible against the matrix.
bool solve(double* m, double* rhs, int n)
{
    // The largest entry is taken before elimination starts, so one fixed threshold judges all
    // pivots: with a largest entry of 4, a pivot of 4e-10 or less is refused.
    double largest = 0;
    for (int i = 0; i < n * n; ++i)
        largest = std::max(largest, std::fabs(m[i]));
    if (!(largest > 0) || !std::isfinite(largest))
        return false;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m[r * n + col]) > std::fabs(m[pivot * n + col]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot is refused too.
        if (!(std::fabs(m[pivot * n + col]) > 1e-10 * largest))
            return false;
        if (pivot != col) {
            for (int c = 0; c < n; ++c)
                std::swap(m[col * n + c], m[pivot * n + c]);
            std::swap(rhs[col], rhs[pivot]);
        }
        for (int r = col + 1; r < n; ++r) {
            const double f = m[r * n + col] / m[col * n + col];
            for (int c = col; c < n; ++c)
                m[r * n + c] -= f * m[col * n + c];
            rhs[r] -= f * rhs[col];
        }
    }
    // Back substitution from the last row: the entries of rhs beyond r already hold solved
    // unknowns.
    for (int r = n - 1; r >= 0; --r) {
        double s = rhs[r];
        for (int c = r + 1; c < n; ++c)
            s -= m[r * n + c] * rhs[c];
        rhs[r] = s / m[r * n + r];
    }
    return true;
}

struct LocalPoint {
    double x, y, h;  // tangent coordinates and height, divided by the ring's scale
};

// Weighted least squares of h over (x^2, xy, y^2[, x, y]); coefficients in `c`.
bool fitHeight(const std::vector<LocalPoint>& points, int terms, double c[5])
{
    double m[25] = {}, rhs[5] = {};
    for (const LocalPoint& p : points) {
        // There is no constant term, so the fitted surface passes through the vertex itself at
        // height 0.
        const double row[5] = {p.x * p.x, p.x * p.y, p.y * p.y, p.x, p.y};
        // Near neighbours count more: about 1 at scaled distance 1, about 4 at 0.5. The 1e-3
        // bounds the weight at 1000 for a point straight above or below the vertex.
        const double w = 1 / (p.x * p.x + p.y * p.y + 1e-3);
        for (int i = 0; i < terms; ++i) {
            rhs[i] += w * row[i] * p.h;
            for (int j = 0; j < terms; ++j)
                m[i * terms + j] += w * row[i] * row[j];
        }
    }
    if (!solve(m, rhs, terms))
        return false;
    // With three terms the slopes c[3] and c[4] become 0, which takes the vertex normal as exact.
    for (int i = 0; i < 5; ++i)
        c[i] = i < terms ? rhs[i] : 0.0;
    return true;
}

void setUndefined(CurvatureRecord& record, float* direction)
{
    record = CurvatureRecord{NAN, NAN, NAN, NAN};
    direction[0] = direction[1] = direction[2] = NAN;
}

void estimateVertex(const PolygonMesh& mesh, int i, std::vector<int>& ring, std::vector<LocalPoint>& local,
                    CurvatureRecord& record, float* direction)
{
    // Set first, so that each early return below leaves NaN in both outputs.
    setUndefined(record, direction);
    const MeshVertex& v = mesh.vertices[i];
    const Vec3 n{v.normal.x, v.normal.y, v.normal.z};
    const double nLength = std::sqrt(dot(n, n));
    if (!v.hasFaces || !(std::fabs(nLength - 1) < 1e-6))
        return;
    ring.clear();
    addRing(mesh, i, i, ring);
    // The first ring's size is fixed here because the loop below lengthens the same list; looping
    // to ring.size() would spread over the whole connected mesh.
    const size_t oneRing = ring.size();
    for (size_t k = 0; k < oneRing; ++k)
        addRing(mesh, ring[k], i, ring);
    // A tangent frame (X, Y, n).
    const Vec3 helper = std::fabs(n.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    // The choice of helper keeps this product away from zero: its length is over 0.8 with the x
    // axis, and at least about 0.6 with the y axis.
    Vec3 X = crossOf(helper, n);
    const double xLength = std::sqrt(dot(X, X));
    X = {X.x / xLength, X.y / xLength, X.z / xLength};
    const Vec3 Y = crossOf(n, X);
    local.clear();
    double spread = 0;
    for (int j : ring) {
        const Vec3 d = sub(mesh.vertices[j].position, v.position);
        const LocalPoint p{dot(d, X), dot(d, Y), dot(d, n)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.h))
            continue;
        spread += p.x * p.x + p.y * p.y;
        local.push_back(p);
    }
    // Three coefficients need at least three points, and a zero spread would make the scale a zero
    // divisor.
    if (local.size() < 3 || !(spread > 0))
        return;
    // In units of the ring's size, so that the normal equations are of order 1
    // whatever the model's units.
    const double scale = std::sqrt(spread / double(local.size()));
    for (LocalPoint& p : local)
        p = LocalPoint{p.x / scale, p.y / scale, p.h / scale};
    // The five-term fit, which also corrects the tilt of the normal, is tried first. With fewer
    // than five points or a negligible pivot, the three-term fit takes over.
    double c[5];
    if (!(local.size() >= 5 && fitHeight(local, 5, c)) && !fitHeight(local, 3, c))
        return;
    // The graph h(x, y) at the origin: gradient (p, q), second derivatives (r, s, t).
    const double p = c[3], q = c[4], r = 2 * c[0], s = c[1], t = 2 * c[2];
    const double W2 = 1 + p * p + q * q, W = std::sqrt(W2);
    const double E = 1 + p * p, F = p * q, G = 1 + q * q;
    const double L = r / W, M = s / W, N = t / W;
    // W2 is also EG - F^2, the usual divisor. For c = (0.5, 0, 1, 0, 0), r = 1 and t = 2, so K =
    // 2, H = 1.5, k1 = 2 and k2 = 1.
    const double K = (L * N - M * M) / W2;
    const double H = (E * N - 2 * F * M + G * L) / (2 * W2);
    // H^2 - K is not negative in exact arithmetic, but rounding can take it below 0 where both
    // curvatures agree.
    const double root = std::sqrt(std::max(H * H - K, 0.0));
    const double k1 = H + root, k2 = H - root;
    if (!std::isfinite(K) || !std::isfinite(H))
        return;
    // Undoes the scaling: curvature is an inverse length and K its square, so a scale of 2 halves
    // H, k1 and k2 and quarters K.
    record = CurvatureRecord{K / (scale * scale), H / scale, k1 / scale, k2 / scale};
    // The direction of k1: the kernel of II - k1 I, from its larger row.
    const double a11 = L - k1 * E, a12 = M - k1 * F, a22 = N - k1 * G;
    // This default, along X, stays when both rows vanish, since every tangent direction is then
    // principal.
    double u = 1, w = 0;
    if (std::hypot(a11, a12) >= std::hypot(a12, a22)) {
        if (std::hypot(a11, a12) > 1e-12)
            u = -a12, w = a11;
    } else {
        u = a22, w = -a12;
    }
    // A step (u, w) in the tangent plane climbs by u p + w q along n, which makes the vector
    // tangent to the fitted surface rather than to the plane.
    Vec3 d{u * X.x + w * Y.x + (u * p + w * q) * n.x, u * X.y + w * Y.y + (u * p + w * q) * n.y,
           u * X.z + w * Y.z + (u * p + w * q) * n.z};
    const double dLength = std::sqrt(dot(d, d));
    direction[0] = float(d.x / dLength);
    direction[1] = float(d.y / dLength);
    direction[2] = float(d.z / dLength);
}

}  // namespace

void estimateVertexCurvatures(const PolygonMesh& mesh, CurvatureRecord* records, float* maxDirections, int threads)
{
    const int count = mesh.vertexCount;
    if (count <= 0 || !mesh.vertices)
        return;
    // Rounds up: 10000 vertices give 3 chunks, the last one running from 8192 to 9999.
    const int chunks = (count + ChunkVertices - 1) / ChunkVertices;
    runParts(chunks, std::max(threads, 1), [&](int part) {
        // Each part has its own buffers, so threads do not share them, and their capacity is
        // reused from vertex to vertex.
        std::vector<int> ring;
        std::vector<LocalPoint> local;
        const int end = std::min(count, (part + 1) * ChunkVertices);
        for (int i = part * ChunkVertices; i < end; ++i)
            estimateVertex(mesh, i, ring, local, records[i], maxDirections + 3 * size_t(i));
    });
}
