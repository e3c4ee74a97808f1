#include "import/FaceSurface.h"

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Conic.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The surface with its trimming and offsets taken off where an equivalent
// plain surface exists (an offset of a cylinder is a cylinder).
Handle(Geom_Surface) plainSurface(Handle(Geom_Surface) s)
{
    for (int depth = 0; depth < 16; ++depth) {
        if (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
            s = trimmed->BasisSurface();
            continue;
        }
        if (auto offset = Handle(Geom_OffsetSurface)::DownCast(s)) {
            Handle(Geom_Surface) equivalent = offset->Surface();
            if (!equivalent.IsNull()) {
                s = equivalent;
                continue;
            }
        }
        break;
    }
    return s;
}

// Curves that GeomConvert turns into a B-spline curve without approximation.
bool curveConvertsExactly(Handle(Geom_Curve) c)
{
    while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(c))
        c = trimmed->BasisCurve();
    return c->IsKind(STANDARD_TYPE(Geom_Line)) || c->IsKind(STANDARD_TYPE(Geom_Conic)) ||
           c->IsKind(STANDARD_TYPE(Geom_BezierCurve)) || c->IsKind(STANDARD_TYPE(Geom_BSplineCurve));
}

bool surfaceConvertsExactly(const Handle(Geom_Surface)& s)
{
    if (s->IsKind(STANDARD_TYPE(Geom_Plane)) || s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ||
        s->IsKind(STANDARD_TYPE(Geom_ConicalSurface)) || s->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
        s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface)) ||
        s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)))
        return true;
    if (auto swept = Handle(Geom_SweptSurface)::DownCast(s))
        return curveConvertsExactly(swept->BasisCurve());
    return false;
}

bool keepsParameters(const Handle(Geom_Surface)& s)
{
    return s->IsKind(STANDARD_TYPE(Geom_Plane)) || s->IsKind(STANDARD_TYPE(Geom_BezierSurface)) ||
           s->IsKind(STANDARD_TYPE(Geom_BSplineSurface));
}

// Keeps a bound range inside the surface's own domain: within one period in a
// periodic direction, within the bounds otherwise. A start a rounding error
// off a whole period is put on it: GeomConvert fails on a full turn from
// -4e-13 (as a cone from a STEP file has it), not on one from 0.
void fitRange(double& a, double& b, double first, double last, bool periodic, double period)
{
    if (periodic) {
        const double near = 1e-9 * period, turns = std::round(a / period);
        if (std::abs(a - turns * period) < near)
            a = turns * period;
        if (b - a > period - near)
            b = a + period;
        return;
    }
    a = std::max(a, first);
    b = std::min(b, last);
}

// Diagonal of the box of a few surface points over the bounds.
double surfaceSize(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1)
{
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    const int n = 6;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            gp_Pnt p = s->Value(u0 + (u1 - u0) * i / n, v0 + (v1 - v0) * j / n);
            const double c[3] = {p.X(), p.Y(), p.Z()};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

// How far an approximation is from the surface at equal parameters, over a
// grid with several points in every knot span of the approximation: the
// largest distance, the largest angle between the normals (radians), and
// the largest error of K and H, each over the local curvature scale
// max(|k1|, |k2|, 1/size) of the surface (squared for K).
FaceDeviation measuredDeviation(const Handle(Geom_Surface)& original, const Handle(Geom_BSplineSurface)& approx,
                                double size)
{
    FaceDeviation worst;
    const TColStd_Array1OfReal &uk = approx->UKnots(), &vk = approx->VKnots();
    const int per = 6;
    GeomLProp_SLProps exact(original, 2, 1e-300), approximate(approx, 2, 1e-300);
    for (int i = uk.Lower(); i < uk.Upper(); ++i)
        for (int a = 0; a <= per; ++a)
            for (int j = vk.Lower(); j < vk.Upper(); ++j)
                for (int b = 0; b <= per; ++b) {
                    const double u = uk(i) + (uk(i + 1) - uk(i)) * a / per, v = vk(j) + (vk(j + 1) - vk(j)) * b / per;
                    exact.SetParameters(u, v);
                    approximate.SetParameters(u, v);
                    worst.point = std::max(worst.point, approximate.Value().Distance(exact.Value()));
                    if (!exact.IsNormalDefined() || !approximate.IsNormalDefined())
                        continue;
                    worst.normal = std::max(worst.normal, approximate.Normal().Angle(exact.Normal()));
                    if (!exact.IsCurvatureDefined() || !approximate.IsCurvatureDefined())
                        continue;
                    const double scale = std::max({std::fabs(exact.MaxCurvature()), std::fabs(exact.MinCurvature()),
                                                   1 / size});
                    // Both normals are the derivatives' cross products: the same side.
                    worst.curvature =
                        std::max({worst.curvature,
                                  std::fabs(approximate.GaussianCurvature() - exact.GaussianCurvature()) /
                                      (scale * scale),
                                  std::fabs(approximate.MeanCurvature() - exact.MeanCurvature()) / scale});
                }
    return worst;
}

// A B-spline within `tolerance` of the surface, keeping its parameters; null
// when none is found. The approximation's own error figure is not trusted:
// across the kinks of an offset of a C2 spline (only C1 there) a C2 fit
// misses by a hundred times the figure it gives. So C1, then C0, each
// measured. Tighter fits follow until the normals and curvatures reach
// their goals too (or no tighter fit is found); `deviation` is the kept
// one's.
Handle(Geom_BSplineSurface) approximation(const Handle(Geom_Surface)& bounded, double tolerance, double size,
                                          FaceDeviation* deviation)
{
    Handle(Geom_BSplineSurface) best;
    for (double fit = tolerance; fit >= tolerance * 1e-5; fit *= 1e-2) {
        for (GeomAbs_Shape continuity : {GeomAbs_C1, GeomAbs_C0}) {
            Handle(Geom_BSplineSurface) result;
            {
                // Open CASCADE's approximation keeps its working data in
                // globals: one face's at a time, whatever thread converts it.
                static std::mutex approximating;
                std::lock_guard<std::mutex> hold(approximating);
                GeomConvert_ApproxSurface approx(bounded, 0.5 * fit, continuity, continuity, 9, 9, 400, 1);
                if (!approx.HasResult())
                    continue;
                result = approx.Surface();
            }
            const FaceDeviation d = measuredDeviation(bounded, result, size);
            if (!(d.point <= tolerance))
                continue;
            if (best.IsNull() || d.normal + d.curvature < deviation->normal + deviation->curvature) {
                best = result;
                *deviation = d;
            }
            break;
        }
        if (!best.IsNull() && deviation->normal <= ApproximatedNormalGoal &&
            deviation->curvature <= ApproximatedCurvatureGoal)
            break;
    }
    return best;
}

}  // namespace

bool convertFaceSurface(const TopoDS_Face& face, FaceSurface& out, std::string& why)
{
    try {
        out.original = BRep_Tool::Surface(face);
        if (out.original.IsNull()) {
            why = "a face without a surface";
            return false;
        }
        BRepTools::UVBounds(face, out.u0, out.u1, out.v0, out.v1);
        if (Precision::IsInfinite(out.u0) || Precision::IsInfinite(out.u1) || Precision::IsInfinite(out.v0) ||
            Precision::IsInfinite(out.v1) || !(out.u0 < out.u1) || !(out.v0 < out.v1)) {
            why = "a face without finite bounds";
            return false;
        }
        double su0, su1, sv0, sv1;
        out.original->Bounds(su0, su1, sv0, sv1);
        fitRange(out.u0, out.u1, su0, su1, out.original->IsUPeriodic(),
                 out.original->IsUPeriodic() ? out.original->UPeriod() : 0.0);
        fitRange(out.v0, out.v1, sv0, sv1, out.original->IsVPeriodic(),
                 out.original->IsVPeriodic() ? out.original->VPeriod() : 0.0);

        Handle(Geom_Surface) plain = plainSurface(out.original);
        Handle(Geom_Surface) bounded = new Geom_RectangularTrimmedSurface(plain, out.u0, out.u1, out.v0, out.v1);
        out.approximated = !surfaceConvertsExactly(plain);
        if (!out.approximated) {
            out.bspline = GeomConvert::SurfaceToBSplineSurface(bounded);
            out.sameParameters = keepsParameters(plain);
        } else {
            const double tolerance =
                SurfaceApproximationTolerance * surfaceSize(plain, out.u0, out.u1, out.v0, out.v1);
            out.bspline = approximation(bounded, tolerance, surfaceSize(plain, out.u0, out.u1, out.v0, out.v1),
                                        &out.deviation);
            if (out.bspline.IsNull()) {
                why = "a surface that could not be approximated";
                return false;
            }
            out.sameParameters = true;
        }
        if (out.bspline.IsNull()) {
            why = "a surface that could not be converted";
            return false;
        }
        out.bspline = Handle(Geom_BSplineSurface)::DownCast(out.bspline->Copy());
        if (out.bspline->IsUPeriodic())
            out.bspline->SetUNotPeriodic();
        if (out.bspline->IsVPeriodic())
            out.bspline->SetVNotPeriodic();
        return true;
    } catch (const Standard_Failure& e) {
        why = std::string("a face whose surface could not be converted (Open CASCADE: ") + e.GetMessageString() + ")";
        return false;
    }
}
