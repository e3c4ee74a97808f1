#include "objects/TrimmedCell.h"

int clipCell(const double d[4], CellVertex out[MaxCellVertices])
{
    int count = 0;
    for (int a = 0; a < 4; ++a) {
        const int b = (a + 1) % 4;
        const bool aIn = d[a] >= 0.0, bIn = d[b] >= 0.0;
        if (aIn)
            out[count++] = CellVertex{a, a, 0.0};
        if (aIn != bIn) {
            // d[a] and d[b] differ in sign, so the denominator is not zero.
            const double f = d[a] / (d[a] - d[b]);
            // A corner at distance 0 counts as inside and is emitted above;
            // the cut then falls on it and is left out.
            if (f > 0.0 && f < 1.0)
                out[count++] = CellVertex{a, b, f};
        }
    }
    return count;
}
