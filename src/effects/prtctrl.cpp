/*
 * Evaluates the curves that drive a particle effect. eGlobalCtrl advances the effect clock and
 * works out the parameters common to the whole effect; the other controllers compile their curves
 * into sample tables and use them to fill the colour, rotation and position arrays. They find
 * their place in a table from the age word in normTimeTable, so the set's age pass must have run
 * first. A controller that has not been compiled leaves its output untouched.
 */
#include "effects/prtctrl.h"

#include "core/Archive.h"
#include "core/Logf.h"

#include <cmath>
#include <cstdint>

E_REGISTER_CLASS(eGlobalCtrl, 0x0f0f120a, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(ePosCtrl, 0x0f0f122d, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eRotCtrl, 0x0f0f125b, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eColorCtrl, 0x0f0f123c, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eOscilationCtrl, 0x0f0f12ed, eRefCounter, &eObject::handler)

eNormTimeTable normTimeTable;
float ePrtLookUp::sinfTbl[ePrtLookUp::kSize];

namespace {

// Degrees to 16-bit angle units, and (doubled) units to radians.
constexpr float kUnitsPerDegree = 182.04445f;
// A full turn is 65536 units, so this is two pi divided by 65536.
constexpr float kRadiansPerUnit = 9.58738e-05f;

// A float turned into a 32-bit word, truncated; values beyond the word's
// range (a corrupt curve) saturate instead of being undefined.
int truncToInt(float v)
{
    if (!(v > -2147483648.0f)) // also no number
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return int(v);
}

// The sample count a controller reads with: the smallest its curves were
// compiled with, so the shared index stays inside every table (0: not yet
// compiled).
int commonCount(std::initializer_list<int> counts)
{
    // -1 stands for no count seen yet. Counts of 100, 100 and 80 give 80, and a single uncompiled
    // curve gives 0, which makes the caller return.
    int n = -1;
    for (int c : counts) {
        if (n < 0 || c < n)
            n = c;
    }
    return n < 0 ? 0 : n;
}

// The index and fraction of a sample at fixed-point position u (0 to 65535)
// in a table of n samples; the product is taken in 64 bits so that no life
// makes it overflow, and idx + 1 is at most n (a guard copy).
struct Lookup {
    int idx;
    float f;
};

// Age word 26214 in a table of 50 gives q = 1310700, so index 19 and fraction 65516 / 65535, close
// to sample 20. The top word 65535 gives index 49, so the table needs n + 1 entries.
inline Lookup lookup(uint32_t u, int n, float scale)
{
    const int64_t q = int64_t(u) * int64_t(n);
    return {int(q >> 16), float(q & 0xFFFF) / scale};
}

// The age word of entry k, held to 0..65535 whatever the set wrote.
inline uint32_t ageWord(int k)
{
    const int a = normTimeTable[k];
    return a < 0 ? 0u : (a > 0xFFFF ? 0xFFFFu : uint32_t(a));
}

inline float sample(const float* t, const Lookup& l)
{
    return (1.0f - l.f) * t[l.idx] + l.f * t[l.idx + 1];
}

void resetRanges(eLinearCtrl& c, float y0, float y1, float y2)
{
    c.setRangeX(0.0f, 1.0f, 1.0f);
    c.setRangeY(y0, y1, y2);
}

} // namespace

// ---- normTimeTable ----

eNormTimeTable::eNormTimeTable()
{
    fit(kSize);
}

eNormTimeTable::~eNormTimeTable()
{
    delete[] words;
}

// Growing discards the old words and starts from zeros, so it must not happen between an age pass
// and the controllers that read it. The table does not shrink.
void eNormTimeTable::fit(int n)
{
    if (n <= count)
        return;
    delete[] words;
    words = new int[size_t(n)]();
    count = n;
}

// ---- eGlobalCtrl ----

eGlobalCtrl::eGlobalCtrl()
{
    for (eLinearCtrl* c : {&curveA, &blendCurve, &sizeCurve, &speedCurve})
        c->setRangeX(0.0f, 100.0f, 100.0f);
    curveA.setRangeY(0.0f, 1.0f, 1.0f);
    blendCurve.setRangeY(0.0f, 1.0f, 1.0f);
    sizeCurve.setRangeY(0.0f, 2.0f, 2.0f);
    speedCurve.setRangeY(0.0f, 2.0f, 2.0f);
}

eGlobalCtrl::eGlobalCtrl(const eGlobalCtrl& other) : eRefCounter(other)
{
    *this = other;
}

// The eRefCounter base is not assigned, so the target keeps its own reference state.
eGlobalCtrl& eGlobalCtrl::operator=(const eGlobalCtrl& other)
{
    if (this == &other)
        return *this;
    time = other.time;
    curveA = other.curveA;
    blendCurve = other.blendCurve;
    sizeCurve = other.sizeCurve;
    speedCurve = other.speedCurve;
    duration = other.duration;
    loop = other.loop;
    params = other.params;
    factorA = other.factorA;
    masterSize = other.masterSize;
    masterBlend = other.masterBlend;
    speedFactor = other.speedFactor;
    parentScale = other.parentScale;
    finished = other.finished;
    return *this;
}

// finished is only ever set here, and a looping effect does not set it. With a duration of 10,
// time 23 reads the curves at 3; a duration of 0 would make that no number.
void eGlobalCtrl::eval(float dt)
{
    time += dt;
    params.deltaTime = dt;
    params.time = time;
    params.duration = duration;
    params.loop = loop;
    if (time >= duration && !loop)
        finished = true;
    // The curves cycle, finished or not.
    const float t = std::fmod(time, duration);
    params.size = parentScale * (masterSize * sizeCurve.getValue(t));
    params.blend = masterBlend * blendCurve.getValue(t);
    params.valueA = factorA * curveA.getValue(t);
    // Built on params.size, which must be computed first: scaling the effect or its parent scales
    // the speed too.
    params.speed = params.size * (speedFactor * speedCurve.getValue(t));
}

void eGlobalCtrl::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    ar.swap4(&time);
    curveA.serialize(ar);
    blendCurve.serialize(ar);
    sizeCurve.serialize(ar);
    speedCurve.serialize(ar);
    ar.swap4(&duration);
    ar.swap1(&loop);
    ar.swap4(&params.time);
    ar.swap4(&params.deltaTime);
    ar.swap4(&params.duration);
    ar.swap4(&params.valueA);
    ar.swap4(&params.size);
    ar.swap4(&params.blend);
    ar.swap4(&params.speed);
    ar.swap1(&params.loop);
    ar.swap4(&factorA);
    ar.swap4(&masterSize);
    ar.swap4(&masterBlend);
    ar.swap4(&speedFactor);
    if (ar.isLoading()) {
        // Only the published copy of the clock is cleared; time keeps its stored value, and the
        // next eval publishes it again.
        params.time = 0.0f;
        // The clock wraps by the duration: none (or no number) would make
        // every parameter no number.
        if (!(duration > 0.0f)) {
            warningf("%s: effect duration %g taken as 1", ar.name(), double(duration));
            duration = 1.0f;
        }
    }
    // The last key moves to the duration; the lines stay as stored, so the
    // curves are evaluated with their old slopes and the moved key only
    // decides the search.
    for (eLinearCtrl* c : {&curveA, &blendCurve, &sizeCurve, &speedCurve}) {
        c->setRangeX(0.0f, duration, 100.0f);
        // A lone key is left where it is, since it is the first as well as the last.
        if (c->keys.count > 1)
            c->keys.data[c->keys.count - 1].x = duration;
    }
    // The stored master blend is read only to keep the record in step; 1 replaces it.
    masterBlend = 1.0f;
    parentScale = 1.0f;
}

// ---- ePosCtrl ----

ePosCtrl::ePosCtrl()
{
    resetRanges(distanceCurve, -1024.0f, 1024.0f, 128.0f);
    resetRanges(heightCurve, -1024.0f, 1024.0f, 128.0f);
    resetRanges(sizeCurve, 0.0f, 1024.0f, 200.0f);
}

void ePosCtrl::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    distanceCurve.serialize(ar);
    heightCurve.serialize(ar);
    // Older records hold one more curve at this place. It has to be read and thrown away, or
    // sizeCurve would start at the wrong bytes.
    if (ar.isLoading() && ar.version() < 59) {
        eLinearCtrl dropped;
        dropped.serialize(ar);
    }
    sizeCurve.serialize(ar);
}

// The two curves compiled with true are the ones calculatePos multiplies by the particle's life;
// the size is used as sampled.
void ePosCtrl::compile(float n)
{
    distanceCurve.compile(n, true);
    heightCurve.compile(n, true);
    sizeCurve.compile(n, false);
}

// Positions are computed from the birth point each time, so no error builds up between frames. A
// distance sample of 0.5 with life 50, speed 2 and speedScale 1 puts the particle 50 along its
// direction.
void ePosCtrl::calculatePos(ePoint4* out, eParticle* particles, eGlobalParams& params, int count)
{
    const int n = commonCount({distanceCurve.tableCount, heightCurve.tableCount, sizeCurve.tableCount});
    if (n == 0)
        return;
    const float* dist = distanceCurve.table.data;
    const float* height = heightCurve.table.data;
    const float* size = sizeCurve.table.data;
    for (int k = 0; k < count; ++k) {
        const eParticle& p = particles[k];
        ePoint4& o = out[k];
        const Lookup l = lookup(ageWord(k), n, 65535.0f);
        const float d = sample(dist, l) * p.life * (params.speed * p.speedScale);
        o.x = p.position.x + p.direction.x * d;
        o.y = p.position.y + p.direction.y * d;
        o.z = p.position.z + p.direction.z * d;
        // The height acts along z alone and scales with the effect size, not with its speed.
        o.z += params.size * (p.life * sample(height, l));
        o.w = params.size * p.sizeScale * sample(size, l);
    }
}

// ---- eRotCtrl ----

eRotCtrl::eRotCtrl()
{
    resetRanges(spinCurve, -1024.0f, 1024.0f, 64.0f);
}

void eRotCtrl::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    spinCurve.serialize(ar);
    if (ar.isLoading())
        resetRanges(spinCurve, -1024.0f, 1024.0f, 64.0f);
}

void eRotCtrl::compile(float n)
{
    spinCurve.compile(n, true);
}

// Writes z and w and leaves x and y alone. A spin product of 45 gives 8192 units, doubled to
// 16384, which is 1.5708 radians or a quarter turn.
void eRotCtrl::calculateRot(ePoint4* out, eParticle* particles, eGlobalParams&, int count)
{
    const int n = spinCurve.tableCount;
    if (n == 0)
        return;
    const float* spin = spinCurve.table.data;
    for (int k = 0; k < count; ++k) {
        const eParticle& p = particles[k];
        const Lookup l = lookup(ageWord(k), n, 65535.0f);
        // Unsigned sums wrap where the console's words did.
        const uint32_t units =
            uint32_t(truncToInt(kUnitsPerDegree * (sample(spin, l) * (p.age * p.rotationScale)))) +
            uint32_t(p.rotationStart);
        // Wrapping at 32 bits drops whole turns only, so it does not change the direction.
        const float angle = float(int32_t(2u * units)) * kRadiansPerUnit;
        out[k].z = std::sin(angle);
        out[k].w = std::cos(angle);
    }
}

void eRotCtrl::resetRotation(ePoint4* out, int n)
{
    for (int k = 0; k < n; ++k) {
        out[k].z = 0.0f;
        out[k].w = 1.0f;
    }
}

// ---- eColorCtrl ----

void eColorCtrl::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    alphaCurve.serialize(ar);
    colorCurve.serialize(ar);
    ar.swap4(&repeat);
    for (float& e : extra)
        ar.swap4(&e);
    ar.swap1(&additive);
}

void eColorCtrl::compile(float n)
{
    colorCurve.compile(n);
    alphaCurve.compile(n, false);
}

void eColorCtrl::calculateColor(ePoint4* out, eParticle*, eGlobalParams& params, int count)
{
    const int n = commonCount({colorCurve.tableCount, alphaCurve.tableCount});
    if (n == 0)
        return;
    const ePoint4* color = colorCurve.table.data;
    const float* alpha = alphaCurve.table.data;
    const uint32_t runs = uint32_t(repeat);
    for (int k = 0; k < count; ++k) {
        // The mask restarts the curves repeat times in a life. With repeat 3, age word 30000
        // becomes 90000 - 65536 = 24464.
        const Lookup l = lookup((runs * ageWord(k)) & 0xFFFFu, n, 65536.0f);
        const ePoint4& a = color[l.idx];
        const ePoint4& b = color[l.idx + 1];
        const float g = 1.0f - l.f;
        ePoint4& o = out[k];
        o.x = g * a.x + l.f * b.x;
        o.y = g * a.y + l.f * b.y;
        o.z = g * a.z + l.f * b.z;
        // Alpha repeats together with the colour and is then scaled by the blend of the whole
        // effect.
        o.w = sample(alpha, l) * params.blend;
    }
}

// ---- eOscilationCtrl ----

eOscilationCtrl::eOscilationCtrl()
{
    for (eLinearCtrl* c : {&amplitudeX, &amplitudeY, &frequencyX, &frequencyY})
        resetRanges(*c, -1024.0f, 1024.0f, 128.0f);
}

void eOscilationCtrl::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    for (eLinearCtrl* c : {&amplitudeX, &amplitudeY, &frequencyX, &frequencyY}) {
        c->serialize(ar);
        if (ar.isLoading())
            resetRanges(*c, -1024.0f, 1024.0f, 128.0f);
    }
}

void eOscilationCtrl::compile(float n)
{
    amplitudeX.compile(n, false);
    amplitudeY.compile(n, false);
    frequencyX.compile(n, true);
    frequencyY.compile(n, true);
}

// Adds to positions already written this frame; run alone, it would pile offsets up from frame to
// frame.
void eOscilationCtrl::calculatePos(ePoint4* out, eParticle* particles, eGlobalParams&, int count)
{
    const int n = commonCount(
        {frequencyX.tableCount, frequencyY.tableCount, amplitudeX.tableCount, amplitudeY.tableCount});
    if (n == 0)
        return;
    const float* ampX = amplitudeX.table.data;
    const float* ampY = amplitudeY.table.data;
    const float* freqX = frequencyX.table.data;
    const float* freqY = frequencyY.table.data;
    for (int k = 0; k < count; ++k) {
        const eParticle& p = particles[k];
        const Lookup l = lookup(ageWord(k), n, 65536.0f);
        // A frequency sample of 2 with life 45 is 90 degrees, or 16384 units. They are not doubled
        // here as they are in calculateRot.
        const int ax = truncToInt(kUnitsPerDegree * sample(freqX, l) * p.life);
        out[k].x += sample(ampX, l) * std::sin(float(ax) * kRadiansPerUnit);
        const int ay = truncToInt(kUnitsPerDegree * sample(freqY, l) * p.life);
        // The cosine puts y a quarter turn ahead of x, so at angle 0 y is offset by its full
        // amplitude and x not at all.
        out[k].y += sample(ampY, l) * std::cos(float(ay) * kRadiansPerUnit);
    }
}

// ---- ePrtLookUp ----

void ePrtLookUp::fillSinfTbl()
{
    // Entry i is the sine of i / 10 degrees, so entry 900 is 1. The 450 degrees covered let a
    // cosine be read 900 entries further on for angles below 360.
    for (int i = 0; i < 4500; ++i)
        sinfTbl[i] = float(std::sin(double(float(i) / 10.0f * 0.017453292f)));
}
