#pragma once

#include "geometry/Curvature.h"
#include "geometry/Geometry.h"
#include "geometry/PatchOrigin.h"

class Object;
class QuadBezier;
class TriBezier;

// The point and the partial derivatives up to order two of a Bezier patch at
// one parameter, exactly (Bernstein sums, no sampling). Homogeneous: all four
// components, degree factors included, as DerivativeTable holds them.
//
// Parameters: (u, v) of a tensor-product patch; (u1, u2) of a triangular one,
// with u3 = 1 - u1 - u2, so that Pu is along e1 - e3 and Pv along e2 - e3.
// In both classes Pu x Pv has the direction of the patch's sample normals,
// so curvatures from here have the signs of the samples.
//
// Like the samples, the values are taken relative to the patch's own origin
// (the homogeneous P - origin w), so that their rounding follows the patch's
// size rather than its distance from the origin. The point is also kept as
// the plain sum of the net as it stands, which on an edge depends on that
// edge's control points alone: patches sharing an edge give the same bits.
struct PatchDerivatives {
    Vec4 P, Pu, Pv, Puu, Puv, Pvv;  // relative to origin.centre
    PatchOrigin origin;
    Vec4 point;                     // homogeneous, absolute
};

void quadDerivatives(const QuadBezier& patch, double u, double v, PatchDerivatives* out);
void triDerivatives(const TriBezier& patch, double u1, double u2, PatchDerivatives* out);  // degree <= MaxTriDegree
// Either class; false (nothing written) for an object that is no Bezier patch
// or has no control net to evaluate.
bool bezierDerivatives(const Object* object, double u, double v, PatchDerivatives* out);

// The same in Euclidean form: S (w = 1, from the absolute point) and its
// derivatives (w = 0) by the quotient rule. False where the weight is 0.
struct SurfaceJet {
    Vec4 S, Su, Sv, Suu, Suv, Svv;
};
bool euclideanJet(const PatchDerivatives& d, SurfaceJet* out);
// The Euclidean point from the sums relative to the origin (the origin added
// back to P / w), as the samples take it: its rounding follows the patch's
// size, not its distance from the origin. For readings; edges shared by
// patches compare S, which depends on the edge's control points alone.
Vec4 relativePoint(const PatchDerivatives& d);

// K, H and the principal curvatures there, by the formulas of the samples
// (0/0 where the tangent plane is lost).
CurvatureRecord curvatureOf(const PatchDerivatives& d);

// The unit normal along Pu x Pv and the curvature record of `object` at
// (u, v), where `d` and `jet` were taken, as the samples take them: the values
// there where the tangent plane is regular; where it is lost (a collapsed
// edge, net edges along one line), by the same test as the samples', their
// limits from inside the patch, each NaN (the normal zero) where no limit
// exists. The tracked range is left alone.
struct PatchCurvature {
    Vec4 normal;
    CurvatureRecord curvature;
    bool limit;  // taken as limits
};
PatchCurvature bezierCurvature(const Object* object, double u, double v, const PatchDerivatives& d,
                               const SurfaceJet& jet);
