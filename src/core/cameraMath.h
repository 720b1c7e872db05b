// Stateless helpers for angles, easing, stick dead zones and ground-plane
// geometry. Float angles are radians; z is up, so "2D" means x and y and pitch
// is the elevation above the x-y plane. Rotations turn clockwise seen from the
// axis tip, as quaternions do (a positive angle about +z takes +x towards -y).
// Output points may be the same object as an input.
#pragma once

#include "core/Point.h"

// One step into [-pi, pi): 10 becomes 3.7168145, still above pi.
float normalizeAngle(float a);
// v rotated about the unit axis (not normalised here) by the angle.
void rotateAxis(ePoint3& out, const ePoint3& v, const ePoint3& axis, float angle);
void rotateZ(ePoint3& out, const ePoint3& v, float a);
// Keeps v's heading and gives it the pitch; with no horizontal part v becomes
// (0, 0, sin pitch).
void setPitchToVec(ePoint3& v, float pitch);
float computePitch(const ePoint3& v);
float length2D(const ePoint3& v);
// Unsigned angle in [0, pi] between the x-y projections; 0 when the product of
// their lengths is below 0.000001.
float computeAngle2D(const ePoint3& a, const ePoint3& b);
// The point of the line a1-a2 closest to the line b1-b2. False, with out left
// untouched, when the lines count as parallel (every component of the raw cross
// product of the directions within 0.000001) or the solve is degenerate.
bool findClosestPointBetweenLinesOn1stLine(ePoint3& out, const ePoint3& a1, const ePoint3& a2,
                                           const ePoint3& b1, const ePoint3& b2);
// a + s (b - a) with the quadratic ease-in-ease-out s(t); t is not clamped.
float easeInterpf(float a, float b, float t);
// Constant acceleration over the first fraction in of the time, constant
// deceleration over the last fraction out. t must lie in 0..1.
float ease(float t, float in, float out);
// 0 inside the dead zone; outside it the live range starts at 0 and still
// reaches 1 at full deflection.
float applyDeadZone(float value, float dz);
