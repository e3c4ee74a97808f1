#pragma once

// Pieces of the plain Bernstein-sum references that the patch tests compute
// independently of the evaluation code.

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
