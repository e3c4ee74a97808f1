#pragma once

#include <TopoDS_Face.hxx>
#include <memory>

#include "import/FaceSurface.h"
#include "objects/TrimRegion.h"

// The boundary of a face in the parameter plane of its converted B-spline,
// normalised to the unit square: s = (s' - s'0) / (s'1 - s'0) for the
// B-spline's parameter s' in [s'0, s'1], t likewise. Every edge's curve on the
// face (its pcurve) becomes one polyline, within 1e-4 of the face's parameter
// range. Null when the face has no edge with a curve on it.
std::shared_ptr<TrimRegion> faceTrimRegion(const TopoDS_Face& face, const FaceSurface& surface);

// One direction's map from the original surface's parameter to the B-spline's,
// for surfaces whose conversion changes the parameters (circular directions).
// The conversion is a tensor product, so each direction maps on its own; the
// table holds the original parameter of points along one B-spline iso-line,
// and is read by linear interpolation.
struct ParameterTable {
    std::vector<double> original, converted;  // increasing in `converted`
    double map(double value) const;           // original to converted
};
// The table of direction u (alongU) or v of a face's surface.
ParameterTable parameterTable(const FaceSurface& surface, bool alongU);
