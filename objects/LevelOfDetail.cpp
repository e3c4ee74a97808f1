/*
 * Chooses how coarsely a sampled patch may be drawn without its cells growing past a pixel limit.
 * The measure functions record the longest edge at each stride, and strideExponent turns those
 * lengths and the frame's scale into a stride without looking at the points. The projected
 * functions take a stride to start from and test coarser ones on the points themselves, using the
 * axes that setScreenAxes must have set for the view. detailView changes with those axes, so a
 * stride chosen for an earlier view can be told apart.
 */
#include "objects/LevelOfDetail.h"

#include <cmath>
#include <cstddef>

#include "objects/TriBezier.h"

bool levelOfDetail = true;
// Until setScreenAxes runs, these zeros give every edge a length of 0 pixels, so the projected
// tests would accept the coarsest stride.
double screenAxes[2][3] = {{0, 0, 0}, {0, 0, 0}};
int detailView = 0;

void setScreenAxes(const double m[16], double pixels)
{
    const double axes[2][3] = {{m[0] * pixels, m[4] * pixels, m[8] * pixels}, {m[1] * pixels, m[5] * pixels, m[9] * pixels}};
    bool same = true;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Compared exactly, so even the smallest change of an axis makes a new view.
            same = same && axes[r][c] == screenAxes[r][c];
            screenAxes[r][c] = axes[r][c];
        }
    if (!same)
        ++detailView;
}
double pixelsPerUnit = 0;
int dragCoarsening = 0;

static inline double distance(const SamplePoint& a, const SamplePoint& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // An infinite length would otherwise stay the longest and rule out its stride at any scale.
    return std::isfinite(d) ? d : 0.0;
}

void measureQuadCells(const SamplePoint* points, int level, float* edges)
{
    // `edges` needs level + 1 entries. Each k divides N, so the steps land on the border samples:
    // level 3 with j = 2 visits 0, 4 and 8.
    const int N = 1 << level;
    const size_t side = size_t(N) + 1;
    for (int j = 0; j <= level; ++j) {
        const int k = 1 << j;
        double longest = 0;
        for (int s = 0; s <= N; s += k)
            for (int t = 0; t <= N; t += k) {
                const SamplePoint& p = points[size_t(s) * side + size_t(t)];
                if (s + k <= N)
                    longest = std::fmax(longest, distance(p, points[size_t(s + k) * side + size_t(t)]));
                if (t + k <= N)
                    longest = std::fmax(longest, distance(p, points[size_t(s) * side + size_t(t + k)]));
            }
        edges[j] = float(longest);
    }
}

void measureTriCells(const SamplePoint* points, int level, float* edges)
{
    const int N = 1 << level;
    for (int j = 0; j <= level; ++j) {
        const int k = 1 << j;
        double longest = 0;
        // The three edge directions of the triangular grid: r, c and r - c.
        for (int r = 0; r <= N; r += k)
            for (int c = 0; c + r <= N; c += k) {
                const SamplePoint& p = points[triIndex(r, c, N)];
                if (r + c + k <= N) {
                    longest = std::fmax(longest, distance(p, points[triIndex(r + k, c, N)]));
                    longest = std::fmax(longest, distance(p, points[triIndex(r, c + k, N)]));
                }
                // The neighbour (r - k, c + k) keeps the sum r + c, so it lies in the triangle
                // even on the border r + c = N, where the other two directions have ended.
                if (r >= k)
                    longest = std::fmax(longest, distance(p, points[triIndex(r - k, c + k, N)]));
            }
        edges[j] = float(longest);
    }
}

int strideExponent(const float* edges, int level, double pixels, int coarsening)
{
    // Written as a negation so that a NaN scale also gives full detail.
    if (!(pixels > 0))
        return 0;
    int j = 0;
    // Stops before the first stride that is too long: edges 0.2, 0.5, 1.2, 2.4 at 1 pixel per unit
    // give j = 2.
    while (j < level && double(edges[j + 1]) * pixels <= MaxCellPixels)
        ++j;
    j += coarsening;
    return j < level ? j : level;
}

int dragHalvings(double frame, double aim)
{
    if (!(aim > 0) || !(frame > aim))
        return 0;
    if (!std::isfinite(frame))
        return MaxStrideLevels;
    // A ratio of 16 gives log2 = 4 and so 2 halvings; a ratio of 5 gives 1.16, rounded up to 2.
    const int halvings = int(std::ceil(std::log2(frame / aim) / 2));
    return halvings < 1 ? 1 : halvings < MaxStrideLevels ? halvings : MaxStrideLevels;
}

double framePixelsPerUnit(double zoom, int height, double viewSize)
{
    if (!levelOfDetail || !(viewSize > 0) || height <= 0)
        return 0;
    return zoom * height / (2.0 * viewSize);
}

static inline double screenLength(const SamplePoint& a, const SamplePoint& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // An edge along the line of sight adds nothing to u or v, so a patch seen at a slant can take
    // a coarser stride.
    const double u = screenAxes[0][0] * dx + screenAxes[0][1] * dy + screenAxes[0][2] * dz;
    const double v = screenAxes[1][0] * dx + screenAxes[1][1] * dy + screenAxes[1][2] * dz;
    const double d = std::sqrt(u * u + v * v);
    return std::isfinite(d) ? d : 0.0;
}

// Whether every cell edge of stride 2^j spans at most MaxCellPixels on screen.
static bool quadFits(const SamplePoint* points, int N, int j)
{
    const int k = 1 << j;
    const size_t side = size_t(N) + 1;
    for (int s = 0; s <= N; s += k)
        for (int t = 0; t <= N; t += k) {
            const SamplePoint& p = points[size_t(s) * side + size_t(t)];
            if (s + k <= N && screenLength(p, points[size_t(s + k) * side + size_t(t)]) > MaxCellPixels)
                return false;
            if (t + k <= N && screenLength(p, points[size_t(s) * side + size_t(t + k)]) > MaxCellPixels)
                return false;
        }
    return true;
}

static bool triFits(const SamplePoint* points, int N, int j)
{
    const int k = 1 << j;
    for (int r = 0; r <= N; r += k)
        for (int c = 0; c + r <= N; c += k) {
            const SamplePoint& p = points[triIndex(r, c, N)];
            if (r + c + k <= N && (screenLength(p, points[triIndex(r + k, c, N)]) > MaxCellPixels ||
                                   screenLength(p, points[triIndex(r, c + k, N)]) > MaxCellPixels))
                return false;
            if (r >= k && screenLength(p, points[triIndex(r - k, c + k, N)]) > MaxCellPixels)
                return false;
        }
    return true;
}

// From the coarsest stride down: the first that fits is the answer (finer
// strides have shorter cells), and the cost is that of the drawn grid.
int projectedQuadExponent(const SamplePoint* points, int level, int from)
{
    // `from` itself is not tested: it is the fallback, returned also when it is already at or
    // above level.
    for (int j = level; j > from; --j)
        if (quadFits(points, 1 << level, j))
            return j;
    return from;
}

int projectedTriExponent(const SamplePoint* points, int level, int from)
{
    for (int j = level; j > from; --j)
        if (triFits(points, 1 << level, j))
            return j;
    return from;
}
