// Writes the triangular-patch example scenes into the folder given as the
// first argument (default: the working directory):
//  "tri_network.ox"      32 cubic patches of the graph of a cubic polynomial
//                        over [-1, 1]^2; one patch has its centre control point
//                        raised by 0.02. The patches still meet without gaps
//                        and the shading hardly shows it, but the Gaussian
//                        curvature map shows a spot on that patch.
//  "tri_normal_patch.ox" one cubic patch of the same surface (kind 9) with its
//                        exact normals (-fx, -fy, 1) as a quadratic normal patch.
//
// Every net is exact: its points come from the blossom of the polynomial.

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Term {
    double coefficient;
    int p, q;  // coefficient x^p y^q
};
using Polynomial = std::vector<Term>;

// z = f(x, y) of the examples and its two partial derivatives.
const Polynomial surface = {{0.15, 2, 0}, {0.15, 0, 2}, {0.04, 3, 0}, {-0.03, 1, 2}};
const Polynomial surfaceX = {{0.3, 1, 0}, {0.12, 2, 0}, {-0.03, 0, 2}};
const Polynomial surfaceY = {{0.3, 0, 1}, {-0.06, 1, 1}};

struct Point2 {
    double x, y;
};

// Blossom of x^p y^q of degree n at the points a[0 .. n-1]: the mean over all
// ways to pick p of them for x and q others for y of the product.
double monomialBlossom(int p, int q, const std::vector<Point2>& a)
{
    const int n = int(a.size());
    double sum = 0;
    long ways = 0;
    std::vector<int> role(n, 0);  // 0: factor 1, 1: x, 2: y
    for (;;) {
        int xs = 0, ys = 0;
        double product = 1;
        for (int s = 0; s < n; ++s) {
            if (role[s] == 1) {
                ++xs;
                product *= a[s].x;
            } else if (role[s] == 2) {
                ++ys;
                product *= a[s].y;
            }
        }
        if (xs == p && ys == q) {
            sum += product;
            ++ways;
        }
        int s = 0;
        while (s < n && role[s] == 2)
            role[s++] = 0;
        if (s == n)
            break;
        ++role[s];
    }
    return sum / double(ways);
}

double blossom(const Polynomial& f, const std::vector<Point2>& a)
{
    double value = 0;
    for (const Term& t : f)
        value += t.coefficient * monomialBlossom(t.p, t.q, a);
    return value;
}

// Control point (i, j, k) of the degree-n net over the triangle V: i copies of
// V[0], j of V[1], k of V[2].
std::vector<Point2> blossomArguments(const Point2 V[3], int i, int j, int k)
{
    std::vector<Point2> a;
    a.insert(a.end(), size_t(i), V[0]);
    a.insert(a.end(), size_t(j), V[1]);
    a.insert(a.end(), size_t(k), V[2]);
    return a;
}

// Record order: row k = 0 .. n, within a row j = 0 .. n - k.
void writeGraphNet(std::FILE* out, const Point2 V[3], int n, double centreLift)
{
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n - k; ++j) {
            int i = n - j - k;
            std::vector<Point2> a = blossomArguments(V, i, j, k);
            double x = (i * V[0].x + j * V[1].x + k * V[2].x) / n;
            double y = (i * V[0].y + j * V[1].y + k * V[2].y) / n;
            double z = blossom(surface, a);
            if (i > 0 && j > 0 && k > 0)
                z += centreLift;
            std::fprintf(out, "%.15g %.15g %.15g\n", x, y, z);
        }
}

void writeNormalNet(std::FILE* out, const Point2 V[3], int m)
{
    for (int k = 0; k <= m; ++k)
        for (int j = 0; j <= m - k; ++j) {
            std::vector<Point2> a = blossomArguments(V, m - j - k, j, k);
            std::fprintf(out, "%.15g %.15g 1\n", -blossom(surfaceX, a), -blossom(surfaceY, a));
        }
}

std::FILE* openScene(const std::string& dir, const char* name)
{
    std::string path = dir + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    const int degree = 3;

    std::FILE* out = openScene(dir, "tri_network.ox");
    if (!out)
        return 1;
    std::fprintf(out, "group 1 dome\n");
    const int cells = 4;
    for (int row = 0; row < cells; ++row)
        for (int col = 0; col < cells; ++col) {
            double x0 = -1 + 2.0 * col / cells, x1 = -1 + 2.0 * (col + 1) / cells;
            double y0 = -1 + 2.0 * row / cells, y1 = -1 + 2.0 * (row + 1) / cells;
            // Corners for u1, u2, u3, counter-clockwise from u3: normals point up.
            Point2 lower[3] = {{x1, y0}, {x1, y1}, {x0, y0}};
            Point2 upper[3] = {{x1, y1}, {x0, y1}, {x0, y0}};
            bool flawed = row == 2 && col == 1;
            std::fprintf(out, "3 %d\n", degree);
            writeGraphNet(out, lower, degree, flawed ? 0.02 : 0.0);
            std::fprintf(out, "3 %d\n", degree);
            writeGraphNet(out, upper, degree, 0.0);
        }
    std::fclose(out);

    out = openScene(dir, "tri_normal_patch.ox");
    if (!out)
        return 1;
    const Point2 V[3] = {{1, -1}, {0, 1}, {-1, -1}};
    std::fprintf(out, "9 %d %d\n", degree, 2);
    writeGraphNet(out, V, degree, 0.0);
    writeNormalNet(out, V, 2);
    std::fclose(out);
    return 0;
}
