#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/Geometry.h"

// Pieces of the plain Bernstein-sum references that the patch tests compute
// independently of the evaluation code, and exact nets of known surfaces.

struct Point3 {
    double x, y, z;
};

// n over k, as a double.
inline double binomial(int n, int k)
{
    double b = 1;
    for (int q = 1; q <= k; ++q)
        b = b * (n - k + q) / q;
    return b;
}

inline double bernstein(int d, int i, double t) { return binomial(d, i) * std::pow(t, i) * std::pow(1 - t, d - i); }

// d/dt of B(d, i; t).
inline double bernsteinDerivative(int d, int i, double t)
{
    double a = i > 0 ? bernstein(d - 1, i - 1, t) : 0.0;
    double b = i < d ? bernstein(d - 1, i, t) : 0.0;
    return d * (a - b);
}

// Homogeneous sum of f_u(i; u) f_v(j; v) P(i, j) over a (d1, d2) net.
template <class Fu, class Fv>
Vec4 netSum(const std::vector<Vec4>& net, int d1, int d2, Fu fu, Fv fv)
{
    Vec4 s{0, 0, 0, 0};
    for (int i = 0; i <= d1; ++i)
        for (int j = 0; j <= d2; ++j) {
            double b = fu(i) * fv(j);
            const Vec4& p = net[i * (d2 + 1) + j];
            s.x += b * p.x;
            s.y += b * p.y;
            s.z += b * p.z;
            s.w += b * p.w;
        }
    return s;
}

// Known surfaces. Every net is exact in exact arithmetic.
const double HalfRoot2 = std::sqrt(0.5);

// Surface of revolution about z: profile points (rho_i, z_i) with weights
// wp_i, times the rational quarter circle of radius 1 in the xy plane (from
// the x axis to the y axis). Its normals dS/du x dS/dv point towards the axis.
inline std::vector<Vec4> revolution(const std::vector<Point3>& profile)
{
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, cw[3] = {1, HalfRoot2, 1};
    std::vector<Vec4> net;
    for (const Point3& p : profile)  // (rho, z, weight)
        for (int j = 0; j < 3; ++j) {
            double w = p.z * cw[j];
            net.push_back(Vec4{w * p.x * cx[j], w * p.x * cy[j], w * p.y, w});
        }
    return net;
}

// Band of the sphere of radius r between latitudes -45 and 45 degrees, a
// quarter turn: rational biquadratic (kind 8).
inline std::vector<Vec4> sphereBand(double r)
{
    return revolution({{r * HalfRoot2, -r * HalfRoot2, 1}, {r * 2 * HalfRoot2, 0, HalfRoot2},
                       {r * HalfRoot2, r * HalfRoot2, 1}});
}

// Quarter of the cylinder of radius r, z from 0 to 2: degrees (1, 2).
inline std::vector<Vec4> cylinder(double r) { return revolution({{r, 0, 1}, {r, 2, 1}}); }

// z = (x^2 + y^2)/2 over [-1, 1]^2 as a biquadratic: x = 2u - 1, y = 2v - 1.
inline std::vector<Vec4> paraboloid()
{
    const double x[3] = {-1, 0, 1}, square[3] = {1, -1, 1};  // blossom of x^2
    std::vector<Vec4> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net.push_back(Vec4{x[i], x[j], (square[i] + square[j]) / 2, 1});
    return net;
}

// The same paraboloid over [x0, x1] x [y0, y1], u along x, v along y.
inline std::vector<Vec4> paraboloidPatch(double x0, double x1, double y0, double y1)
{
    // Blossoms of x and x^2 in degree 2: (a, (a + b)/2, b) and (a^2, ab, b^2).
    const double X[3] = {x0, (x0 + x1) / 2, x1}, XX[3] = {x0 * x0, x0 * x1, x1 * x1};
    const double Y[3] = {y0, (y0 + y1) / 2, y1}, YY[3] = {y0 * y0, y0 * y1, y1 * y1};
    std::vector<Vec4> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net.push_back(Vec4{X[i], Y[j], (XX[i] + YY[j]) / 2, 1});
    return net;
}

// A patch turned so that the middle of a quarter revolution (direction
// (1, 1, 0) from the axis) faces the viewer (+z), the axis along x, then moved
// by `offset`: (x, y, z) -> (-z, (y - x)/sqrt 2, (x + y)/sqrt 2) + offset. A
// proper rotation, so the normals keep their side.
inline std::vector<Vec4> facingViewer(const std::vector<Vec4>& net, Point3 offset)
{
    std::vector<Vec4> out;
    for (const Vec4& p : net)
        out.push_back(Vec4{-p.z + p.w * offset.x, HalfRoot2 * (p.y - p.x) + p.w * offset.y,
                           HalfRoot2 * (p.x + p.y) + p.w * offset.z, p.w});
    return out;
}

// A scene record of a tensor-product net: kind 8 with its homogeneous
// coordinates, or kind 5 with x y z.
inline std::string quadRecord(int d1, int d2, const std::vector<Vec4>& net, bool rational)
{
    std::string text = (rational ? "8 " : "5 ") + std::to_string(d1) + " " + std::to_string(d2) + "\n";
    char line[128];
    for (const Vec4& p : net) {
        if (rational)
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g\n", p.x, p.y, p.z, p.w);
        else
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

// Raises the degree of a (d1, d2) net by one in u and one in v (homogeneous,
// so rational nets keep their surface).
std::vector<Vec4> raiseDegrees(const std::vector<Vec4>& net, int d1, int d2);

// The rational quarter circle (x, y, weight) from (1, 0) to (0, 1).
const double QuarterCircle[3][3] = {{1, 0, 1}, {1, 1, HalfRoot2}, {0, 1, 1}};

// An octant of the sphere of radius r about `centre` in the octant of the
// signs: a rational biquadratic whose row i = 2 collapses into the pole, laid
// out so that the pole is the domain edge u = 1, u = 0, v = 1 or v = 0 for
// `pole` 0 ... 3; its degrees raised `raise` times.
std::vector<Vec4> sphereOctant(double r, Point3 centre, const int signs[3], int pole, int raise, int* degree);

// Quarter k (0 ... 3) of the circular cone with its apex at `apex` that opens
// downwards to a circle of radius R at h below it: rational, degrees (2, 1),
// u along the arc from the angle k 90 degrees to (k + 1) 90 degrees, v from
// the apex (the collapsed edge v = 0) down to the base.
std::vector<Vec4> coneQuarter(Point3 apex, double R, double h, int k);

// A box of half sides (3, 2, 1.5) about `centre` with edges rounded to radius
// rho: six flat faces (bilinear), twelve quarter cylinders (rational, degrees
// 2 1) and eight sphere octants at the corners, each with a pole where the
// three fillets meet, as a scene file.
std::string filletedBoxScene(Point3 centre, double rho);

// A cylinder of radius 1 (axis along x, x in [-3.5, -1.5]) and a sphere of
// radius 2 (centre (1.5, 0, 0)), each a rational patch facing the viewer with
// its normals towards its axis or centre, so that both bend towards their
// normals: the cylinder has K = 0, H = -1/2, k1 = 0, k2 = -1; the sphere
// K = 1/4, H = k1 = k2 = -1/2.
const Point3 CylinderCentre{-2.5, 0, 1}, SphereCentre{1.5, 0, 2};  // middles of the two faces
const Point3 SphereMiddle{1.5, 0, 0};

inline std::string cylinderAndSphereScene()
{
    return quadRecord(1, 2, facingViewer(cylinder(1), {-1.5, 0, 0}), true) +
           quadRecord(2, 2, facingViewer(sphereBand(2), {SphereMiddle.x, SphereMiddle.y, SphereMiddle.z}), true);
}

// A sample of a patch worked out in extended precision from plain Bernstein
// sums of the homogeneous net and the Euclidean quotient rule, with the first
// and second fundamental forms. For nets near the origin it is accurate far
// beyond the double evaluation it judges; tests of nets far from the origin
// move such a net by an exactly representable offset (exactTranslate), which
// leaves its surface, and so the reference values, unchanged.
struct ReferenceSample {
    Point3 point;   // Euclidean
    Point3 normal;  // unit, along S_u x S_v
    double gauss;   // K
    double mean;    // H, negative where the surface bends towards the normal
    double scale;   // the larger principal curvature's magnitude
    double maxPrincipal, minPrincipal;  // k1 >= k2, H +- sqrt(H^2 - K) in extended precision
};

// Tensor-product net P(i, j) at i (d2 + 1) + j, at (u, v).
ReferenceSample tensorReference(const std::vector<Vec4>& net, int d1, int d2, double u, double v);
// Triangular net of degree n, P(i, j, k) at row k, column j; at (u1, u2,
// 1 - u1 - u2), with u = u1 and v = u2.
ReferenceSample triangleReference(const std::vector<Vec4>& net, int n, double u1, double u2);

// The net moved by `offset` without rounding: coordinates and offset on a grid
// of 2^-24 and below 2^20, weights of at most five bits over 16 (quantize and
// dyadicWeight make them so), so that w (x + offset) is exact.
double quantize(double x);
double dyadicWeight(double w);  // the nearest k/16, k = 1 ... 32
std::vector<Vec4> exactTranslate(const std::vector<Vec4>& net, Point3 offset);
Point3 operator+(Point3 a, Point3 b);
