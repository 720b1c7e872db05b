// Keyframe controllers: shared, counted curves that map a time in animation
// frames to a float, a point, a rotation or a placement. A controller has no
// clock of its own: it is evaluated at an explicit time, or at the times that
// the playing states of an eAnimate hold.
//
// - eCtrlBase: the common base (debug text, comparison, hash).
// - eCtrl<T>: the typed interface; getValue and getDelta for an animate use
//   its newest state.
// - eLeafCtrl<eKey<T>>: keys with Hermite segments (floats, points) or Bezier
//   segments (rotations) and out-of-range rules before the first and after
//   the last key.
// - eMultiCtrl<eCtrl<T>>: one controller per track of the owner's animate,
//   cross-faded over the playing states, oldest first.
// - eXYZPoint3Ctrl, eXYZEulerRotation: a point or a rotation from three
//   float curves.
// - eSRPCombineCtrl: a placement from a position, a rotation and a scale
//   controller.
//
// Key storage of a loaded leaf lives in the auxiliary-memory arena (vmalloc)
// and is never freed by the controller; a clone's keys, and keys of records
// older than version 91, live on the heap and are freed with their owner.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "core/lang.h"

#include <iosfwd>

class eAnimate;
class eAnimState;

class eCtrlBase : public eRefCounter {
    E_TYPE(eCtrlBase)
public:
    // Live controllers: every constructor adds 1, the destructor subtracts 1.
    static int _InstanceCount;

    eCtrlBase();
    eCtrlBase(const eCtrlBase& other);
    // Cloning constructor: the cloner learns the copy before anything else.
    eCtrlBase(eCtrlBase& source, eCloner& cloner);
    ~eCtrlBase() override;

    // Depth blanks, "[", the class name, "] - ??? " and a line end.
    virtual void dump(std::ostream& os, int depth);
    virtual bool isAnimated();
    // The same object only.
    virtual bool equals(eObject* other);
    // The uid of the object's class.
    virtual unsigned hashcode() const;
};

// Attached to pivots, stored and archived with them; nothing here
// implements one.
class eStrangeController : public eRefCounter {
    E_TYPE(eStrangeController)
};

template <class T>
class eCtrl : public eCtrlBase {
    E_TYPE(eCtrl)
public:
    using Value = T;

    eCtrl() = default;
    eCtrl(eCtrl& source, eCloner& cloner) : eCtrlBase(source, cloner) {}

    virtual T getValue(float time) = 0;
    // The value at the newest state's in-track frame; the value at time 0
    // when nothing plays.
    virtual T getValue(eAnimate* anim);
    // The newest state's delta; no motion when nothing plays.
    virtual T getDelta(eAnimate* anim);
    // The value at the state's unwrapped current frame against the one at its
    // previous frame (for placements, relative to it); no motion for null.
    virtual T getDelta(eAnimState* state);
};

using eSRPCtrl = eCtrl<eSRP>;
using eFloatCtrl = eCtrl<float>;
using ePoint3Ctrl = eCtrl<ePoint3>;
using eRotationCtrl = eCtrl<eQuat>;

// Arithmetic of the four value types as the controllers need it.
template <class T>
struct eCtrlValue;

template <>
struct eCtrlValue<float> {
    static float none() { return 0.0f; }
    static float noDelta() { return 0.0f; }
    static float delta(float a, float b) { return a - b; }
    static float add(float a, float b) { return a + b; }
    static float scale(float a, float s) { return a * s; }
    static float mix(float acc, float v, float w) { return acc * (1.0f - w) + v * w; }
    // Equal within the tolerance that comparing controllers allows.
    static bool near(float a, float b) { return (a > b ? a - b : b - a) < 0.001f; }
    static bool same(float a, float b) { return a == b; }
};

template <>
struct eCtrlValue<ePoint3> {
    static ePoint3 none() { return ePoint3(0.0f, 0.0f, 0.0f); }
    static ePoint3 noDelta() { return none(); }
    static ePoint3 delta(const ePoint3& a, const ePoint3& b) { return a - b; }
    static ePoint3 add(const ePoint3& a, const ePoint3& b) { return a + b; }
    static ePoint3 scale(const ePoint3& a, float s) { return a * s; }
    static ePoint3 mix(const ePoint3& acc, const ePoint3& v, float w)
    {
        const float k = 1.0f - w;
        return ePoint3(acc.x * k + v.x * w, acc.y * k + v.y * w, acc.z * k + v.z * w);
    }
    static bool near(const ePoint3& a, const ePoint3& b);
    static bool same(const ePoint3& a, const ePoint3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

template <>
struct eCtrlValue<eQuat> {
    static eQuat none() { return eQuat(0.0f, 0.0f, 0.0f, 1.0f); }
    // The difference of two equal rotations, component by component.
    static eQuat noDelta() { return eQuat(0.0f, 0.0f, 0.0f, 0.0f); }
    static eQuat delta(const eQuat& a, const eQuat& b) { return eQuat(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static eQuat add(const eQuat& a, const eQuat& b) { return eQuat(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
    static eQuat scale(const eQuat& a, float s) { return eQuat(a.x * s, a.y * s, a.z * s, a.w * s); }
    static eQuat mix(const eQuat& acc, const eQuat& v, float w)
    {
        eQuat r;
        r.slerp(acc, v, w);
        return r;
    }
    static bool near(const eQuat& a, const eQuat& b);
    static bool same(const eQuat& a, const eQuat& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

template <>
struct eCtrlValue<eSRP> {
    static eSRP none() { return eSRP(eQuat(0.0f, 0.0f, 0.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f); }
    static eSRP noDelta() { return none(); }
    static eSRP delta(const eSRP& a, const eSRP& b) { return a - b; }
    static eSRP mix(const eSRP& acc, const eSRP& v, float w)
    {
        eSRP r;
        r.rotation.slerp(acc.rotation, v.rotation, w);
        r.position = eCtrlValue<ePoint3>::mix(acc.position, v.position, w);
        r.scale = acc.scale * (1.0f - w) + v.scale * w;
        return r;
    }
    static bool same(const eSRP& a, const eSRP& b) { return a == b; }
};

class eKeyBase {
public:
    // Live keys: the default and copy constructors add 1, the destructor
    // subtracts 1.
    static int _InstanceCount;

    float time = 0.0f; // animation frames

    eKeyBase() { ++_InstanceCount; }
    eKeyBase(const eKeyBase& other) : time(other.time) { ++_InstanceCount; }
    eKeyBase& operator=(const eKeyBase&) = default;
    ~eKeyBase() { --_InstanceCount; }
};

// A key: its value, and the tangents used when it ends (in) or starts (out)
// a segment. Rotation tangents are the inner control rotations of a Bezier
// segment. Per segment, not per frame.
template <class T>
class eKey : public eKeyBase {
public:
    using Value = T;
    T value;
    T inTangent;
    T outTangent;

    eKey() = default;
    eKey(float t, const T& v, const T& in, const T& out) : value(v), inTangent(in), outTangent(out) { time = t; }

    // The point or rotation on the segment from k1 to k2 at u (0 at k1, 1 at
    // k2, not clamped).
    static T interpolate(eKey* k1, eKey* k2, float u);
};

template <>
float eKey<float>::interpolate(eKey* k1, eKey* k2, float u);
template <>
ePoint3 eKey<ePoint3>::interpolate(eKey* k1, eKey* k2, float u);
template <>
eQuat eKey<eQuat>::interpolate(eKey* k1, eKey* k2, float u);

using eFloatKey = eKey<float>;
using ePoint3Key = eKey<ePoint3>;
using eRotationKey = eKey<eQuat>;

// Hermite segment of points, component by component.
void ePoint3Key_interpolate(ePoint3& out, const eKey<ePoint3>* k1, const eKey<ePoint3>* k2, float u);
// Bezier segment of rotations in the four components, normalised.
void eRotationKey_interpolate(eQuat& out, const eKey<eQuat>* k1, const eKey<eQuat>* k2, float u);
// Hermite segment of floats.
float eFloatKey_interpolate(const eKey<float>* k1, const eKey<float>* k2, float u);

// Out-of-range types of a leaf controller.
enum {
    OORT_NONE = 0,            // hold the first or the last key's value
    OORT_CYCLE = 1,           // repeat the key range
    OORT_LOOP = 2,            // the same
    OORT_PINGPONG = 3,        // forwards and backwards in turn
    OORT_LINEAR = 4,          // along the first key's in or the last key's out tangent
    OORT_RELATIVE_REPEAT = 5, // repeat, each time shifted by last - first value
};

template <class K>
class eLeafCtrl : public eCtrl<typename K::Value> {
    E_TYPE(eLeafCtrl)
public:
    using T = typename K::Value;
    using eCtrl<T>::getValue;

    int beforeType = OORT_NONE; // at or before the first key
    int afterType = OORT_NONE;  // every later time
    eArray<K> keys;             // strictly increasing times
    T constValue{};             // the value without keys

    eLeafCtrl() = default;
    ~eLeafCtrl() override;

    void serialize(eArchive& ar) override;
    // A new leaf with the same types and constant and a heap copy of the
    // keys; the cloner is not consulted.
    eObject* clone(eCloner& cloner) override;

    void dump(std::ostream& os, int depth) override;
    bool isAnimated() override { return keys.count > 0; }
    bool equals(eObject* other) override;
    unsigned hashcode() const override;

    T getValue(float time) override;

    // For the key layout pass of the level loader.
    eArray<K>& getKeyArray() { return keys; }
    static const eTypeInfo* getClassType() { return &eLeafCtrl::_TypeInfo; }
    // Appends a key; arena storage is first moved to the heap, since the
    // arena never gives back what it handed out.
    void addKey(const K& key);

    // The rotation that a tangent describes, its angle scaled by time
    // (modulo a full turn); identity for no rotation.
    static eQuat extrapolate(const eQuat& tangent, float time);

private:
    // Drops the keys: arena storage is only forgotten, heap storage freed.
    void freeKeys();
    T segment(int i, float t) const;
};

using eFloatLeafCtrl = eLeafCtrl<eKey<float>>;
using ePoint3LeafCtrl = eLeafCtrl<eKey<ePoint3>>;
using eRotationLeafCtrl = eLeafCtrl<eKey<eQuat>>;

// One controller per track of the owner's animate, mixed over its playing
// states. A state whose track the table does not hold plays track 0; a
// missing controller answers the type's neutral value (0, the origin, the
// identity).
template <class C>
class eMultiCtrl : public C {
    E_TYPE(eMultiCtrl)
public:
    using T = typename C::Value;
    using C::getDelta;
    using C::getValue;

    eArray<eRef<C>> tracks;

    eMultiCtrl() = default;
    ~eMultiCtrl() override = default;

    void serialize(eArchive& ar) override;
    // Shares the track controllers.
    eObject* clone(eCloner& cloner) override;

    void dump(std::ostream& os, int depth) override;
    bool isAnimated() override;
    bool equals(eObject* other) override;
    unsigned hashcode() const override;

    // Track 0 at time t.
    T getValue(float time) override;
    // Oldest state first, each newer one covering the mix by its weight.
    T getValue(eAnimate* anim) override;
    T getDelta(eAnimate* anim) override;
    T getDelta(eAnimState* state) override;

    void addTrack(C* ctrl) { tracks.add(eRef<C>(ctrl)); }

private:
    T trackValue(int index, float time) const;
};

using eSRPMultiCtrl = eMultiCtrl<eCtrl<eSRP>>;
using eFloatMultiCtrl = eMultiCtrl<eCtrl<float>>;
using ePoint3MultiCtrl = eMultiCtrl<eCtrl<ePoint3>>;
using eRotationMultiCtrl = eMultiCtrl<eCtrl<eQuat>>;

// What a point and a rotation made from three float curves share. A curve
// a file left out counts as 0 (as a missing part of a placement counts as
// neutral).
template <class T>
class eXYZCtrl : public eCtrl<T> {
public:
    eRef<eCtrl<float>> xCtrl, yCtrl, zCtrl;

    eXYZCtrl() = default;
    eXYZCtrl(eCtrl<float>* x, eCtrl<float>* y, eCtrl<float>* z) : xCtrl(x), yCtrl(y), zCtrl(z) {}
    // Releases the curves in reverse field order.
    ~eXYZCtrl() override;

    // The three curves in object form.
    void serialize(eArchive& ar) override;
    // Depth blanks, "[", the class name, "]" and a line end; then each
    // curve's dump at depth + 2, or depth blanks and "no X ctrl" (Y, Z).
    void dump(std::ostream& os, int depth) override;
    bool isAnimated() override;
    // Same class; field by field both absent, or both present and equal.
    bool equals(eObject* other) override;

    eCtrl<float>* getXCtrl() const { return xCtrl; }
    eCtrl<float>* getYCtrl() const { return yCtrl; }
    eCtrl<float>* getZCtrl() const { return zCtrl; }

protected:
    // The three curves' values at time.
    ePoint3 curveValues(float time) const;
};

// A point from three float curves.
class eXYZPoint3Ctrl : public eXYZCtrl<ePoint3> {
    E_TYPE(eXYZPoint3Ctrl)
public:
    using eCtrl<ePoint3>::getValue;

    using eXYZCtrl<ePoint3>::eXYZCtrl;
    // Shares the three curves.
    eObject* clone(eCloner& cloner) override;
    unsigned hashcode() const override;
    ePoint3 getValue(float time) override { return curveValues(time); }
};

// A rotation from three float angle curves (radians) and an axis order. The
// answer is the inverse of the Euler angles' rotation.
class eXYZEulerRotation : public eXYZCtrl<eQuat> {
    E_TYPE(eXYZEulerRotation)
public:
    using eCtrl<eQuat>::getValue;

    // Axes x, y, z in that order, no flags: record value 36.
    eEulerOrder order{0, 1, 2, 0, 0, 0};

    eXYZEulerRotation() = default;
    eXYZEulerRotation(eCtrl<float>* x, eCtrl<float>* y, eCtrl<float>* z, eEulerOrder o) : eXYZCtrl(x, y, z), order(o)
    {
    }

    // The curves, then the order word.
    void serialize(eArchive& ar) override;
    // Shares the three curves; copies the order.
    eObject* clone(eCloner& cloner) override;
    // The axis order takes no part in comparing (inherited) or hashing.
    unsigned hashcode() const override;
    eQuat getValue(float time) override;

    // The record's order word: bits 0-1, 2-3, 4-5 the three axis indices,
    // bit 6 parity, bit 7 frame, bit 8 repetition; higher bits unused.
    static eEulerOrder orderFromWord(unsigned word);
    static unsigned orderToWord(const eEulerOrder& order);
    // An angle in radians as an integer angle (1/65536 of a turn): the
    // single-precision product with 32768 / pi, truncated.
    static int toIntAngle(float radians);
};

extern template class eXYZCtrl<ePoint3>;
extern template class eXYZCtrl<eQuat>;

// A placement from separate curves; a missing position is the origin, a
// missing rotation the identity, a missing scale 1.
class eSRPCombineCtrl : public eCtrl<eSRP> {
    E_TYPE(eSRPCombineCtrl)
public:
    using eCtrl<eSRP>::getValue;

    eRef<eCtrl<float>> scaleCtrl;
    eRef<eCtrl<eQuat>> rotationCtrl;
    eRef<eCtrl<ePoint3>> positionCtrl;

    eSRPCombineCtrl() = default;
    eSRPCombineCtrl(eCtrl<ePoint3>* pos, eCtrl<eQuat>* rot, eCtrl<float>* scl)
        : scaleCtrl(scl), rotationCtrl(rot), positionCtrl(pos)
    {
    }
    ~eSRPCombineCtrl() override;

    void serialize(eArchive& ar) override;
    // Shares the three controllers.
    eObject* clone(eCloner& cloner) override;

    void dump(std::ostream& os, int depth) override;
    bool isAnimated() override;
    bool equals(eObject* other) override;
    unsigned hashcode() const override;

    eSRP getValue(float time) override;

    eCtrl<float>* getSclCtrl() const { return scaleCtrl; }
    eCtrl<eQuat>* getRotCtrl() const { return rotationCtrl; }
    eCtrl<ePoint3>* getPosCtrl() const { return positionCtrl; }
};

// Each class's type record, defined with the registration.
template <>
eTypeInfo eCtrl<eSRP>::_TypeInfo;
template <>
eTypeInfo eCtrl<ePoint3>::_TypeInfo;
template <>
eTypeInfo eCtrl<eQuat>::_TypeInfo;
template <>
eTypeInfo eCtrl<float>::_TypeInfo;
template <>
eTypeInfo eMultiCtrl<eCtrl<eSRP>>::_TypeInfo;
template <>
eTypeInfo eMultiCtrl<eCtrl<float>>::_TypeInfo;
template <>
eTypeInfo eMultiCtrl<eCtrl<ePoint3>>::_TypeInfo;
template <>
eTypeInfo eMultiCtrl<eCtrl<eQuat>>::_TypeInfo;
template <>
eTypeInfo eLeafCtrl<eKey<float>>::_TypeInfo;
template <>
eTypeInfo eLeafCtrl<eKey<ePoint3>>::_TypeInfo;
template <>
eTypeInfo eLeafCtrl<eKey<eQuat>>::_TypeInfo;

extern template class eCtrl<eSRP>;
extern template class eCtrl<ePoint3>;
extern template class eCtrl<eQuat>;
extern template class eCtrl<float>;
extern template class eMultiCtrl<eCtrl<eSRP>>;
extern template class eMultiCtrl<eCtrl<float>>;
extern template class eMultiCtrl<eCtrl<ePoint3>>;
extern template class eMultiCtrl<eCtrl<eQuat>>;
extern template class eLeafCtrl<eKey<float>>;
extern template class eLeafCtrl<eKey<ePoint3>>;
extern template class eLeafCtrl<eKey<eQuat>>;

extern unsigned eCtrlBase_ClassID;
extern unsigned eStrangeController_ClassID;
extern unsigned eCtrl0_ClassID; // eCtrl<eSRP>
extern unsigned eCtrl1_ClassID; // eCtrl<ePoint3>
extern unsigned eCtrl2_ClassID; // eCtrl<eQuat>
extern unsigned eCtrl4_ClassID; // eCtrl<float>
extern unsigned eMultiCtrl0_ClassID;
extern unsigned eMultiCtrl2_ClassID;
extern unsigned eMultiCtrl3_ClassID;
extern unsigned eMultiCtrl4_ClassID;
extern unsigned eXYZPoint3Ctrl_ClassID;
extern unsigned eXYZEulerRotation_ClassID;
extern unsigned eSRPCombineCtrl_ClassID;
extern unsigned eLeafCtrl0_ClassID; // floats
extern unsigned eLeafCtrl1_ClassID; // points
extern unsigned eLeafCtrl2_ClassID; // rotations
