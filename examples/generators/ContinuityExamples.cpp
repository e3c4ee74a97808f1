// Writes the boundary-continuity example scene into the folder given as the
// first argument (default: the working directory):
//  "continuity_pairs.ox"  four pairs of patches, each meeting along x = 0,
//                         one for every class of View > Boundary Continuity:
//                         y in [0, 1]  two flat squares 0.0001 apart (G0 broken);
//                         y in [1.5, 2.5]  a square and one rising at 30 degrees
//                                      (G1 broken, angle 30);
//                         y in [3, 4]  a square and a cylinder of radius 1
//                                      tangent to it (G2 broken, jump 1);
//                         y in [4.5, 5.5]  one paraboloid in two pieces (G2).
//
// Every net is exact: the cylinder is a rational quadratic arc, the
// paraboloid's nets come from its blossoms.

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::FILE* scene = nullptr;

void point(double x, double y, double z) { std::fprintf(scene, "%.17g %.17g %.17g\n", x, y, z); }

// A rational point (kind 8): its homogeneous coordinates.
void weightedPoint(double x, double y, double z, double w)
{
    std::fprintf(scene, "%.17g %.17g %.17g %.17g\n", w * x, w * y, w * z, w);
}

// Bilinear patch (kind 5) from x0 to x1 over [y0, y0 + 1], rising from z0 to z1.
void bilinear(double x0, double x1, double y0, double z0, double z1)
{
    std::fprintf(scene, "5 1 1\n");
    point(x0, y0, z0);
    point(x0, y0 + 1, z0);
    point(x1, y0, z1);
    point(x1, y0 + 1, z1);
}

// The cylinder of radius 1 about x = 0, z = 1, from its lowest line a sixth of
// a turn on (kind 8): tangent to z = 0 along x = 0.
void tangentCylinder(double y0)
{
    const double w = std::cos(M_PI / 6);
    const double arc[3][3] = {{0, 0, 1}, {std::tan(M_PI / 6), 0, w}, {std::sin(M_PI / 3), 1 - std::cos(M_PI / 3), 1}};
    std::fprintf(scene, "8 2 1\n");
    for (const auto& p : arc)
        for (double y : {y0, y0 + 1})
            weightedPoint(p[0], y, p[1], p[2]);
}

// z = (x^2 + y^2)/2 over [a, b] x [y0, y0 + 1] (kind 5, degrees 2 2).
void paraboloid(double a, double b, double y0)
{
    const double y1 = y0 + 1;
    const double X[3] = {a, (a + b) / 2, b}, XX[3] = {a * a, a * b, b * b};
    const double Y[3] = {y0, (y0 + y1) / 2, y1}, YY[3] = {y0 * y0, y0 * y1, y1 * y1};
    std::fprintf(scene, "5 2 2\n");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            point(X[i], Y[j], (XX[i] + YY[j]) / 2);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string path = folder + "/continuity_pairs.ox";
    scene = std::fopen(path.c_str(), "w");
    if (!scene) {
        std::perror(path.c_str());
        return 1;
    }
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    std::fprintf(scene, "group 0 gap\n");
    bilinear(-1, 0, 0, 0, 0);
    bilinear(1e-4, 1, 0, 0, 0);
    std::fprintf(scene, "group 0 crease\n");
    bilinear(-1, 0, 1.5, 0, 0);
    bilinear(0, c, 1.5, 0, s);
    std::fprintf(scene, "group 0 tangent\n");
    bilinear(-1, 0, 3, 0, 0);
    tangentCylinder(3);
    std::fprintf(scene, "group 0 smooth\n");
    paraboloid(-1, 0, 4.5);
    paraboloid(0, 1, 4.5);
    std::fclose(scene);
    return 0;
}
