#pragma once

#include "geometry/Curvature.h"

// Normals and curvatures at degenerate samples.
//
// Where the tangent plane of a sample is lost (a collapsed edge such as a
// sphere's pole or a cone's apex, two net edges along one line at a fillet's
// corner), S_u x S_v vanishes and the curvature formulas are 0/0. Along a ray
// from the sample into the patch every quantity of those formulas is a
// polynomial in the ray parameter d, so their limits for d -> 0+ are ratios of
// leading Taylor coefficients. Each coefficient carries a bound on its error
// (rounding and the data's tolerance); a coefficient within a small multiple of
// its bound counts as zero. A quantity whose numerator keeps a term of lower
// order than its denominator grows without bound and has no limit there.

// Taylor terms 0 ... LimitOrder: the curvature of a sample whose S_u x S_v
// vanishes to second order along the ray, the normal to eighth order.
constexpr int LimitOrder = 8;
// Highest order of the partial derivatives that the series take.
constexpr int LimitPartialOrder = LimitOrder + 2;

// Relative tolerance below which the tangent plane counts as lost: net
// features shorter than this part of the patch's size (collapsed edges written
// with a tolerance rather than exactly) count as zero.
constexpr double TangentPlaneTolerance = 1e-10;

// Partial derivatives d^(a+b) P / du^a dv^b of the homogeneous patch (in
// coordinates relative to the patch's own origin) at one sample, for
// a + b <= order, each with a bound on the error of its components (entries
// beyond the patch's degrees zero with zero bound); the other entries unused.
struct PartialDerivatives {
    int order = -1;  // filled for a + b <= order (at most LimitPartialOrder)
    Vec4 d[LimitPartialOrder + 1][LimitPartialOrder + 1];
    Vec4 error[LimitPartialOrder + 1][LimitPartialOrder + 1];
};

// The order of partials that a first pass of the limit takes, enough for a
// tangent plane lost to first order along the ray (a collapsed edge, two net
// edges along one line).
constexpr int FirstLimitPartialOrder = 6;

// d!/(d - k)!, the factor of a k-th derivative of a degree-d Bernstein sum.
inline double derivativeFactor(int d, int k)
{
    double f = 1;
    for (int i = 0; i < k; ++i)
        f *= d - i;
    return f;
}

// Limits at the sample of D along the ray (du, dv) of the (u, v) domain: the
// unit normal along P_u x P_v (zero where it has no limit) and the curvature
// record (NaN for each value without a limit); with RangeUse::Track the
// tracked range is widened by the finite values, as evaluateCurvature does.
// Where the tangent plane is not lost, these are the ordinary values of the
// sample. Returns false, with nothing written, where it needs partials beyond
// D.order: the caller fills D to LimitPartialOrder and calls again.
bool evaluateCurvatureLimit(const PartialDerivatives& D, double du, double dv, RangeUse use, Vec4* normal,
                            CurvatureRecord& out);

// The test on the fast path of sampling, before the curvature: the tangent
// plane spanned by two Euclidean edge vectors e1, e2 (of one sub-net, or of the
// first de Casteljau level) with cross product n is taken as lost when
//   |n|^2 <= factor (|e1|^2 + |e2|^2),
// factor = tangentPlaneFactor(e) for a bound e on the error of the edges' end
// points (their rounding plus the data's tolerance). Its bound is a hundred
// times wider than the one the limit series use, so that it catches every
// sample the series treat as degenerate; a regular sample it catches as well
// gets its ordinary values from evaluateCurvatureLimit.
double tangentPlaneFactor(double pointError);
inline bool tangentPlaneLost(double n2, double e1Squared, double e2Squared, double factor)
{
    return n2 <= factor * (e1Squared + e2Squared);
}

