#include "effects/linearCtrl.h"

#include "core/Archive.h"
#include "core/Logf.h"

namespace {

template <class T>
void copyArray(eArray<T>& to, const eArray<T>& from)
{
    to.create(0, from.count);
    for (const T& x : from)
        to.add(x);
}

// Inserts at index i (0 to count), moving the later elements up.
template <class T>
void insertAt(eArray<T>& array, int i, const T& x)
{
    array.add(x);
    for (int j = array.count - 1; j > i; --j)
        array.data[j] = array.data[j - 1];
    array.data[i] = x;
}

template <class T>
void removeAt(eArray<T>& array, int i)
{
    for (int j = i; j + 1 < array.count; ++j)
        array.data[j] = array.data[j + 1];
    array.pop();
}

// The segment choice shared by both curves: the first key from index 1 on
// at or beyond x picks the segment on its left, none picks the last. Only
// the first keyCount keys take part, and the result always names a segment
// that exists (-1 when there is none).
template <class Key>
int searchIn(const eArray<Key>& keys, int keyCount, int segmentCount, float x)
{
    if (segmentCount <= 0)
        return -1;
    int seg = keyCount - 2;
    for (int i = 1; i < keyCount; ++i) {
        if (keys.data[i].x >= x) {
            seg = i - 1;
            break;
        }
    }
    if (seg < 0)
        return 0;
    return seg < segmentCount ? seg : segmentCount - 1;
}

// A table count read from a record: bounded by what the file still holds
// (so the size cannot overflow), then the samples and the guard copies of
// the last one.
template <class T>
void serializeTable(eArchive& ar, eArray<T>& table, int& tableCount)
{
    // A table shorter than its count (never compiled) is written as none.
    int n = tableCount;
    if (!ar.isLoading() && (n < 0 || table.count < n))
        n = 0;
    ar.swap4(&n);
    if (ar.isLoading()) {
        if (n < 0)
            errorf("%s: bad archive: curve table of %d samples.", ar.name(), n);
        ar.checkCount(unsigned(n), sizeof(T));
        tableCount = n;
        table.create(0, 0);
        if (n > 0)
            table.create(n + 2, n + 2);
    }
    // The samples are the writer's machine order, moved as they are.
    if (n > 0)
        ar.swap(table.data, unsigned(n) * unsigned(sizeof(T)));
    if (ar.isLoading() && n > 0)
        table.data[n] = table.data[n + 1] = table.data[n - 1];
}

bool sameValue(const eLinearKey& a, const eLinearKey& b)
{
    return a.y == b.y;
}

bool sameValue(const e3fKey& a, const e3fKey& b)
{
    return a.value.x == b.value.x && a.value.y == b.value.y && a.value.z == b.value.z;
}

// Key editing shared by both curves. A key goes after every key at the same
// or a smaller position; constant falls as soon as it differs from a key
// already present.
template <class Ctrl, class Key>
void addSorted(Ctrl& c, const Key& key)
{
    for (const Key& k : c.keys) {
        if (!sameValue(k, key)) {
            c.constant = false;
            break;
        }
    }
    int at = c.keys.count;
    for (int i = 0; i < c.keys.count; ++i) {
        if (c.keys.data[i].x > key.x) {
            at = i;
            break;
        }
    }
    insertAt(c.keys, at, key);
    ++c.keyCount;
    c.calculateSegments();
}

template <class Ctrl>
void removeFirstAt(Ctrl& c, float x)
{
    for (int i = 0; i < c.keys.count; ++i) {
        if (c.keys.data[i].x == x) {
            removeAt(c.keys, i);
            if (--c.keyCount < 0)
                c.keyCount = 0;
            c.calculateSegments();
            return;
        }
    }
}

// A compile count (a particle life, from the records) truncated, at least 1
// and at most 2^20, so the table always has a sample to repeat and its size
// stays a number of samples memory can hold.
int sampleCount(float count)
{
    if (!(count >= 1.0f)) // also no number
        return 1;
    if (count >= 1048576.0f)
        return 1048576;
    return int(count);
}

float valueOf(const eLinearKey& k)
{
    return k.y;
}

ePoint3 valueOf(const e3fKey& k)
{
    return k.value;
}

// After a record in either direction. Loading first holds keyCount to the
// keys read (evaluation searches that many) and rebuilds lines that do not
// match the keys (it reads one per key pair). Then a curve with one key gains
// a second at 1.0 with its value, and one without keys the constant unit
// from 0 to 1, so every curve has a line to evaluate.
template <class Ctrl, class Value>
void fixKeys(Ctrl& c, bool loading, const Value& unit)
{
    using Key = std::remove_reference_t<decltype(c.keys.data[0])>;
    if (loading) {
        if (c.keyCount < 0)
            c.keyCount = 0;
        if (c.keyCount > c.keys.count)
            c.keyCount = c.keys.count;
        if (c.segments.count != (c.keys.count > 0 ? c.keys.count - 1 : 0))
            c.calculateSegments();
    }
    if (c.keys.count == 1) {
        c.addKey(Key{1.0f, valueOf(c.keys.data[0])});
    } else if (c.keys.count == 0) {
        c.addKey(Key{0.0f, unit});
        c.addKey(Key{1.0f, unit});
    }
}

} // namespace

// ---- eLinearCtrl ----

eLinearCtrl::eLinearCtrl(const eLinearCtrl& other) : eObject(other)
{
    *this = other;
}

eLinearCtrl& eLinearCtrl::operator=(const eLinearCtrl& other)
{
    if (this == &other)
        return *this;
    copyArray(keys, other.keys);
    copyArray(segments, other.segments);
    keyCount = other.keyCount;
    constant = other.constant;
    xMin = other.xMin;
    xMax = other.xMax;
    yMin = other.yMin;
    yMax = other.yMax;
    xAux = other.xAux;
    yAux = other.yAux;
    copyArray(table, other.table);
    tableCount = other.tableCount;
    integral = other.integral;
    return *this;
}

void eLinearCtrl::calculateSegments()
{
    segments.create(0, 0);
    if (keys.count == 0)
        return;
    segments.create(0, keys.count - 1);
    for (int i = 0; i + 1 < keys.count; ++i) {
        const eLinearKey& a = keys.data[i];
        const eLinearKey& b = keys.data[i + 1];
        eLinearSegment s;
        // Keys at one position make a segment of no width: flat at the
        // right key's value, where a division would give no number.
        if (b.x == a.x) {
            s.slope = 0.0f;
            s.intercept = b.y;
        } else {
            s.slope = (b.y - a.y) / (b.x - a.x);
            s.intercept = a.y - s.slope * a.x;
        }
        s.x0 = a.x;
        s.x1 = b.x;
        s.x0Squared = a.x * a.x;
        s.area = 0.5f * s.slope * (b.x * b.x - a.x * a.x) + s.intercept * (b.x - a.x);
        s.areaBefore = 0.0f;
        segments.add(s);
    }
    float sum = 0.0f;
    for (int j = 1; j < segments.count; ++j) {
        sum += segments.data[j - 1].area;
        segments.data[j].areaBefore = sum;
    }
}

int eLinearCtrl::searchSegment(float x) const
{
    return searchIn(keys, keyCount, segments.count, x);
}

int eLinearCtrl::findSegment(float x) const
{
    if (segments.count > 0) {
        if (keyCount == 2)
            return 0;
        if (keyCount == 3 && segments.count >= 2)
            return x > keys.data[1].x ? 1 : 0;
    }
    return searchSegment(x);
}

float eLinearCtrl::getValue(float x) const
{
    const int seg = findSegment(x);
    if (seg < 0)
        return keys.count ? keys.data[0].y : 0.0f;
    const eLinearSegment& s = segments.data[seg];
    return s.slope * x + s.intercept;
}

void eLinearCtrl::compile(float count, bool asIntegral)
{
    const int n = sampleCount(count);
    tableCount = n;
    table.create(n + 2, n + 2);
    integral = asIntegral;
    for (int i = 0; i < n; ++i) {
        const float x = float(i) / float(n);
        const int seg = findSegment(x);
        float v;
        if (seg < 0) {
            // No line: flat at the one key's value (0 without keys), its
            // integral growing from that key's position.
            const float y = keys.count ? keys.data[0].y : 0.0f;
            const float x0 = keys.count ? keys.data[0].x : 0.0f;
            v = asIntegral ? y * (x - x0) : y;
        } else {
            const eLinearSegment& s = segments.data[seg];
            v = asIntegral ? s.areaBefore + 0.5f * s.slope * (x * x - s.x0Squared) + s.intercept * (x - s.x0)
                           : s.slope * x + s.intercept;
        }
        table.data[i] = v;
    }
    table.data[n] = table.data[n + 1] = table.data[n - 1];
}

void eLinearCtrl::addKey(eLinearKey key)
{
    addSorted(*this, key);
}

void eLinearCtrl::removeKey(float x)
{
    removeFirstAt(*this, x);
}

void eLinearCtrl::removeAllKeys()
{
    keys.create(0, 0);
    segments.create(0, 0);
    keyCount = 0;
}

void eLinearCtrl::serialize(eArchive& ar)
{
    eObject::serialize(ar);
    serializeArrayCount(ar, keys, 8);
    for (eLinearKey& k : keys) {
        ar.swap4(&k.x);
        ar.swap4(&k.y);
    }
    serializeArrayCount(ar, segments, 28);
    for (eLinearSegment& s : segments) {
        ar.swap4(&s.slope);
        ar.swap4(&s.intercept);
        ar.swap4(&s.x0);
        ar.swap4(&s.x1);
        ar.swap4(&s.x0Squared);
        ar.swap4(&s.area);
        ar.swap4(&s.areaBefore);
    }
    ar.swap4(&keyCount);
    ar.swap1(&constant);
    ar.swap4(&xMin);
    ar.swap4(&xMax);
    ar.swap4(&yMin);
    ar.swap4(&yMax);
    ar.swap4(&xAux);
    ar.swap4(&yAux);
    serializeTable(ar, table, tableCount);

    fixKeys(*this, ar.isLoading(), 1.0f);
}

// ---- e3fCtrl ----

e3fCtrl::e3fCtrl(const e3fCtrl& other) : eObject(other)
{
    *this = other;
}

e3fCtrl& e3fCtrl::operator=(const e3fCtrl& other)
{
    if (this == &other)
        return *this;
    copyArray(keys, other.keys);
    copyArray(segments, other.segments);
    constant = other.constant;
    keyCount = other.keyCount;
    copyArray(table, other.table);
    tableCount = other.tableCount;
    return *this;
}

void e3fCtrl::calculateSegments()
{
    segments.create(0, 0);
    if (keys.count == 0)
        return;
    segments.create(0, keys.count - 1);
    for (int i = 0; i + 1 < keys.count; ++i) {
        const e3fKey& a = keys.data[i];
        const e3fKey& b = keys.data[i + 1];
        ePoint3Segment s;
        if (b.x == a.x) {
            s.slope = ePoint3(0.0f, 0.0f, 0.0f);
            s.intercept = b.value;
        } else {
            const float w = b.x - a.x;
            s.slope = ePoint3((b.value.x - a.value.x) / w, (b.value.y - a.value.y) / w, (b.value.z - a.value.z) / w);
            s.intercept = ePoint3(a.value.x - s.slope.x * a.x, a.value.y - s.slope.y * a.x,
                                  a.value.z - s.slope.z * a.x);
        }
        s.x0 = a.x;
        s.x1 = b.x;
        segments.add(s);
    }
}

int e3fCtrl::searchSegment(float x) const
{
    return searchIn(keys, keyCount, segments.count, x);
}

int e3fCtrl::findSegment(float x) const
{
    if (segments.count > 0) {
        if (keyCount == 2)
            return 0;
        if (keyCount == 3 && segments.count >= 2)
            return x > keys.data[1].x ? 1 : 0;
        if (keyCount == 5 && segments.count >= 4) {
            if (x > keys.data[2].x)
                return x > keys.data[3].x ? 3 : 2;
            return x > keys.data[1].x ? 1 : 0;
        }
    }
    return searchSegment(x);
}

ePoint3 e3fCtrl::getValue(float x) const
{
    if (x > 1.0f)
        errorf("e3fCtrl::getValue: x > 1");
    const int seg = findSegment(x);
    if (seg < 0)
        return keys.count ? keys.data[0].value : ePoint3(0.0f, 0.0f, 0.0f);
    const ePoint3Segment& s = segments.data[seg];
    return ePoint3(s.slope.x * x + s.intercept.x, s.slope.y * x + s.intercept.y, s.slope.z * x + s.intercept.z);
}

void e3fCtrl::compile(float count)
{
    const int n = sampleCount(count);
    tableCount = n;
    table.create(n + 2, n + 2);
    for (int i = 0; i < n; ++i) {
        const ePoint3 v = getValue(float(i) / float(n));
        table.data[i] = ePoint4(v.x, v.y, v.z, 0.0f);
    }
    table.data[n] = table.data[n + 1] = table.data[n - 1];
}

void e3fCtrl::addKey(e3fKey key)
{
    addSorted(*this, key);
}

void e3fCtrl::removeKey(float x)
{
    removeFirstAt(*this, x);
}

void e3fCtrl::serialize(eArchive& ar)
{
    eObject::serialize(ar);
    serializeArrayCount(ar, keys, 16);
    for (e3fKey& k : keys) {
        ar.swap4(&k.x);
        ar.swap4(&k.value.x);
        ar.swap4(&k.value.y);
        ar.swap4(&k.value.z);
    }
    serializeArrayCount(ar, segments, 32);
    for (ePoint3Segment& s : segments) {
        ar.swap4(&s.slope.x);
        ar.swap4(&s.slope.y);
        ar.swap4(&s.slope.z);
        ar.swap4(&s.intercept.x);
        ar.swap4(&s.intercept.y);
        ar.swap4(&s.intercept.z);
        ar.swap4(&s.x0);
        ar.swap4(&s.x1);
    }
    ar.swap4(&keyCount);
    ar.swap1(&constant);
    serializeTable(ar, table, tableCount);

    // Like the single curve; a colour curve without keys is white.
    fixKeys(*this, ar.isLoading(), ePoint3(1.0f, 1.0f, 1.0f));
}
