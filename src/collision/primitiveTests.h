// Tests of one pair of primitive shapes (spheres, upright cylinders and
// oriented cylinders), reporting to a query. The sphere and cylinder tests
// call the one-argument hit once, only on contact, ignore its answer and
// return whether they called it; the segment trace of a cylinder reports each
// crossing through the four-argument hit. None reads or changes the query's
// fields. All in float, nothing allocated.
//
// Shapes: a sphere is a radius and a centre; an upright cylinder is a radius,
// a height and its centre, spanning centre.z ± height/2; an oriented cylinder
// is a placement with a radius and a height, the solid x² + y² <= r²,
// 0 <= z <= h of the placement's frame (sizes in its units, scaled with it).
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

class eIsectAction;
class eCylNode;

// Spheres that only touch do not collide. The point is on the second
// sphere's surface facing the first centre (the second centre when the
// centres coincide).
bool sphere_sphere(eIsectAction& action, const float& r1, const ePoint3& c1, const float& r2, const ePoint3& c2);

// Upright cylinder (R, H, C) against sphere (r, c); touching counts. The point
// is the sphere's centre.
bool cylinder_sphere(eIsectAction& action, const float& R, const float& H, const ePoint3& C, const float& r,
                     const ePoint3& c);

// Two upright cylinders: their boxes must overlap strictly and their axes be
// closer than the sum of the radii. The point is the first centre.
bool cylinder_cylinder(eIsectAction& action, const float& r1, const float& h1, const ePoint3& c1, const float& r2,
                       const float& h2, const ePoint3& c2);

// Oriented cylinder against sphere (centre c, radius r), in the cylinder's
// frame; the point handed to hit is the sphere's centre in world space.
bool ocylinder_sphere(eIsectAction& action, const eSRP& placement, float R, float H, const ePoint3& c, float r);

// Two oriented cylinders. Both upright and parallel: the upright pair test
// on their world sizes. Otherwise the line of the second cylinder's side
// that faces the first one's base point is traced against the first, so
// callers run it both ways round. node goes to hit as the geometry.
bool ocylinder_ocylinder(eIsectAction& action, const eSRP& placement1, float r1, float h1, const eSRP& placement2,
                         float r2, float h2, eCylNode* node);

// The segment from -> to (world space) against an oriented cylinder: each
// crossing, in the tracer's order, to the four-argument hit with the point and
// plane in the cylinder's frame and triangle -1. True as soon as a hit answers
// nonzero.
bool traceCylinder(eIsectAction& action, const ePoint3& from, const ePoint3& to, const eSRP& placement, float R,
                   float H, eCylNode* node);
