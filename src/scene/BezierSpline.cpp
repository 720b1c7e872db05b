#include "scene/BezierSpline.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "render/DrawContext.h"
#include "render/gcn/gl.h"
#include "scene/Transform.h"

#include <cmath>
#include <ostream>
#include <string>

E_REGISTER_CLASS(eSpline3D, 0x64716e01, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eBezierSplineNode, 0x398884, eNode, &eNode::handler)

namespace {

const ePoint3 kOrigin(0.0f, 0.0f, 0.0f);

// A bisection of 0..1 in single precision stops narrowing long before this.
constexpr int kMaxBisections = 64;

} // namespace

// ---- eSpline3D

eSpline3D::~eSpline3D()
{
    knots.create(0, 0);
}

void eSpline3D::addKnot(const ePoint3& position, const ePoint3& inControl, const ePoint3& outControl,
                        const eString& name)
{
    Knot k;
    k.position = position;
    k.inControl = inControl;
    k.outControl = outControl;
    k.name = name;
    knots.add(k);
}

void eSpline3D::serialize(eArchive& ar)
{
    // Nine floats and at least a string tag per knot.
    serializeArrayCount(ar, knots, 40);
    for (Knot& k : knots) {
        ar << k.position << k.inControl << k.outControl;
        ar << k.name;
    }
    ar.swap4(&length);
}

void eSpline3D::locate(float t, int& i, float& u) const
{
    const int segments = knots.count - 1;
    const float width = 1.0f / float(segments);
    i = int(t * float(segments));
    // A t just below 1 may round onto the last knot.
    if (i > segments - 1)
        i = segments - 1;
    u = (t - float(i) / float(segments)) / width;
}

ePoint3 eSpline3D::getValue(float t) const
{
    const int n = knots.count;
    if (n == 0)
        return kOrigin;
    if (n == 1)
        return knots.data[0].position;
    if (t <= 0.0f)
        return knots.data[0].position + derivative(0.0f) * t;
    if (t >= 1.0f)
        return knots.data[n - 1].position + derivative(1.0f) * (t - 1.0f);
    if (std::isnan(t))
        return ePoint3(t, t, t);
    int i;
    float u;
    locate(t, i, u);
    const ePoint3& p0 = knots.data[i].position;
    const ePoint3& p1 = knots.data[i].outControl;
    const ePoint3& p2 = knots.data[i + 1].inControl;
    const ePoint3& p3 = knots.data[i + 1].position;
    const float s = 1.0f - u;
    const float b0 = s * s * s;
    const float b1 = 3.0f * u * s * s;
    const float b2 = 3.0f * u * u * s;
    const float b3 = u * u * u;
    return p0 * b0 + p1 * b1 + p2 * b2 + p3 * b3;
}

ePoint3 eSpline3D::derivative(float t) const
{
    const int n = knots.count;
    if (n < 2)
        return kOrigin;
    int i;
    float u;
    if (t >= 1.0f) {
        // The last segment at its end, not a segment past the last knot.
        i = n - 2;
        u = 1.0f;
    } else if (t > 0.0f) {
        locate(t, i, u);
    } else {
        // At or before the start, and not a number.
        i = 0;
        u = 0.0f;
    }
    const ePoint3& p0 = knots.data[i].position;
    const ePoint3& p1 = knots.data[i].outControl;
    const ePoint3& p2 = knots.data[i + 1].inControl;
    const ePoint3& p3 = knots.data[i + 1].position;
    const float s = 1.0f - u;
    const float d0 = -3.0f * s * s;
    const float d1 = 3.0f * (1.0f - 4.0f * u + 3.0f * u * u);
    const float d2 = 6.0f * u - 9.0f * u * u;
    const float d3 = 3.0f * u * u;
    return p0 * d0 + p1 * d1 + p2 * d2 + p3 * d3;
}

eBox3 eSpline3D::knotBox() const
{
    eBox3 box(ePoint3(1.0f, 0.0f, 0.0f), kOrigin);
    for (const Knot& k : knots)
        box.extendBy(eBox3(k.position, k.position));
    return box;
}

// ---- eBezierSplineNode

int eBezierSplineNode::_InstanceCount = 0;
bool eBezierSplineNode::_WarnedNoSplines = false;

eBezierSplineNode::eBezierSplineNode()
{
    ++_InstanceCount;
    flags |= NODE_PASS3;
}

eBezierSplineNode::eBezierSplineNode(eBezierSplineNode& source, eCloner& cloner) : eNode(source, cloner)
{
    ++_InstanceCount;
    splines.create(0, source.splines.count);
    for (eSpline3D* s : source.splines)
        splines.add(eRef<eSpline3D>(s));
}

eBezierSplineNode::~eBezierSplineNode()
{
    --_InstanceCount;
    splines.create(0, 0);
}

eObject* eBezierSplineNode::clone(eCloner& cloner)
{
    return new eBezierSplineNode(*this, cloner);
}

void eBezierSplineNode::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    serializeRefArray(ar, splines);
}

void eBezierSplineNode::dump(std::ostream& os, int indent)
{
    os << std::string(size_t(indent > 0 ? indent : 0), ' ') << "[" << getType()->getName() << "]: \"" << name
       << "\" " << static_cast<const void*>(this) << " / rc: " << getRefCount() << "\n";
    eNode::dump(os, indent);
}

void eBezierSplineNode::innerDraw(eDrawContext* dc)
{
    // Nothing is drawn: the state is left as a debug drawer of paths needs it.
    dc->setMaterial(nullptr, 0);
    const unsigned char rgb[3] = {(unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                                  (unsigned char)((colour >> 16) & 0xFF)};
    glColor3ubv(rgb);
    dc->syncTransform();
}

void eBezierSplineNode::computeBoxBound(eBox3& box)
{
    box = eBox3(ePoint3(1.0f, 0.0f, 0.0f), kOrigin);
    if (splines.count == 0) {
        if (!_WarnedNoSplines) {
            _WarnedNoSplines = true;
            warningf("%s: %s has no splines.", getType()->getName(), *getFullName());
        }
        return;
    }
    for (eSpline3D* s : splines)
        if (s)
            box.extendBy(s->knotBox());
}

void eBezierSplineNode::recomputeSphBound()
{
    eBox3 box;
    computeBoxBound(box);
    sphBound.aroundBox(box);
}

ePoint3 eBezierSplineNode::getValue(float t) const
{
    const eSpline3D* s = getPath();
    return s ? s->getValue(t) : kOrigin;
}

ePoint3 eBezierSplineNode::derivative(float t) const
{
    const eSpline3D* s = getPath();
    return s ? s->derivative(t) : kOrigin;
}

ePoint3 eBezierSplineNode::getWSPoint(float t)
{
    const eTransform* pt = getParentTransform();
    const ePoint3 p = getValue(t);
    return pt ? pt->world * p : p;
}

ePoint3 eBezierSplineNode::getWSDeriv(float t)
{
    const eTransform* pt = getParentTransform();
    const ePoint3 d = derivative(t);
    return pt ? pt->world.rotation * d : d;
}

float eBezierSplineNode::findNearestPoint(const ePoint3& point, float tolerance, bool planeMode)
{
    float lo = 0.0f, hi = 1.0f, mid = 0.5f;
    // On a very long path the chord between neighbouring parameters may
    // never fall below 1.0, and bad data gives no sign at all: the number of
    // halvings is bounded, and the last midpoint stands.
    for (int k = 0; k < kMaxBisections; ++k) {
        mid = (lo + hi) * 0.5f;
        const ePoint3 p = getWSPoint(mid);
        const ePoint3 d = getWSDeriv(mid).normalize();
        const ePoint3 off = point - p;
        const float ahead = d * off;
        float s = ahead;
        if (!planeMode) {
            s = off.length();
            if (ahead < 0.0f)
                s = -s;
        }
        if (s >= 0.0f)
            lo = mid;
        else
            hi = mid;
        if (std::fabs(s) < tolerance)
            return mid;
        if ((getWSPoint(hi) - getWSPoint(lo)).length() < 1.0f)
            return mid;
    }
    return mid;
}

float eBezierSplineNode::integrate(float t, float distance, ePoint3& out, float tolerance)
{
    const eSpline3D* s = getPath();
    const float length = s ? s->length : 0.0f;
    const float goal = std::fabs(distance);
    ePoint3 prev = getValue(t);
    // A stored length that is not a number sizes the steps as a short path
    // does, so no step is ever a division by it.
    float step;
    if (!(length >= 100.0f))
        step = 0.1f;
    else if (goal >= 1.0f)
        step = 0.6f * goal / length;
    else
        step = 1.0f / length;
    if (distance < 0.0f)
        step = -step;
    float walked = 0.0f;
    for (;;) {
        t += step;
        const ePoint3 p = getValue(t);
        const float len = (p - prev).length();
        // A path of bad numbers gives no length to measure: stop where it is.
        if (len <= 1.0e-6f || std::isnan(len)) {
            out = p;
            return t;
        }
        if (t >= 1.0f && walked + len < goal) {
            out = getValue(1.0f);
            return 1.0f;
        }
        if (walked + len < goal) {
            prev = p;
            walked += len;
            continue;
        }
        if (std::fabs(goal - walked) < tolerance) {
            out = p;
            return t;
        }
        t -= step;
        step *= 0.5f;
    }
}

namespace {

// The segment of t, within the knots: beyond either end the end knot's, and
// no integer conversion of a value it cannot hold.
int knotIndex(float t, int n)
{
    const float x = t * float(n - 1);
    if (!(x > 0.0f))
        return 0;
    if (x >= float(n - 1))
        return n - 1;
    return int(x);
}

} // namespace

eString eBezierSplineNode::getNaviPoint(float t1, float t2) const
{
    const eSpline3D* s = getPath();
    if (!s || s->knots.count == 0)
        return eString();
    const int n = s->knots.count;
    if (t1 == 0.0f)
        return s->knots.data[0].name;
    if (t2 < t1)
        return s->knots.data[n - 1].name;
    const int i2 = knotIndex(t2, n);
    if (i2 != knotIndex(t1, n))
        return s->knots.data[i2].name;
    return eString();
}
