/*
 * Evaluates animation controllers for floats, points, rotations and whole placements. A
 * multi-track table walks the animate's states from the oldest to the newest, asks the controller
 * of each state's track for its value at that state's frame, and mixes the answers by the states'
 * weights. A leaf answers a time by folding or extrapolating it into its key range and then
 * evaluating a cubic segment between two keys, while the combiners gather one value from several
 * separate curves. Comparison, hashing and archiving follow the same structure, each container
 * passing the work on to its parts.
 */
#include "scene/Ctrl.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "platform/vmuser.h"
#include "scene/Animate.h"

#include <cmath>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>

namespace {

// Swaps the two halves of the word: 0x12345678 becomes 0x56781234. Doing it twice gives the input
// back.
unsigned rotl16(unsigned h)
{
    return (h << 16) | (h >> 16);
}

void indent(std::ostream& os, int depth)
{
    if (depth > 0)
        os << std::string(size_t(depth), ' ');
}

void printValue(std::ostream& os, float v)
{
    os << v;
}
void printValue(std::ostream& os, const ePoint3& p)
{
    os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
void printValue(std::ostream& os, const eQuat& q)
{
    os << q;
}

// One overload per value type, so that serializeKey and the leaf's serialize can be written once
// for all of them.
void serializeValue(eArchive& ar, float& v)
{
    ar.swap4(&v);
}
void serializeValue(eArchive& ar, ePoint3& p)
{
    ar << p;
}
void serializeValue(eArchive& ar, eQuat& q)
{
    ar << q;
}

// Both the current and the old leaf record go through here, so the order time, value, incoming
// tangent, outgoing tangent is fixed by existing data.
template <class T>
void serializeKey(eArchive& ar, eKey<T>& k)
{
    ar.swap4(&k.time);
    serializeValue(ar, k.value);
    serializeValue(ar, k.inTangent);
    serializeValue(ar, k.outTangent);
}

// Hash constants of the leaf and multi-track classes, by value type.
template <class T>
struct eCtrlHash;
template <>
struct eCtrlHash<float> {
    static constexpr unsigned leaf = 0x02F185BC, multi = 0x1DF8DCD4;
};
template <>
struct eCtrlHash<ePoint3> {
    static constexpr unsigned leaf = 0x08D49134, multi = 0x59EA967C;
};
template <>
struct eCtrlHash<eQuat> {
    static constexpr unsigned leaf = 0x0BC616F0, multi = 0x77E37350;
};
// Placements have a table constant only, as no leaf controller is instantiated for them.
template <>
struct eCtrlHash<eSRP> {
    static constexpr unsigned multi = 0xEFC6E6A0;
};

// Hermite basis in single precision; the tangents enter unscaled.
template <class T>
T hermite(const T& v1, const T& out1, const T& in2, const T& v2, float u)
{
    // At u = 0 the weights h00, h01, h10, h11 are 1, 0, 0, 0 and at u = 1 they are 0, 1, 0, 0, so
    // the curve meets both key values. At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125. As the
    // tangents are not multiplied by the key distance, they count per segment and not per frame.
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    return h00 * v1 + h01 * v2 + h10 * out1 + h11 * in2;
}

} // namespace

// The limit is absolute and inclusive, whatever the size of the coordinates. A component that is
// not a number matches nothing, not even itself.
bool eCtrlValue<ePoint3>::near(const ePoint3& a, const ePoint3& b)
{
    return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f && std::fabs(a.z - b.z) <= 0.01f;
}

// Compares the stored components, not the rotations: unit quaternions q and -q turn alike but
// count as different here.
bool eCtrlValue<eQuat>::near(const eQuat& a, const eQuat& b)
{
    return std::fabs(a.x - b.x) <= 0.0001f && std::fabs(a.y - b.y) <= 0.0001f && std::fabs(a.z - b.z) <= 0.0001f &&
           std::fabs(a.w - b.w) <= 0.0001f;
}

// ---- segments

float eFloatKey_interpolate(const eKey<float>* k1, const eKey<float>* k2, float u)
{
    return hermite(k1->value, k1->outTangent, k2->inTangent, k2->value, u);
}

void ePoint3Key_interpolate(ePoint3& out, const eKey<ePoint3>* k1, const eKey<ePoint3>* k2, float u)
{
    out.x = hermite(k1->value.x, k1->outTangent.x, k2->inTangent.x, k2->value.x, u);
    out.y = hermite(k1->value.y, k1->outTangent.y, k2->inTangent.y, k2->value.y, u);
    out.z = hermite(k1->value.z, k1->outTangent.z, k2->inTangent.z, k2->value.z, u);
}

// A Bezier blend of the four components in which the tangents are the two inner control points,
// not slopes as in the float and point segments. A weighted sum of unit quaternions is in general
// not of unit length, hence the normalisation at the end. Signs are not aligned, so a key and its
// neighbour of opposite sign are blended the long way round.
void eRotationKey_interpolate(eQuat& out, const eKey<eQuat>* k1, const eKey<eQuat>* k2, float u)
{
    const float s = 1.0f - u;
    const float b0 = s * s * s;
    const float b1 = 3.0f * u * s * s;
    const float b2 = 3.0f * u * u * s;
    const float b3 = u * u * u;
    const eQuat& p0 = k1->value;
    const eQuat& p1 = k1->outTangent;
    const eQuat& p2 = k2->inTangent;
    const eQuat& p3 = k2->value;
    out.x = b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x;
    out.y = b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y;
    out.z = b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z;
    out.w = b0 * p0.w + b1 * p1.w + b2 * p2.w + b3 * p3.w;
    out.unify();
}

template <>
float eKey<float>::interpolate(eKey* k1, eKey* k2, float u)
{
    return eFloatKey_interpolate(k1, k2, u);
}

template <>
ePoint3 eKey<ePoint3>::interpolate(eKey* k1, eKey* k2, float u)
{
    ePoint3 r;
    ePoint3Key_interpolate(r, k1, k2, u);
    return r;
}

template <>
eQuat eKey<eQuat>::interpolate(eKey* k1, eKey* k2, float u)
{
    eQuat r;
    eRotationKey_interpolate(r, k1, k2, u);
    return r;
}

// ---- eCtrlBase

int eCtrlBase::_InstanceCount = 0;
int eKeyBase::_InstanceCount = 0;

eCtrlBase::eCtrlBase()
{
    ++_InstanceCount;
}

// Spelled out so that copies are counted too: the destructor counts down for every object, however
// it was made.
eCtrlBase::eCtrlBase(const eCtrlBase& other) : eRefCounter(other)
{
    ++_InstanceCount;
}

eCtrlBase::eCtrlBase(eCtrlBase& source, eCloner& cloner) : eRefCounter(source, cloner)
{
    ++_InstanceCount;
}

eCtrlBase::~eCtrlBase()
{
    --_InstanceCount;
}

void eCtrlBase::dump(std::ostream& os, int depth)
{
    indent(os, depth);
    os << "[" << getType()->getName() << "] - ??? \n";
}

bool eCtrlBase::isAnimated()
{
    return false;
}

// Identity is the fallback rule. The leaf, the table and the combiners override it with a
// comparison of their content.
bool eCtrlBase::equals(eObject* other)
{
    return other == this;
}

// All objects of a class that keeps this version share one hash. That is allowed, since a hash
// only has to agree for objects that are equal.
unsigned eCtrlBase::hashcode() const
{
    return getType()->uid;
}

// ---- eCtrl<T>

template <class T>
eObject* eCtrl<T>::newObject()
{
    // The registry wants a factory for each type; for this base class it makes no object.
    return nullptr;
}

// Samples at the newest state's frame alone, so older states that are still fading have no part in
// it. The table overrides this with a real mix. Without an animate or a state the time is 0.
template <class T>
T eCtrl<T>::getValue(eAnimate* anim)
{
    const eAnimState* s = anim ? anim->headState() : nullptr;
    return getValue(s ? s->citt : 0.0f);
}

template <class T>
T eCtrl<T>::getDelta(eAnimate* anim)
{
    return getDelta(anim ? anim->headState() : nullptr);
}

template <class T>
T eCtrl<T>::getDelta(eAnimState* s)
{
    if (!s)
        return eCtrlValue<T>::noDelta();
    // Uses the frames before wrapping. On a repeating track of 0..60, a step from 58 to 62 is
    // measured as these four frames, whereas the wrapped frames 58 and 2 would read as a jump
    // back.
    return eCtrlValue<T>::delta(getValue(s->cott), getValue(s->pott));
}

// ---- eLeafCtrl

template <class K>
eObject* eLeafCtrl<K>::newObject()
{
    return new eLeafCtrl<K>;
}

template <class K>
eLeafCtrl<K>::~eLeafCtrl()
{
    freeKeys();
}

// Leaves the leaf without keys, wherever they were stored. Arena memory does not belong to the
// array, so keys there are destroyed in place and the fields cleared by hand; otherwise the array
// releases its own storage.
template <class K>
void eLeafCtrl<K>::freeKeys()
{
    if (vmIsArenaPointer(keys.data)) {
        // The arena is emptied as a whole when the next level loads.
        for (int i = 0; i < keys.count; ++i)
            keys.data[i].~K();
        keys.data = nullptr;
        keys.count = keys.capacity = 0;
    } else {
        keys.create(0, 0);
    }
}

// Keys must be added in increasing time, since getValue bisects them. Keys that lie in the arena
// are first moved to storage the array can grow.
template <class K>
void eLeafCtrl<K>::addKey(const K& key)
{
    if (vmIsArenaPointer(keys.data)) {
        K* old = keys.data;
        const int n = keys.count;
        // Cleared before create, so that the array forgets the arena block instead of trying to
        // release or reuse it; old and n keep what the copy loop needs.
        keys.data = nullptr;
        keys.count = keys.capacity = 0;
        keys.create(0, n + 1);
        for (int i = 0; i < n; ++i) {
            keys.add(old[i]);
            old[i].~K();
        }
    }
    keys.add(key);
}

template <class K>
void eLeafCtrl<K>::serialize(eArchive& ar)
{
    // time, value, in and out tangent
    constexpr unsigned keyBytes = 4 + 3 * sizeof(T);
    // The record is the two out-of-range types, the key count, the keys and then the constant
    // value, which is stored even when there are keys.
    ar.swap4(&beforeType);
    ar.swap4(&afterType);
    int n = keys.count;
    ar.swap4(&n);
    if (ar.isLoading()) {
        // Must come before the new storage is hooked in, as overwriting the pointer would lose the
        // old keys without destroying them.
        freeKeys();
        if (n > 0 && ar.version() >= 91) {
            // The count comes from the archive, so it is checked against the size of a stored key
            // before it sizes the allocation. A float key takes 4 + 3 * 4 = 16 bytes.
            ar.checkCount(unsigned(n), keyBytes);
            // This is raw memory. The keys are constructed in it before serializeKey assigns to
            // them, and freeKeys later runs their destructors.
            K* p = static_cast<K*>(vmalloc(sizeof(K) * (unsigned long)n));
            for (int i = 0; i < n; ++i)
                new (p + i) K();
            keys.data = p;
            keys.count = keys.capacity = n;
            for (int i = 0; i < n; ++i)
                serializeKey(ar, keys.data[i]);
        } else if (n > 0) {
            // The old form: two unused words before each key, which also
            // takes a reference index.
            ar.checkCount(unsigned(n), keyBytes + 8);
            // Here the array owns its storage, so freeKeys needs no special handling for these
            // keys.
            keys.create(n, n);
            for (int i = 0; i < n; ++i) {
                ar.addRef(static_cast<void*>(&keys.data[i]));
                unsigned unused = 0;
                ar.swap4(&unused);
                ar.swap4(&unused);
                serializeKey(ar, keys.data[i]);
            }
        }
    } else {
        for (int i = 0; i < n; ++i)
            serializeKey(ar, keys.data[i]);
    }
    serializeValue(ar, constValue);
}

// The copy gets keys of its own through create and add, so it never points into the source's
// block, even when that lies in the arena.
template <class K>
eObject* eLeafCtrl<K>::clone(eCloner&)
{
    auto* c = new eLeafCtrl<K>;
    c->beforeType = beforeType;
    c->afterType = afterType;
    c->constValue = constValue;
    c->keys.create(0, keys.capacity);
    for (int i = 0; i < keys.count; ++i)
        c->keys.add(keys.data[i]);
    return c;
}

template <class K>
void eLeafCtrl<K>::dump(std::ostream& os, int depth)
{
    indent(os, depth);
    os << "[" << this->getType()->getName() << "]";
    if (keys.count == 0) {
        os << "const value: ";
        printValue(os, constValue);
        os << "\n";
    }
}

template <class K>
bool eLeafCtrl<K>::equals(eObject* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    auto* o = dynamic_cast<eLeafCtrl<K>*>(other);
    if (!o || !other->instanceOf(&_TypeInfo))
        return false;
    if (beforeType != o->beforeType || afterType != o->afterType || keys.count != o->keys.count)
        return false;
    using V = eCtrlValue<T>;
    // The constant counts only when there are no keys, because getValue reads it only then.
    if (keys.count == 0)
        return V::near(constValue, o->constValue);
    // Key times must match exactly, while values and tangents may differ within the type's
    // tolerance.
    for (int i = 0; i < keys.count; ++i) {
        const K& a = keys.data[i];
        const K& b = o->keys.data[i];
        if (a.time != b.time || !V::near(a.value, b.value) || !V::near(a.inTangent, b.inTangent) ||
            !V::near(a.outTangent, b.outTangent))
            return false;
    }
    return true;
}

// Leaves out the key contents on purpose of agreement with equals: two leaves whose values differ
// within the tolerance are equal and must hash alike. What remains is the before type, the key
// count and a constant per value type, so many different leaves share a hash and equals has to
// decide.
template <class K>
unsigned eLeafCtrl<K>::hashcode() const
{
    const unsigned b = unsigned(beforeType);
    const unsigned n = unsigned(keys.count);
    return (b + 0xA001u) | (b << 5) | ((n << 16) + eCtrlHash<T>::leaf);
}

// Reads the tangent as a turn per frame and returns that turn repeated for time frames. For a
// quarter turn, w is 0.7071, acos gives 0.7854 and the full angle comes to about 16384 units. Over
// 5 frames that is about 81920, which is reduced by 65536 to a quarter turn again.
template <class K>
eQuat eLeafCtrl<K>::extrapolate(const eQuat& tangent, float time)
{
    eQuat q = tangent;
    q.unify();
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    ePoint3 axis(0.0f, 0.0f, 1.0f);
    int angle = 0;
    // With almost no vector part there is no usable axis. The angle then stays 0 and the z axis
    // set above is merely a placeholder.
    if (s > 0.000001f) {
        axis = ePoint3(q.x / s, q.y / s, q.z / s);
        // A normalised w may round just past 1, where acos has no value.
        const double w = q.w > 1.0f ? 1.0 : q.w < -1.0f ? -1.0 : double(q.w);
        // 10430.378 = 32768 / pi: the half angle in 1/65536 of a turn.
        angle = 2 * int(std::acos(w) * 10430.378f);
    }
    // Only the angle modulo a turn matters below; the product is reduced
    // first so that no time, however long, overflows the integer.
    const double scaled = std::trunc(double(angle) * double(time));
    // A time that is infinite or not a number ends up as no turn.
    angle = std::isfinite(scaled) ? int(std::fmod(scaled, 65536.0)) : 0;
    eQuat r(axis, angle, false);
    r.unify();
    return r;
}

// Value between keys i and i + 1, so i may be at most count - 2. Nothing clamps t: outside the two
// keys u leaves 0..1 and the cubic simply runs on.
template <class K>
typename eLeafCtrl<K>::T eLeafCtrl<K>::segment(int i, float t) const
{
    const K& k1 = keys.data[i];
    const K& k2 = keys.data[i + 1];
    // The negated test below also catches a negative span and one that is not a number, so the
    // division for u is reached only with a positive divisor.
    const float span = k2.time - k1.time;
    // Keys at the same time: nothing to interpolate between.
    if (!(span > 0.0f))
        return k1.value;
    // For keys at 10 and 20, a time of 15 gives u = 0.5.
    const float u = (t - k1.time) / span;
    if constexpr (std::is_same_v<T, float>) {
        return eFloatKey_interpolate(&k1, &k2, u);
    } else if constexpr (std::is_same_v<T, ePoint3>) {
        ePoint3 r;
        ePoint3Key_interpolate(r, &k1, &k2, u);
        return r;
    } else {
        eQuat r;
        eRotationKey_interpolate(r, &k1, &k2, u);
        return r;
    }
}

// Works in three steps: choose the out-of-range type for the side t lies on, use it to answer at
// once or to bring t into the key range, then bisect for the segment to evaluate.
template <class K>
typename eLeafCtrl<K>::T eLeafCtrl<K>::getValue(float t)
{
    using V = eCtrlValue<T>;
    const int n = keys.count;
    if (n == 0)
        return constValue;
    const K* k = keys.data;
    // A single key holds at every time; neither its tangents nor the out-of-range types are looked
    // at.
    if (n == 1)
        return k[0].value;
    const float t0 = k[0].time;
    const float tN = k[n - 1].time;
    const float d = tN - t0;

    // Every time past the first key takes the after type, times between the keys included. Each
    // case below must therefore leave a time inside the range where it is.
    int type = t <= t0 ? beforeType : afterType;
    // A key range without length cannot repeat: it holds its ends instead.
    if ((type == OORT_CYCLE || type == OORT_LOOP || type == OORT_PINGPONG || type == OORT_RELATIVE_REPEAT) &&
        !(d > 0.0f))
        type = OORT_NONE;

    bool shifted = false;
    T offset{};
    switch (type) {
    case OORT_NONE:
        if (t <= t0)
            return k[0].value;
        if (t >= tN)
            return k[n - 1].value;
        break;
    case OORT_CYCLE:
    case OORT_LOOP: {
        // fmod keeps the sign of its first argument, so a time before the first key needs one
        // range added. With keys from 10 to 40, t = 5 gives -5, then 25, and so t = 35. At t = 40
        // the remainder is 0 and the cycle is back at the first key.
        float r = float(std::fmod(double(t - t0), double(d)));
        if (r < 0.0f)
            r = r + d;
        t = r + t0;
        break;
    }
    case OORT_PINGPONG: {
        // One period runs there and back. With keys from 10 to 40 it is 60 long: t = 50 gives r =
        // 40, which is past d = 30, so t becomes (60 - 40) + 10 = 30 on the way back.
        const float p = 2.0f * d;
        float r = float(std::fmod(double(t - t0), double(p)));
        if (r < 0.0f)
            r = r + p;
        // The turning point is answered with the last key itself, without going through a segment.
        if (r == d)
            return k[n - 1].value;
        t = r > d ? (p - r) + t0 : r + t0;
        break;
    }
    case OORT_LINEAR:
        if (t <= t0) {
            if constexpr (std::is_same_v<T, eQuat>)
                return V::add(k[0].value, extrapolate(k[0].inTangent, t0 - t));
            else
                return V::add(k[0].value, V::scale(k[0].inTangent, t0 - t));
        }
        // The tangent is a change per frame here. A last value of 4 with an outgoing tangent of
        // 0.5 gives 4 + 0.5 * 6 = 7 six frames after the last key.
        if (t >= tN) {
            if constexpr (std::is_same_v<T, eQuat>)
                return V::add(k[n - 1].value, extrapolate(k[n - 1].outTangent, t - tN));
            else
                return V::add(k[n - 1].value, V::scale(k[n - 1].outTangent, t - tN));
        }
        break;
    case OORT_RELATIVE_REPEAT: {
        // c counts the whole ranges passed, negative before the first key. Take float keys from 10
        // to 40 whose value rises from 0 to 6. At t = 85, c is 2, t folds to 25 and the offset is
        // 12; at t = 5, c is -1, t folds to 35 and the offset is -6. Floor rather than truncation
        // keeps c in step with the correction of r below.
        const float c = std::floor((t - t0) / d);
        float r = float(std::fmod(double(t - t0), double(d)));
        if (r < 0.0f)
            r = r + d;
        t = r + t0;
        offset = V::scale(V::delta(k[n - 1].value, k[0].value), c);
        // The offset has to wait until the segment has been evaluated at the folded time.
        shifted = true;
        break;
    }
    // An unknown type leaves t alone, so beyond the keys the nearest end segment is continued.
    default:
        break;
    }

    // The last key at or before t.
    int lo = 0, hi = n - 1, i = -1;
    // mid is rounded up, because with hi = lo + 1 a mid equal to lo would never advance. The sum
    // is unsigned so that it cannot overflow. For keys at 0, 10, 20 and 30 and t = 15, mid 2
    // lowers hi to 1, then mid 1 raises lo to 1, and segment 1 is used.
    while (lo < hi) {
        const int mid = int((unsigned(lo) + unsigned(hi) + 1u) / 2u);
        if (k[mid].time == t) {
            i = mid;
            break;
        }
        if (k[mid].time < t)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (i < 0)
        i = lo;
    // A segment never starts at the last key (a time at or past it under an
    // unknown type, or rounded onto it after a repeat).
    if (i > n - 2)
        i = n - 2;

    T v = segment(i, t);
    if (shifted)
        v = V::add(v, offset);
    return v;
}

// ---- eMultiCtrl

template <class C>
eObject* eMultiCtrl<C>::newObject()
{
    return new eMultiCtrl<C>;
}

template <class C>
typename eMultiCtrl<C>::T eMultiCtrl<C>::trackValue(int index, float time) const
{
    // The owner keeps one controller per track; a state naming a track
    // beyond the table (from a file or a message) plays track 0.
    if (index < 0 || index >= tracks.count)
        index = 0;
    // Only an index outside the table falls back to track 0. A null entry inside it answers the
    // type's none() value, as does an empty table.
    if (tracks.count == 0 || !tracks.data[index])
        return eCtrlValue<T>::none();
    return tracks.data[index]->getValue(time);
}

namespace {

// Whether target is among the controllers reachable from ctrl through
// multi-track tables; seen holds the tables already walked.
template <class C>
bool reaches(C* ctrl, const C* target, eArray<const C*>& seen)
{
    // Only tables need following: the combiners here hold children of other value types than their
    // own, so a loop within one type can close only through tables.
    auto* multi = dynamic_cast<eMultiCtrl<C>*>(ctrl);
    if (!multi || seen.find(multi) >= 0)
        return false;
    // Marked before its children are walked, so a loop that does not contain target still ends,
    // and a table shared by several parents is walked once.
    seen.add(multi);
    for (C* t : multi->tracks)
        if (t == target || reaches<C>(t, target, seen))
            return true;
    return false;
}

} // namespace

template <class C>
void eMultiCtrl<C>::serialize(eArchive& ar)
{
    serializeRefArray(ar, tracks);
    // A file could make a table hold itself, directly or further down:
    // evaluating it would never end.
    eArray<const C*> seen;
    // Checked after the whole table has been read, since a loop shows only once the children are
    // in place.
    if (ar.isLoading() && reaches<C>(this, this, seen))
        errorf("%s: a multi-track controller holds itself.", ar.name());
}

// A shallow copy: the new table refers to the same child controllers, so a change to a child shows
// through both tables. The leaf's clone, by contrast, copies its keys.
template <class C>
eObject* eMultiCtrl<C>::clone(eCloner&)
{
    auto* c = new eMultiCtrl<C>;
    c->tracks.create(0, tracks.capacity);
    for (int i = 0; i < tracks.count; ++i)
        c->tracks.add(tracks.data[i]);
    return c;
}

template <class C>
void eMultiCtrl<C>::dump(std::ostream& os, int depth)
{
    indent(os, depth);
    os << "[" << this->getType()->getName() << "]" << tracks.count << " keys\n";
    for (int i = 0; i < tracks.count; ++i)
        if (tracks.data[i])
            tracks.data[i]->dump(os, depth + 2);
}

// Also true when no child moves but the tracks rest at different values, because changing or
// blending tracks then changes the result. An entry without a controller takes part with its
// none() value.
template <class C>
bool eMultiCtrl<C>::isAnimated()
{
    if (tracks.count == 0)
        return false;
    if (tracks.data[0] && tracks.data[0]->isAnimated())
        return true;
    const T base = trackValue(0, 0.0f);
    for (int i = 0; i < tracks.count; ++i) {
        if (tracks.data[i] && tracks.data[i]->isAnimated())
            return true;
        if (!eCtrlValue<T>::same(trackValue(i, 0.0f), base))
            return true;
    }
    return false;
}

template <class C>
bool eMultiCtrl<C>::equals(eObject* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    auto* o = dynamic_cast<eMultiCtrl<C>*>(other);
    if (!o || !other->instanceOf(&_TypeInfo))
        return false;
    if (tracks.count != o->tracks.count)
        return false;
    // Order matters, as the position is the track number. Children are compared by their own
    // equals, and a null entry matches only another null.
    for (int i = 0; i < tracks.count; ++i) {
        C* a = tracks.data[i];
        C* b = o->tracks.data[i];
        if (a ? !a->equals(b) : b != nullptr)
            return false;
    }
    return true;
}

template <class C>
unsigned eMultiCtrl<C>::hashcode() const
{
    unsigned h = (unsigned(tracks.count) + eCtrlHash<T>::multi) ^ 0x9010u;
    // A null child adds nothing, but its half-word turn still happens, so the position of later
    // children counts. Two turns cancel out, so children two places apart can be swapped without
    // changing the hash; equals tells such tables apart.
    for (int i = 0; i < tracks.count; ++i)
        h = rotl16(h) ^ (tracks.data[i] ? tracks.data[i]->hashcode() : 0u);
    return h;
}

// A bare time names no state and so no track; track 0 answers.
template <class C>
typename eMultiCtrl<C>::T eMultiCtrl<C>::getValue(float time)
{
    return trackValue(0, time);
}

// Starts at the tail, the oldest state, and lets each newer state cover the mix so far by its
// weight. The oldest state's own weight is not used, as there is nothing beneath it. The result
// depends on this order, so the list must stay sorted by age.
template <class C>
typename eMultiCtrl<C>::T eMultiCtrl<C>::getValue(eAnimate* anim)
{
    auto* item = anim ? anim->states.tail : nullptr;
    if (!item)
        return trackValue(0, 0.0f);
    T acc = trackValue(item->value->aID, item->value->citt);
    for (item = item->prev; item; item = item->prev) {
        const eAnimState* s = item->value;
        acc = eCtrlValue<T>::mix(acc, trackValue(s->aID, s->citt), s->w);
    }
    return acc;
}

template <class C>
typename eMultiCtrl<C>::T eMultiCtrl<C>::getDelta(eAnimState* s)
{
    if (!s)
        return eCtrlValue<T>::noDelta();
    // Both ends are read from the state's own track, so a switch to another track does not show up
    // as movement.
    return eCtrlValue<T>::delta(trackValue(s->aID, s->cott), trackValue(s->aID, s->pott));
}

// Takes each state's delta first and then mixes the deltas with the weights getValue uses. The
// difference between two mixed values would instead include the change of the weights, and a
// cross-fade between two resting tracks would look like movement.
template <class C>
typename eMultiCtrl<C>::T eMultiCtrl<C>::getDelta(eAnimate* anim)
{
    auto* item = anim ? anim->states.tail : nullptr;
    if (!item)
        return eCtrlValue<T>::noDelta();
    T acc = this->getDelta(static_cast<eAnimState*>(item->value));
    for (item = item->prev; item; item = item->prev) {
        eAnimState* s = item->value;
        acc = eCtrlValue<T>::mix(acc, this->getDelta(s), s->w);
    }
    return acc;
}

// ---- eXYZCtrl, eXYZPoint3Ctrl, eXYZEulerRotation

namespace {
// Equality that allows for absent parts: two absent ones are equal, and a present one is never
// equal to an absent one, as the equals methods here answer false for null.
template <class C>
bool sameCtrl(C* a, C* b)
{
    return a ? a->equals(b) : b == nullptr;
}

// An absent curve stands at 0, which is a zero coordinate for a point and no turn for a rotation.
float curveValue(eCtrl<float>* c, float time)
{
    return c ? c->getValue(time) : 0.0f;
}

unsigned curveHash(const eCtrl<float>* c)
{
    return c ? c->hashcode() : 0u;
}

// A combiner's hash over its parts in field order, an absent part left
// out: the class id to start; the first part's hash with the id in the high
// half; each later part rotated in.
unsigned partsHash(unsigned uid, const eCtrlBase* a, const eCtrlBase* b, const eCtrlBase* c)
{
    // With a single part present, the result is its hash combined with uid << 16 whichever field
    // it sits in, since rotl16 moves a 16-bit id to the high half in the same way. Telling the
    // fields apart is left to equals.
    unsigned h = uid;
    if (a)
        h = a->hashcode() ^ (uid << 16);
    if (b)
        h = rotl16(h) ^ b->hashcode();
    if (c)
        h = rotl16(h) ^ c->hashcode();
    return h;
}
} // namespace

template <class T>
eXYZCtrl<T>::~eXYZCtrl()
{
    zCtrl = nullptr;
    yCtrl = nullptr;
    xCtrl = nullptr;
}

template <class T>
void eXYZCtrl<T>::serialize(eArchive& ar)
{
    ar << xCtrl << yCtrl << zCtrl;
}

template <class T>
void eXYZCtrl<T>::dump(std::ostream& os, int depth)
{
    indent(os, depth);
    os << "[" << this->getType()->getName() << "]\n";
    const struct {
        eCtrl<float>* c;
        const char* none;
    } parts[] = {{xCtrl, "no X ctrl\n"}, {yCtrl, "no Y ctrl\n"}, {zCtrl, "no Z ctrl\n"}};
    // The absent parts are reported as well, so the dump shows three entries whatever is set.
    for (const auto& p : parts) {
        if (p.c)
            p.c->dump(os, depth + 2);
        else
            indent(os, depth), os << p.none;
    }
}

template <class T>
bool eXYZCtrl<T>::isAnimated()
{
    return (xCtrl && xCtrl->isAnimated()) || (yCtrl && yCtrl->isAnimated()) || (zCtrl && zCtrl->isAnimated());
}

template <class T>
bool eXYZCtrl<T>::equals(eObject* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The cast accepts any combiner built on this base. Asking for this object's own type then
    // keeps apart the different classes derived from it.
    auto* o = dynamic_cast<eXYZCtrl*>(other);
    return o && other->instanceOf(this->getType()) && sameCtrl<eCtrl<float>>(xCtrl, o->xCtrl) &&
           sameCtrl<eCtrl<float>>(yCtrl, o->yCtrl) && sameCtrl<eCtrl<float>>(zCtrl, o->zCtrl);
}

template <class T>
ePoint3 eXYZCtrl<T>::curveValues(float time) const
{
    return ePoint3(curveValue(xCtrl, time), curveValue(yCtrl, time), curveValue(zCtrl, time));
}

eObject* eXYZPoint3Ctrl::clone(eCloner&)
{
    // Only the combiner is new; it refers to the same three curves as the source.
    return new eXYZPoint3Ctrl(xCtrl, yCtrl, zCtrl);
}

unsigned eXYZPoint3Ctrl::hashcode() const
{
    return partsHash(0x9030u, xCtrl, yCtrl, zCtrl);
}

// Bits 0-1 hold i, 2-3 j, 4-5 k, and bits 6, 7 and 8 the parity, frame and repetition flags. The
// word 0x24 gives i = 0, j = 1, k = 2 with all flags clear. Higher bits are dropped, so they come
// back as 0 when the order is written.
eEulerOrder eXYZEulerRotation::orderFromWord(unsigned w)
{
    eEulerOrder o;
    o.i = w & 3u;
    o.j = (w >> 2) & 3u;
    o.k = (w >> 4) & 3u;
    o.parity = (w >> 6) & 1u;
    o.frame = (w >> 7) & 1u;
    o.repetition = (w >> 8) & 1u;
    return o;
}

// The inverse of orderFromWord for its nine bits; the two must change together.
unsigned eXYZEulerRotation::orderToWord(const eEulerOrder& o)
{
    return unsigned(o.i) | unsigned(o.j) << 2 | unsigned(o.k) << 4 | unsigned(o.parity) << 6 |
           unsigned(o.frame) << 7 | unsigned(o.repetition) << 8;
}

// Converts to units of 1/65536 of a turn, cutting the fraction off towards zero: 1 radian gives
// 10430.
int eXYZEulerRotation::toIntAngle(float radians)
{
    const float p = radians * 10430.378f;
    // The bound is 2 to the power 31, the first magnitude an int cannot hold on the positive side.
    if (std::fabs(p) < 2147483648.0f)
        return int(p);
    // Beyond the integer range (or not a number) the conversion has no
    // value in C++; only the angle modulo a turn matters to the rotation.
    return std::isfinite(p) ? int(std::fmod(double(p), 65536.0)) : 0;
}

void eXYZEulerRotation::serialize(eArchive& ar)
{
    eXYZCtrl::serialize(ar);
    // Packed before the swap in both directions, so that one call serves reading and writing. On
    // loading, the word is overwritten and only then unpacked into the order.
    unsigned w = orderToWord(order);
    ar.swap4(&w);
    if (ar.isLoading())
        order = orderFromWord(w);
}

eObject* eXYZEulerRotation::clone(eCloner&)
{
    return new eXYZEulerRotation(xCtrl, yCtrl, zCtrl, order);
}

unsigned eXYZEulerRotation::hashcode() const
{
    // Unlike in partsHash, an absent curve is not skipped: it enters as 0 and the half-word turn
    // after it still takes place.
    return rotl16(rotl16(curveHash(xCtrl) ^ 0x90400000u) ^ curveHash(yCtrl)) ^ curveHash(zCtrl);
}

// The three curves hold angles in radians. They fill a, b and c in the order x, y, z, and the
// stored order tells the quaternion how to apply them.
eQuat eXYZEulerRotation::getValue(float time)
{
    const ePoint3 v = curveValues(time);
    eEulerAngles e;
    e.a = toIntAngle(v.x);
    e.b = toIntAngle(v.y);
    e.c = toIntAngle(v.z);
    e.order = order;
    const eQuat q(e);
    // Flipping w alone gives the conjugate with its overall sign reversed. As q and -q are the
    // same rotation, the result turns the opposite way to q.
    return eQuat(q.x, q.y, q.z, -q.w);
}

// ---- eSRPCombineCtrl

eSRPCombineCtrl::~eSRPCombineCtrl()
{
    positionCtrl = nullptr;
    rotationCtrl = nullptr;
    scaleCtrl = nullptr;
}

void eSRPCombineCtrl::serialize(eArchive& ar)
{
    // Scale comes first in the record, while the constructor used by clone takes the position
    // first. Swapping the two orders would read existing data into the wrong parts.
    ar << scaleCtrl << rotationCtrl << positionCtrl;
}

eObject* eSRPCombineCtrl::clone(eCloner&)
{
    return new eSRPCombineCtrl(positionCtrl, rotationCtrl, scaleCtrl);
}

void eSRPCombineCtrl::dump(std::ostream& os, int depth)
{
    indent(os, depth);
    os << "[" << getType()->getName() << "] " << static_cast<const void*>(this) << "\n";
    if (positionCtrl)
        positionCtrl->dump(os, depth + 2);
    else
        indent(os, depth), os << "no pos ctrl\n";
    if (rotationCtrl)
        rotationCtrl->dump(os, depth + 2);
    else
        indent(os, depth), os << "no rot ctrl\n";
    if (scaleCtrl)
        scaleCtrl->dump(os, depth + 2);
    else
        indent(os, depth), os << "no scl ctrl\n";
}

bool eSRPCombineCtrl::isAnimated()
{
    return (scaleCtrl && scaleCtrl->isAnimated()) || (rotationCtrl && rotationCtrl->isAnimated()) ||
           (positionCtrl && positionCtrl->isAnimated());
}

bool eSRPCombineCtrl::equals(eObject* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    auto* o = dynamic_cast<eSRPCombineCtrl*>(other);
    if (!o || !other->instanceOf(&_TypeInfo))
        return false;
    return sameCtrl<eCtrl<float>>(scaleCtrl, o->scaleCtrl) && sameCtrl<eCtrl<eQuat>>(rotationCtrl, o->rotationCtrl) &&
           sameCtrl<eCtrl<ePoint3>>(positionCtrl, o->positionCtrl);
}

unsigned eSRPCombineCtrl::hashcode() const
{
    // Takes the parts in the record's order: scale, rotation, position.
    return partsHash(0x9020u, scaleCtrl, rotationCtrl, positionCtrl);
}

eSRP eSRPCombineCtrl::getValue(float time)
{
    // Starting from none() gives every absent part a defined value; the parts that exist overwrite
    // their own field, all sampled at the same time.
    eSRP r = eCtrlValue<eSRP>::none();
    if (positionCtrl)
        r.position = positionCtrl->getValue(time);
    if (rotationCtrl)
        r.rotation = rotationCtrl->getValue(time);
    if (scaleCtrl)
        r.scale = scaleCtrl->getValue(time);
    return r;
}

// ---- registration, in the registry's order

#define E_REGISTER_TEMPLATE(Class, Name, uid, Parent, Var)                                                 \
    template <>                                                                                           \
    constinit eTypeInfo Class::_TypeInfo(Name, uid, &Parent::_TypeInfo, &Class::newObject, &eObject::handler, \
                                         false);                                                          \
    unsigned Var = eTypeInfo::registerTypeInfo(&Class::_TypeInfo);

// The template rows register through the initialisers of ordinary variables, which run from top to
// bottom within a source file, so moving a row changes the order of registration. Their type
// records are constinit and thus complete before any of these calls runs.
E_REGISTER_CLASS(eCtrlBase, 0x9001, eRefCounter, &eObject::handler)
E_REGISTER_ABSTRACT(eStrangeController, 0x1312445, eRefCounter, &eObject::handler)
E_REGISTER_TEMPLATE(eCtrl<eSRP>, "eCtrl<eSRP>", 0x9002, eCtrlBase, eCtrl0_ClassID)
E_REGISTER_TEMPLATE(eCtrl<ePoint3>, "eCtrl<ePoint3>", 0x9003, eCtrlBase, eCtrl1_ClassID)
E_REGISTER_TEMPLATE(eCtrl<eQuat>, "eCtrl<eQuat>", 0x9004, eCtrlBase, eCtrl2_ClassID)
E_REGISTER_TEMPLATE(eCtrl<float>, "eCtrl<float>", 0x9006, eCtrlBase, eCtrl4_ClassID)
E_REGISTER_TEMPLATE(eMultiCtrl<eCtrl<eSRP>>, "eMultiCtrl<eSRPCtrl>", 0x9010, eCtrl<eSRP>, eMultiCtrl0_ClassID)
E_REGISTER_TEMPLATE(eMultiCtrl<eCtrl<float>>, "eMultiCtrl<eFloatCtrl>", 0x9012, eCtrl<float>, eMultiCtrl2_ClassID)
E_REGISTER_TEMPLATE(eMultiCtrl<eCtrl<ePoint3>>, "eMultiCtrl<ePoint3Ctrl>", 0x9013, eCtrl<ePoint3>,
                    eMultiCtrl3_ClassID)
E_REGISTER_TEMPLATE(eMultiCtrl<eCtrl<eQuat>>, "eMultiCtrl<eRotationCtrl>", 0x9014, eCtrl<eQuat>,
                    eMultiCtrl4_ClassID)
E_REGISTER_CLASS(eXYZPoint3Ctrl, 0x9030, eCtrl<ePoint3>, &eObject::handler)
E_REGISTER_CLASS(eXYZEulerRotation, 0x9040, eCtrl<eQuat>, &eObject::handler)
E_REGISTER_CLASS(eSRPCombineCtrl, 0x9020, eCtrl<eSRP>, &eObject::handler)
E_REGISTER_TEMPLATE(eLeafCtrl<eKey<float>>, "eLeafCtrl<eFloatKey>", 0xa001, eCtrl<float>, eLeafCtrl0_ClassID)
E_REGISTER_TEMPLATE(eLeafCtrl<eKey<ePoint3>>, "eLeafCtrl<ePoint3Key>", 0xa002, eCtrl<ePoint3>, eLeafCtrl1_ClassID)
E_REGISTER_TEMPLATE(eLeafCtrl<eKey<eQuat>>, "eLeafCtrl<eRotationKey>", 0xa003, eCtrl<eQuat>, eLeafCtrl2_ClassID)

template class eCtrl<eSRP>;
// The member bodies are defined in this source file, so each value type in use has to be
// instantiated here. A new one needs its own lines, and for a table or a leaf also an eCtrlHash
// constant.
template class eCtrl<ePoint3>;
template class eCtrl<eQuat>;
template class eCtrl<float>;
template class eMultiCtrl<eCtrl<eSRP>>;
template class eMultiCtrl<eCtrl<float>>;
template class eMultiCtrl<eCtrl<ePoint3>>;
template class eMultiCtrl<eCtrl<eQuat>>;
template class eLeafCtrl<eKey<float>>;
template class eLeafCtrl<eKey<ePoint3>>;
template class eLeafCtrl<eKey<eQuat>>;
// Built for the two values its derived combiners produce, points and rotations.
template class eXYZCtrl<ePoint3>;
template class eXYZCtrl<eQuat>;
