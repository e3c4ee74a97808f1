// Writes the tensor-product example scenes into the folder given as the first
// argument (default: the working directory):
//  "quad_panel_dent.ox"   kind 5: a curved panel of 4 x 3 bicubic patches, the
//                         graph of a cubic polynomial over [-2, 2] x [-1.5, 1.5]
//                         with one inner control point pushed in by 0.04: the
//                         shading hardly shows the dent, the curvature map and
//                         the highlight lines show it at once. Written turned
//                         (-35 degrees about x, then 20 about y), so that the
//                         unturned view sees it at an angle, front side up.
//  "quad_sphere_band.ox"  kind 8: the band of the sphere of radius 2 between
//                         latitudes -45 and 45 degrees, four rational
//                         biquadratic quarters, its axis turned 70 degrees
//                         from z towards y so the outside, its front side,
//                         faces the viewer.
//                         K = 1/4 everywhere, so the curvature map is one colour.
//  "quad_hull_flaw.ox"    kind 5: 36 bicubic patches of the graph of a cubic
//                         polynomial over [-1.5, 1.5]^2. One inner control point
//                         of one patch is raised by 0.004: the patches still
//                         meet and the shading hardly shows it, but the
//                         Gaussian curvature map shows the spot.
//  "quad_paraboloid.ox"   kind 4: z = (x^2 + y^2)/2 over [-1, 1]^2 as one
//                         biquadratic; the map is red at the centre, blue at
//                         the corners.
//  "quad_normal_patch.ox" kind 10: the same paraboloid with its exact normals
//                         (-x, -y, 1) as a bilinear normal patch.
//
// Every net is exact: its points come from the blossom of the polynomial.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

// Blossom of t^p in degree 3 at (a, b, c): the elementary symmetric sum e_p
// over C(3, p).
double cubicBlossom(int p, double a, double b, double c)
{
    switch (p) {
    case 0:
        return 1;
    case 1:
        return (a + b + c) / 3;
    case 2:
        return (a * b + b * c + a * c) / 3;
    default:
        return a * b * c;
    }
}

struct Term {
    double coefficient;
    int p, q;  // coefficient x^p y^q, p, q <= 3
};

// The hull: z = 0.12 (x^2 + y^2) + 0.03 x^3 - 0.02 x y^2 + 0.01 x y.
const std::vector<Term> hull = {{0.12, 2, 0}, {0.12, 0, 2}, {0.03, 3, 0}, {-0.02, 1, 2}, {0.01, 1, 1}};

// Bicubic net of the graph over [x0, x1] x [y0, y1]: P(i, j) takes i copies of
// x1 and 3 - i of x0 as x arguments, j copies of y1 as y arguments.
std::vector<Point> graphNet(const std::vector<Term>& f, double x0, double x1, double y0, double y1)
{
    std::vector<Point> net;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            double xa[3], ya[3];
            for (int k = 0; k < 3; ++k) {
                xa[k] = k < i ? x1 : x0;
                ya[k] = k < j ? y1 : y0;
            }
            double z = 0;
            for (const Term& t : f)
                z += t.coefficient * cubicBlossom(t.p, xa[0], xa[1], xa[2]) * cubicBlossom(t.q, ya[0], ya[1], ya[2]);
            net.push_back(Point{x0 + (x1 - x0) * i / 3, y0 + (y1 - y0) * j / 3, z});
        }
    return net;
}

std::FILE* openScene(const std::string& folder, const char* name)
{
    std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        std::perror(path.c_str());
    return f;
}

void writePoint(std::FILE* f, const Point& p) { std::fprintf(f, "%.17g %.17g %.17g\n", p.x, p.y, p.z); }

// Rotations by `degrees` about the x and the y axis (right-handed). Nets turn
// with their points, so a turned net is exactly the turned surface.
Point turnAboutX(const Point& p, double degrees)
{
    double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    return Point{p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}
Point turnAboutY(const Point& p, double degrees)
{
    double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    return Point{c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

// The band's axis, z, turned towards y: seen from +z, the outside faces the viewer.
const double BandAxisTurn = -70;

void writeSphereBand(const std::string& folder)
{
    std::FILE* f = openScene(folder, "quad_sphere_band.ox");
    if (!f)
        return;
    const double r = 2, h = std::sqrt(0.5);
    // Profile (rho, z, weight) of the 90 degree arc, turn (x, y, weight) of a quarter.
    const double profile[3][3] = {{r * h, -r * h, 1}, {2 * r * h, 0, h}, {r * h, r * h, 1}};
    const double turn[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};
    std::fprintf(f, "group 0 sphere_band #4\n");
    for (int quarter = 0; quarter < 4; ++quarter) {
        double c = std::cos(quarter * M_PI / 2), s = std::sin(quarter * M_PI / 2);
        std::fprintf(f, "8 2 2\n");
        // Turn first, profile second: S_u x S_v points out of the sphere.
        for (const auto& q : turn)
            for (const auto& p : profile) {
                double w = p[2] * q[2];
                double x = p[0] * q[0], y = p[0] * q[1];
                // Rotated quarter, its axis turned; the homogeneous coordinates carry the weight.
                Point b = turnAboutX(Point{c * x - s * y, s * x + c * y, p[1]}, BandAxisTurn);
                std::fprintf(f, "%.17g %.17g %.17g %.17g\n", w * b.x, w * b.y, w * b.z, w);
            }
    }
    std::fclose(f);
}

void writeHullFlaw(const std::string& folder)
{
    std::FILE* f = openScene(folder, "quad_hull_flaw.ox");
    if (!f)
        return;
    std::fprintf(f, "group 0 hull #4\n");
    const int cells = 6;
    const double size = 3.0 / cells;
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            std::vector<Point> net =
                graphNet(hull, -1.5 + a * size, -1.5 + (a + 1) * size, -1.5 + b * size, -1.5 + (b + 1) * size);
            if (a == 3 && b == 2)
                net[1 * 4 + 2].z += 0.004;  // the flaw: an inner point, the boundary stays
            std::fprintf(f, "5 3 3\n");
            for (const Point& p : net)
                writePoint(f, p);
        }
    std::fclose(f);
}

// The panel: z = -0.045 x^2 - 0.07 y^2 + 0.006 x^3 - 0.005 x y^2, a gently domed
// sheet; its dent is patch (2, 1), inner point (1, 2), pushed in along -z.
const std::vector<Term> panel = {{-0.045, 2, 0}, {-0.07, 0, 2}, {0.006, 3, 0}, {-0.005, 1, 2}};
const double PanelDent = 0.04;
// Turned top away from the viewer, then to the side: seen at about 40 degrees.
const double PanelTurnX = -35, PanelTurnY = 20;

void writePanelDent(const std::string& folder)
{
    std::FILE* f = openScene(folder, "quad_panel_dent.ox");
    if (!f)
        return;
    std::fprintf(f, "group 0 panel #5\n");
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b) {
            std::vector<Point> net = graphNet(panel, -2.0 + a, -1.0 + a, -1.5 + b, -0.5 + b);
            if (a == 2 && b == 1)
                net[1 * 4 + 2].z -= PanelDent;
            std::fprintf(f, "5 3 3\n");
            for (const Point& p : net)
                writePoint(f, turnAboutY(turnAboutX(p, PanelTurnX), PanelTurnY));
        }
    std::fclose(f);
}

// z = (x^2 + y^2)/2 over [-1, 1]^2: x = -1, 0, 1 and the blossom 1, -1, 1 of x^2.
std::vector<Point> paraboloidNet()
{
    const double x[3] = {-1, 0, 1}, square[3] = {1, -1, 1};
    std::vector<Point> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net.push_back(Point{x[i], x[j], (square[i] + square[j]) / 2});
    return net;
}

void writeParaboloid(const std::string& folder)
{
    std::FILE* f = openScene(folder, "quad_paraboloid.ox");
    if (!f)
        return;
    std::fprintf(f, "group 0 paraboloid #5\n4 2\n");
    for (const Point& p : paraboloidNet())
        writePoint(f, p);
    std::fclose(f);
}

void writeNormalPatch(const std::string& folder)
{
    std::FILE* f = openScene(folder, "quad_normal_patch.ox");
    if (!f)
        return;
    std::fprintf(f, "group 0 paraboloid_normals #4\n10 2 2 1 1\n");
    for (const Point& p : paraboloidNet())
        writePoint(f, p);
    // n(u, v) = (-x, -y, 1) with x = 2u - 1, y = 2v - 1: bilinear.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            writePoint(f, Point{-(2.0 * i - 1), -(2.0 * j - 1), 1});
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    writePanelDent(folder);
    writeSphereBand(folder);
    writeHullFlaw(folder);
    writeParaboloid(folder);
    writeNormalPatch(folder);
    return 0;
}
