// Writes a scene of one polygon mesh: an N x N vertex grid over a gentle wave,
// two triangles a cell. For the mesh loading measurements:
//   make_grid_mesh N FILE
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_grid_mesh N FILE\n");
        return 2;
    }
    const long n = std::atol(argv[1]);
    std::FILE* f = std::fopen(argv[2], "w");
    if (n < 2 || !f) {
        std::fprintf(stderr, "make_grid_mesh: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(f, "1 %ld %ld\n", n * n, 2 * (n - 1) * (n - 1));
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < n; ++i)
            std::fprintf(f, "%.6f %.6f %.6f\n", i * 0.01, j * 0.01, 0.05 * std::sin(i * 0.02) * std::cos(j * 0.03));
    for (long j = 0; j + 1 < n; ++j)
        for (long i = 0; i + 1 < n; ++i) {
            const long v = j * n + i;
            std::fprintf(f, "3 %ld %ld %ld\n3 %ld %ld %ld\n", v, v + 1, v + n + 1, v, v + n + 1, v + n);
        }
    return std::fclose(f) == 0 ? 0 : 1;
}
