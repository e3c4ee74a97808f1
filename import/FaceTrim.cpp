#include "import/FaceTrim.h"

#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>

#include "objects/TrimCut.h"

double ParameterTable::map(double value) const
{
    const size_t n = original.size();
    if (n < 2)
        return value;
    // The segment [k - 1, k] that holds the value; the end segments extend
    // beyond the table (a boundary may stray past the bounds by its tolerance).
    size_t k = size_t(std::upper_bound(original.begin(), original.end(), value) - original.begin());
    k = std::clamp(k, size_t(1), n - 1);
    const double a = original[k - 1], b = original[k];
    const double f = b > a ? (value - a) / (b - a) : 0.0;
    return converted[k - 1] + f * (converted[k] - converted[k - 1]);
}

namespace {

// Points of the table per knot span: the linear reading then errs by about
// 1e-5 of a span for the rational circles of GeomConvert.
constexpr int TablePointsPerSpan = 64;

// The other direction's parameter of the iso-line the table runs along: the
// middle of the range, or a quarter off it where the middle is singular.
double isoParameter(const Handle(Geom_BSplineSurface)& bs, bool alongU)
{
    double a0, a1, b0, b1;
    bs->Bounds(a0, a1, b0, b1);
    const double lo = alongU ? b0 : a0, hi = alongU ? b1 : a1;
    const double mid = alongU ? 0.5 * (a0 + a1) : 0.5 * (b0 + b1);
    double best = 0.5 * (lo + hi), bestSpeed = -1.0;
    for (double f : {0.5, 0.25, 0.75}) {
        const double c = lo + f * (hi - lo);
        gp_Pnt p;
        gp_Vec du, dv;
        if (alongU)
            bs->D1(mid, c, p, du, dv);
        else
            bs->D1(c, mid, p, du, dv);
        const double speed = (alongU ? du : dv).Magnitude();
        if (speed > 2.0 * bestSpeed) {
            best = c;
            bestSpeed = speed;
        }
    }
    return best;
}

// Points along the edge's curve on the face (its pcurve), in the surface's
// parameters, within `deflection`; none when the edge has no such curve.
std::vector<gp_Pnt2d> edgePoints(const TopoDS_Edge& edge, const TopoDS_Face& face, double deflection)
{
    std::vector<gp_Pnt2d> points;
    double first = 0, last = 0;
    // A seam is met twice, once per orientation, each time with its own
    // curve on the face.
    Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (curve.IsNull() || !(first < last))
        return points;
    Geom2dAdaptor_Curve adaptor(curve, first, last);
    if (adaptor.GetType() == GeomAbs_Line)
        return {adaptor.Value(first), adaptor.Value(last)};
    try {
        GCPnts_QuasiUniformDeflection sampled(adaptor, deflection, first, last);
        if (sampled.IsDone() && sampled.NbPoints() >= 2) {
            for (int i = 1; i <= sampled.NbPoints(); ++i)
                points.push_back(adaptor.Value(sampled.Parameter(i)));
            return points;
        }
    } catch (const Standard_Failure&) {
    }
    points.clear();
    const int n = 256;
    for (int i = 0; i <= n; ++i)
        points.push_back(adaptor.Value(first + (last - first) * i / n));
    return points;
}

}  // namespace

ParameterTable parameterTable(const FaceSurface& fs, bool alongU)
{
    ParameterTable table;
    const Handle(Geom_BSplineSurface)& bs = fs.bspline;
    // The knots within the surface's bounds, and the bounds themselves: a
    // surface converted from a full turn may keep knots of the period
    // beyond them.
    const TColStd_Array1OfReal& allKnots = alongU ? bs->UKnots() : bs->VKnots();
    double b0, b1, c0, c1;
    bs->Bounds(b0, b1, c0, c1);
    const double lo = alongU ? b0 : c0, hi = alongU ? b1 : c1;
    std::vector<double> knots = {lo};
    for (int k = allKnots.Lower(); k <= allKnots.Upper(); ++k)
        if (allKnots(k) > lo && allKnots(k) < hi)
            knots.push_back(allKnots(k));
    knots.push_back(hi);
    const double fixed = isoParameter(bs, alongU);
    const bool periodic = alongU ? fs.original->IsUPeriodic() : fs.original->IsVPeriodic();
    const double period = periodic ? (alongU ? fs.original->UPeriod() : fs.original->VPeriod()) : 0.0;
    const double first = alongU ? fs.u0 : fs.v0, last = alongU ? fs.u1 : fs.v1;

    ShapeAnalysis_Surface analysis(fs.original);
    gp_Pnt2d previous;
    double previousValue = first;
    bool started = false;
    for (size_t k = 0; k + 1 < knots.size(); ++k)
        for (int j = 0; j < TablePointsPerSpan; ++j) {
            const double c = knots[k] + (knots[k + 1] - knots[k]) * j / TablePointsPerSpan;
            gp_Pnt p = alongU ? bs->Value(c, fixed) : bs->Value(fixed, c);
            previous = started ? analysis.NextValueOfUV(previous, p, 1e-9) : analysis.ValueOfUV(p, 1e-9);
            started = true;
            double value = alongU ? previous.X() : previous.Y();
            if (periodic) {
                // Keep the table continuous across the surface's own seam.
                value -= period * std::round((value - previousValue) / period);
            }
            table.converted.push_back(c);
            table.original.push_back(value);
            previousValue = value;
        }
    table.converted.push_back(hi);
    table.original.push_back(last);
    table.original.front() = first;
    // A conversion keeps the direction of its parameter; a table that does not
    // increase says the look-up failed, and the affine map between the ends
    // is the best guess left.
    if (!std::is_sorted(table.original.begin(), table.original.end())) {
        table.original = {first, last};
        table.converted = {lo, hi};
    }
    return table;
}

std::shared_ptr<TrimRegion> faceTrimRegion(const TopoDS_Face& face, const FaceSurface& fs)
{
    ParameterTable tableU, tableV;
    if (!fs.sameParameters) {
        tableU = parameterTable(fs, true);
        tableV = parameterTable(fs, false);
    }
    double a0, a1, b0, b1;
    fs.bspline->Bounds(a0, a1, b0, b1);
    auto toSquare = [&](const gp_Pnt2d& uv) {
        const double s = fs.sameParameters ? uv.X() : tableU.map(uv.X());
        const double t = fs.sameParameters ? uv.Y() : tableV.map(uv.Y());
        return TrimPoint{(s - a0) / (a1 - a0), (t - b0) / (b1 - b0)};
    };

    auto region = std::make_shared<TrimRegion>();
    region->tolerance = 1e-7;
    const double deflection = 1e-4 * std::max(fs.u1 - fs.u0, fs.v1 - fs.v0);
    const bool uPeriodic = fs.original->IsUPeriodic(), vPeriodic = fs.original->IsVPeriodic();
    const double uPeriod = uPeriodic ? fs.original->UPeriod() : 0.0, vPeriod = vPeriodic ? fs.original->VPeriod() : 0.0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        // The wire's edges in the surface's own parameters, and their extent.
        std::vector<std::vector<gp_Pnt2d>> edges;
        double uLo = INFINITY, uHi = -INFINITY, vLo = INFINITY, vHi = -INFINITY;
        for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
            std::vector<gp_Pnt2d> points = edgePoints(TopoDS::Edge(e.Current()), face, deflection);
            for (const gp_Pnt2d& p : points) {
                uLo = std::min(uLo, p.X()), uHi = std::max(uHi, p.X());
                vLo = std::min(vLo, p.Y()), vHi = std::max(vHi, p.Y());
            }
            if (!points.empty())
                edges.push_back(std::move(points));
        }
        // A wire that runs across the surface's seam lies partly beyond the
        // face's one period of parameters: that part is the same wire a
        // period on, so it is added there too (a slot across a cone's seam
        // is open at both ends).
        std::vector<std::pair<double, double>> shifts = {{0.0, 0.0}};
        auto overlaps = [](double lo, double hi, double a, double b) {
            const double margin = 1e-9 * (b - a);
            return hi > a + margin && lo < b - margin;
        };
        for (int k : {-1, 1}) {
            if (uPeriodic && overlaps(uLo + k * uPeriod, uHi + k * uPeriod, fs.u0, fs.u1))
                shifts.emplace_back(k * uPeriod, 0.0);
            if (vPeriodic && overlaps(vLo + k * vPeriod, vHi + k * vPeriod, fs.v0, fs.v1))
                shifts.emplace_back(0.0, k * vPeriod);
        }
        for (const auto& shift : shifts)
            for (const auto& points : edges) {
                std::vector<TrimPoint> polyline;
                polyline.reserve(points.size());
                for (const gp_Pnt2d& p : points)
                    polyline.push_back(toSquare(gp_Pnt2d(p.X() + shift.first, p.Y() + shift.second)));
                region->curves.push_back(std::move(polyline));
            }
    }
    if (region->curves.empty())
        return nullptr;
    // Edges meet within their tolerance; 1e-5 of the face's parameter range
    // is far above that and far below any feature worth a sample.
    joinCurveEnds(*region, 1e-5);
    region->loops = trimLoops(*region);
    return region;
}
