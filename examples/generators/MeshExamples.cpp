// Writes the polygon-mesh example scene "mesh_groups.ox" into the folder given
// as the first argument (default: the working directory):
//   group 1  "sheet"  a wavy sheet in the group colour,
//   group 10 "tiles"  small hexagonal tiles, one patch each, in random materials,
//   group 11 "glass"  a sphere in the transparent material.
// Groups are numbered by the order in which their names first appear, so the
// names of groups 2 to 9 are declared without patches.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Mesh {
    std::vector<double> xyz;
    std::vector<std::vector<int>> faces;
    int add(double x, double y, double z)
    {
        xyz.insert(xyz.end(), {x, y, z});
        return int(xyz.size() / 3 - 1);
    }
};

void writeMesh(std::FILE* f, const Mesh& m)
{
    std::fprintf(f, "1 %zu %zu\n", m.xyz.size() / 3, m.faces.size());
    for (size_t i = 0; i < m.xyz.size(); i += 3)
        std::fprintf(f, "%.6f %.6f %.6f\n", m.xyz[i], m.xyz[i + 1], m.xyz[i + 2]);
    for (const auto& face : m.faces) {
        std::fprintf(f, "%zu", face.size());
        for (int v : face)
            std::fprintf(f, " %d", v);
        std::fprintf(f, "\n");
    }
}

// z = 0.4 sin(x) cos(y) over [-3, 3]^2, quads facing +z.
Mesh wavySheet(int n)
{
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = -3 + 6.0 * i / n, y = -3 + 6.0 * j / n;
            m.add(x, y, 0.4 * std::sin(x) * std::cos(y));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i;
            m.faces.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    return m;
}

// A flat hexagon of radius r at (cx, cy, cz), turned from facing +z by 60
// degrees towards +y, so that the light from above shows its material.
Mesh hexTile(double cx, double cy, double cz, double r)
{
    Mesh m;
    std::vector<int> face;
    const double tilt = M_PI / 3;
    for (int k = 0; k < 6; ++k) {
        double a = M_PI / 3 * k, s = r * std::sin(a);
        face.push_back(m.add(cx + r * std::cos(a), cy + s * std::cos(tilt), cz - s * std::sin(tilt)));
    }
    m.faces.push_back(face);
    return m;
}

// Latitude-longitude sphere, faces counter-clockwise seen from outside.
Mesh sphere(double cx, double cy, double cz, double r, int rings, int sectors)
{
    Mesh m;
    int south = m.add(cx, cy, cz - r);
    for (int i = 1; i < rings; ++i) {
        double theta = M_PI * i / rings - M_PI / 2;
        for (int j = 0; j < sectors; ++j) {
            double phi = 2 * M_PI * j / sectors;
            m.add(cx + r * std::cos(theta) * std::cos(phi), cy + r * std::cos(theta) * std::sin(phi),
                  cz + r * std::sin(theta));
        }
    }
    int north = m.add(cx, cy, cz + r);
    auto ring = [&](int i, int j) { return 1 + (i - 1) * sectors + (j % sectors); };
    for (int j = 0; j < sectors; ++j)
        m.faces.push_back({south, ring(1, j + 1), ring(1, j)});
    for (int i = 1; i < rings - 1; ++i)
        for (int j = 0; j < sectors; ++j)
            m.faces.push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)});
    for (int j = 0; j < sectors; ++j)
        m.faces.push_back({ring(rings - 1, j), ring(rings - 1, j + 1), north});
    return m;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
    std::string path = dir + "mesh_groups.ox";
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::fprintf(f, "group 1 sheet\n");
    writeMesh(f, wavySheet(40));
    for (int g = 2; g <= 9; ++g)
        std::fprintf(f, "group %d unused%d\n", g, g);
    std::fprintf(f, "group 10 tiles\n");
    for (int k = 0; k < 5; ++k)
        writeMesh(f, hexTile(-2.4 + 1.2 * k, -2.2, 0.6, 0.5));
    std::fprintf(f, "group 11 glass\n");
    writeMesh(f, sphere(0.8, 0.8, 0.5, 1.3, 16, 32));
    std::fclose(f);
    return 0;
}
