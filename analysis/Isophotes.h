#pragma once

#include <vector>

// Isophotes: the lines where the angle between the surface normal and the
// view's light is a multiple of a step. They are as smooth as the normal: a
// boundary where only the tangent planes meet (G1) kinks them, one where the
// curvature goes on too (G2) does not.

constexpr double DefaultIsophoteStep = 10.0;  // degrees
constexpr double MinIsophoteStep = 10.0 / 64, MaxIsophoteStep = 90.0;
extern double isophoteStep;  // degrees; DefaultIsophoteStep after every load

// The light the isophotes are taken from, in eye coordinates: the view's
// light, straight above (light 2 of the renderer).
constexpr double IsophoteLight[3] = {0, 1, 0};

// The angle in degrees, in [0, 180], between a unit normal and a unit light direction.
double isophoteAngleDegrees(const double normal[3], const double light[3]);
// The isophotes of one object as line segments (six floats each: two points
// in object coordinates), for a unit light direction in object coordinates:
// the contours of the angle at multiples of `step` over the triangles the
// object draws. Replaces `segments`.
class Object;
void isophoteSegments(Object* object, const double light[3], double step, std::vector<float>& segments);

// The step times `factor`, within MinIsophoteStep .. MaxIsophoteStep; prints it.
void scaleIsophoteStep(double factor);
