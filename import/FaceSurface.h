#pragma once

#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <string>

// How far an approximated surface is from the face's own: the largest
// distance at equal parameters, angle between the normals (radians), and
// error of K and H over the local curvature scale max(|k1|, |k2|, 1/size)
// (squared for K), as measured.
struct FaceDeviation {
    double point = 0, normal = 0, curvature = 0;
};

// A CAD face's surface as one non-periodic B-spline surface over the face's
// parameter bounds: exact (GeomConvert) for planes, cylinders, cones, spheres,
// tori, Bezier and B-spline surfaces and swept conics or splines, otherwise
// approximated (GeomConvert_ApproxSurface) to a tolerance relative to the
// face's size.
struct FaceSurface {
    Handle(Geom_Surface) original;        // the face's surface, placed in the model
    Handle(Geom_BSplineSurface) bspline;  // the converted surface
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;  // the face's bounds on `original`
    bool approximated = false;
    FaceDeviation deviation;  // of an approximated surface
    // The B-spline keeps the original's parameters (u, v) as they are. Not so
    // for circular directions: a rational circle cannot run at constant angular
    // speed, so the importer maps the face's boundary by tables (FaceTrim).
    bool sameParameters = true;
};

// Relative tolerance of the approximated surfaces (of the face's size).
constexpr double SurfaceApproximationTolerance = 1e-6;
// What the approximation aims at for the normals (radians) and curvatures
// (of the local scale): tighter fits are tried until both are met.
constexpr double ApproximatedNormalGoal = 1e-9;
constexpr double ApproximatedCurvatureGoal = 1e-6;

// False, with `why`, when the face has no surface, no finite bounds, or a
// surface that neither converts nor approximates.
bool convertFaceSurface(const TopoDS_Face& face, FaceSurface& out, std::string& why);
