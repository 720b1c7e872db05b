/*
 * Chains line and arc segments into a path and answers questions about it by distance: a query
 * takes each segment's length off the distance until the rest falls within one, then works with
 * that segment. addSegment appends an arc together with the line tangent to it, and check relies
 * on that pairing when it traces segments 0 and 1 against the map. Arc angles are cut to 65,536
 * steps a turn.
 */
#include "ai/npcPath.h"

#include "ai/enemyMap.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "platform/debugHooks.h"
#include "render/DrawContext.h"
#include "render/gcn/gl.h"

#include <cmath>

E_REGISTER_CLASS(eNPCPathSegment, 0x12ba, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eNPCSegmentLine, 0x12bb, eNPCPathSegment, &eObject::handler)
E_REGISTER_CLASS(eNPCSegmentArc, 0x12bc, eNPCPathSegment, &eObject::handler)
E_REGISTER_CLASS(eNPCPath, 0x12bd, eRefCounter, &eObject::handler)

namespace {

constexpr float kUnitsPerRadian = 10430.3779296875f;
constexpr float kRadiansPerUnit = 9.58738019107841e-05f;
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831854820251465f;
// A full turn less one degree: an arc sweeping more is dropped.
constexpr float kMaxSweep = 6.2657318115234375f;

// Radians to 16-bit angle units, truncated toward zero. Angles come from
// atan2 and acos, so only a degenerate leg (a point on the circle's centre)
// gives something that is not a number; it counts as no angle.
int toUnits(float radians)
{
    const float u = kUnitsPerRadian * radians;
    // The negation also catches NaN, which fails both comparisons; 2147483520 is the largest float
    // below 2^31, so the cast cannot overflow.
    if (!(u > -2147483520.0f && u < 2147483520.0f))
        return 0;
    return int(u);
}

// An angle snapped to the 16-bit grid, back in radians.
float quantise(float radians)
{
    return float(toUnits(radians)) * kRadiansPerUnit;
}

} // namespace

// ---------------------------------------------------------------- segments

void eNPCPathSegment::serializeBase(eArchive& ar)
{
    ar.swap4(&length);
    ar.swap4(&speedFactor);
    ar.swap4(&outDirection.x);
    ar.swap4(&outDirection.y);
    ar.swap4(&outDirection.z);
}

void eNPCPathSegment::serialize(eArchive& ar)
{
    serializeBase(ar);
}

ePoint3 eNPCPathSegment::eval(float)
{
    return ePoint3(0.0f, 0.0f, 0.0f);
}

eNPCSegmentLine::eNPCSegmentLine(const ePoint3& a, const ePoint3& b) : start(a), end(b)
{
    length = (a - b).length();
    outDirection = length == 0.0f ? ePoint3(0.0f, 0.0f, 0.0f) : (b - a) / length;
}

void eNPCSegmentLine::serialize(eArchive& ar)
{
    serializeBase(ar);
    ar.swap4(&start.x);
    ar.swap4(&start.y);
    ar.swap4(&start.z);
    ar.swap4(&end.x);
    ar.swap4(&end.y);
    ar.swap4(&end.z);
}

ePoint3 eNPCSegmentLine::eval(float d)
{
    if (length == 0.0f)
        return start;
    const float t = d / length;
    return ePoint3(start.x * (1.0f - t) + end.x * t, start.y * (1.0f - t) + end.y * t, 0.0f);
}

void eNPCSegmentArc::serialize(eArchive& ar)
{
    serializeBase(ar);
    ar.swap4(&centre.x);
    ar.swap4(&centre.y);
    ar.swap4(&centre.z);
    ar.swap4(&startAngle);
    ar.swap4(&radius);
    ar.swap4(&direction);
    // Evaluation divides by the radius.
    if (ar.isLoading() && !(radius > 0.0f && std::isfinite(radius)))
        errorf("%s: path arc of radius %g; an arc's radius must be above 0.", ar.name(), double(radius));
}

// Distance over radius is the angle walked in radians, and direction gives it its sign: at radius
// 100 a d of 157.08 is 1.5708 radians, about 16,384 units past startAngle.
ePoint3 eNPCSegmentArc::eval(float d)
{
    // A radius-0 arc (a leg from a point to itself) is its centre.
    const int a = startAngle + (radius > 0.0f ? toUnits(direction * d / radius) : 0);
    const float theta = float(a) * kRadiansPerUnit;
    return ePoint3(centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta), 0.0f);
}

// ---------------------------------------------------------------- path

eNPCPath::~eNPCPath() = default;

void eNPCPath::serialize(eArchive& ar)
{
    serializeRefArray(ar, segments);
    if (!ar.isLoading())
        return;
    // The queries below dereference segments without a null test, so a null reference has to be
    // refused while loading.
    for (int i = 0; i < segments.length(); ++i)
        if (!segments[i])
            errorf("%s: NPC path segment %d of %d is null.", ar.name(), i, segments.length());
}

void eNPCPath::addLineSegment(const ePoint3& a, const ePoint3& b)
{
    segments.add(eRef<eNPCPathSegment>(new eNPCSegmentLine(a, b)));
}

bool eNPCPath::addSegment(const ePoint3& P, const ePoint3& D, const ePoint3& Q, float r, float R, int side,
                          float& angle)
{
    const float s = float(side);
    // The centre lies r from P at a right angle to D. With P (0, 0), D (1, 0), LEFT and r 1 it is
    // (0, 1).
    const float centreAngle = quantise(std::atan2(D.y, D.x) + s * kHalfPi);
    const ePoint3 C(P.x + r * std::cos(centreAngle), P.y + r * std::sin(centreAngle), Q.z);

    const float qx = Q.x - C.x, qy = Q.y - C.y;
    const float e = std::sqrt(qx * qx + qy * qy);
    if (e < r)
        return false;

    // C, T and Q form a triangle with its right angle at T, so the angle at C has cosine r / e. In
    // the same example Q (2, 1) gives e 2 and beta 60°, hence a tangent angle of -60°, T near
    // (0.5, 0.13) and a sweep of 30° from -90°.
    const float beta = std::acos(r / e);
    const float gamma = std::atan2(qy, qx);
    const float tangentAngle = quantise(gamma - s * beta);
    const ePoint3 T(C.x + r * std::cos(tangentAngle), C.y + r * std::sin(tangentAngle), Q.z);

    const float phi0 = std::atan2(P.y - C.y, P.x - C.x);
    const float phi1 = std::atan2(T.y - C.y, T.x - C.x);
    float sweep;
    // The right branch yields either sign, but just the magnitude is used below; arc->direction
    // carries the side. Turning right from -90° to 120° gives 360 - 120 - 90 = 150°.
    if (side == RIGHT)
        sweep = phi1 < phi0 ? phi1 - phi0 : kTwoPi - phi1 + phi0;
    else
        sweep = phi1 > phi0 ? phi1 - phi0 : kTwoPi + phi1 - phi0;
    // A Q almost straight ahead can put phi1 a hair behind phi0, which the wrap turns into nearly
    // a full circle: 0.5° behind becomes 359.5°. Dropping it to 0 spares the walker that loop.
    if (std::fabs(sweep) > kMaxSweep)
        sweep = 0.0f;
    angle = std::fabs(sweep);

    auto* arc = new eNPCSegmentArc;
    arc->centre = C;
    arc->startAngle = toUnits(phi0);
    arc->radius = r;
    arc->direction = s;
    arc->length = r * std::fabs(sweep);
    // Tighter than the turning radius: slower in proportion.
    const float share = r / R;
    // r 50 with R 100 gives 0.45; an r of R or more stays at 0.9, still below a line's 1.
    arc->speedFactor = 0.9f * (share < 1.0f ? share : 1.0f);
    segments.add(eRef<eNPCPathSegment>(arc));
    addLineSegment(T, Q);
    return true;
}

int eNPCPath::getPos(float d, ePoint3& p)
{
    for (eNPCPathSegment* seg : segments) {
        // Strictly greater, so a boundary belongs to the next segment and zero-length segments are
        // passed over. With lengths 10 and 20, d 12 evaluates the second at 2, and d 30 is past
        // the end.
        if (seg->length > d) {
            p = seg->eval(d);
            return POS_ON_PATH;
        }
        d -= seg->length;
    }
    p = getEndPoint();
    return POS_PAST_END;
}

float eNPCPath::getSpeedFactor(float d) const
{
    for (const eNPCPathSegment* seg : segments) {
        // With the same lengths d 10 still reads the first segment's factor, though getPos already
        // places it on the second.
        if (seg->length >= d)
            return seg->speedFactor;
        d -= seg->length;
    }
    return segments.length() ? segments[segments.length() - 1]->speedFactor : 1.0f;
}

ePoint3 eNPCPath::getEndPoint()
{
    if (!segments.length())
        return ePoint3(0.0f, 0.0f, 0.0f);
    eNPCPathSegment* last = segments[segments.length() - 1];
    return last->eval(last->length);
}

ePoint3 eNPCPath::getOutVector() const
{
    if (segments.length() > 1)
        return segments[segments.length() - 1]->outDirection;
    return ePoint3(0.0f, 0.0f, 0.0f);
}

bool eNPCPath::check(const eNPCMap* map)
{
    if (!segments.length())
        return false;
    if (segments.length() == 1)
        return true;
    if (!map)
        return false;
    // A leg is an arc, then a line; a path read from an archive may hold
    // anything, and any other shape does not pass.
    const auto* line = dynamic_cast<const eNPCSegmentLine*>(static_cast<const eNPCPathSegment*>(segments[1]));
    if (!line)
        return false;

    // The arc sampled every half cell.
    const float step = map->getCellSize() / 2.0f;
    const float samples = segments[0]->length / step;
    // Zero, NaN or a million samples and more give n = 0, which keeps the cast in range and leaves
    // just the line to trace. Cells of 32 and an arc of 100 give n = 6.
    const int n = samples > 0.0f && samples < 1.0e6f ? int(samples) : 0;
    ePoint3 prev, cur;
    getPos(0.0f, prev);
    float d = 0.0f;
    for (int i = 0; i < n; ++i) {
        d += step;
        if (getPos(d, cur) == POS_PAST_END)
            break;
        if (!map->canTrace(prev, cur, 15, 0.8f))
            return false;
        prev = cur;
    }
    return map->canTrace(line->start, line->end, 15, 0.8f);
}

void eNPCPath::draw(const float* colour, const eNPCMap* map)
{
    eDrawContext* dc = eApplication::_Current ? eApplication::_Current->getDrawContext() : nullptr;
    ePoint3 prev;
    getPos(0.0f, prev);
    prev.z = 16.0f;
    if (dc)
        dc->beginAmbient();
    glColor3fv(colour);
    // The count caps the drawing at 8,000 units of path, however long it is.
    for (int k = 1; k <= 1000; ++k) {
        ePoint3 cur;
        if (getPos(8.0f * float(k), cur) == POS_PAST_END)
            break;
        int ix, iy;
        if (!map)
            cur.z = 32.0f;
        else if (map->getMapPos(ix, iy, cur))
            cur.z = map->getWorldPos(ix, iy).z + 32.0f;
        gleLine(prev, cur);
        prev = cur;
    }
    if (dc)
        dc->endAmbient();
}
