/*
 * Runs the particles of one effect layer: addParticles compares the number that should be alive
 * with activeCount and appends the difference, and innerDraw turns the pool into the geometry's
 * arrays through prepare. There the age pass closes the gaps left by the dead and writes one age
 * word per live particle into the global normTimeTable. The controllers read that table by
 * particle index, so the age pass must run for this set right before them. As the sets share the
 * table, two of them must not be prepared interleaved.
 */
#include "effects/particleSet.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "render/DrawContext.h"
#include "render/Material.h"

#include <cmath>
#include <cstring>
#include <new>

E_REGISTER_CLASS(eParticleSet, 0x12abf012, eParticleGeometry, &eNode::handler)
// The curves are plain objects inside the controllers' records; their type
// records live with the set that compiles them.
E_REGISTER_CLASS(eLinearCtrl, 0xffeaaa01, eObject, &eObject::handler)
E_REGISTER_CLASS(e3fCtrl, 0xffeaaa02, eObject, &eObject::handler)

namespace {

// The list has to stay in step with kParticleRecordBytes. The age is left out because liveParticle
// works it out again from birthTime.
void serializeParticle(eArchive& ar, eParticle& p)
{
    ar.swap4(&p.birthTime);
    ar.swap4(&p.life);
    ar.swap4(&p.colorPhase);
    ar.swap4(&p.sizeScale);
    ar.swap4(&p.speedScale);
    ar.swap4(&p.rotationScale);
    ar.swap4(&p.position.x);
    ar.swap4(&p.position.y);
    ar.swap4(&p.position.z);
    ar.swap4(&p.direction.x);
    ar.swap4(&p.direction.y);
    ar.swap4(&p.direction.z);
    ar.swap4(&p.rotationStart);
    ar.swap4(&p.oscillationScaleA);
    ar.swap4(&p.oscillationScaleB);
}

// Words of one particle in the record.
constexpr unsigned kParticleRecordBytes = 15 * 4;

// The pool takes exactly n entries: kept ones copied, new ones zero.
void resizePoolExactly(eArray<eParticle>& pool, int n)
{
    // The block comes from ::operator new because the old one is released with ::operator delete.
    // Cutting 10 entries to 4 copies 4 and leaves no spare capacity; with n of 0 the pool ends up
    // null and empty.
    eParticle* fresh = n > 0 ? static_cast<eParticle*>(::operator new(std::size_t(n) * sizeof(eParticle))) : nullptr;
    const int kept = pool.count < n ? pool.count : n;
    if (kept > 0)
        std::memcpy(static_cast<void*>(fresh), pool.data, std::size_t(kept) * sizeof(eParticle));
    for (int i = kept; i < n; ++i)
        new (fresh + i) eParticle{};
    ::operator delete(pool.data);
    pool.data = fresh;
    pool.count = pool.capacity = n > 0 ? n : 0;
}

} // namespace

eParticleSet::eParticleSet()
    : posCtrl(new ePosCtrl), rotCtrl(new eRotCtrl), colorCtrl(new eColorCtrl), oscCtrl(new eOscilationCtrl)
{
    // Keeps the first drawn frame from looking already prepared.
    lastFrame = -1;
    flags |= NODE_NO_VFC;
}

// The counters and rotationResetDone are not in the list, so they start from their defaults and
// the copy resets its own rotation array. Because the controllers are shared, compiling them
// through one set changes the curves its copies read.
eParticleSet::eParticleSet(eParticleSet& source, eCloner& cloner)
    : eParticleGeometry(source, cloner), posCtrl(source.posCtrl), rotCtrl(source.rotCtrl),
      colorCtrl(source.colorCtrl), oscCtrl(source.oscCtrl), rate(source.rate), maxCount(source.maxCount),
      life(source.life), sizeVariation(source.sizeVariation), lifeVariation(source.lifeVariation),
      speedVariation(source.speedVariation), rotationVariation(source.rotationVariation), spare0(source.spare0),
      spare1(source.spare1), spare2(source.spare2), spare3(source.spare3), continuous(source.continuous),
      rotate(source.rotate), spare4(source.spare4), spare5(source.spare5), randomPhase(source.randomPhase),
      spare6(source.spare6), oscillate(source.oscillate), spare7(source.spare7),
      oscillationVariationB(source.oscillationVariationB), oscillationVariationA(source.oscillationVariationA),
      keepShare(source.keepShare), finished(source.finished)
{
    setTotalCount(maxCount);
    lastFrame = -1;
}

eParticleSet::~eParticleSet() = default;

eObject* eParticleSet::clone(eCloner& cloner)
{
    return new eParticleSet(*this, cloner);
}

eParticleEmiter* eParticleSet::getEmiter() const
{
    if (parent && parent->instanceOf(&eParticleEmiter::_TypeInfo))
        return static_cast<eParticleEmiter*>(parent);
    return nullptr;
}

// The order of the swaps is the record layout for reading and writing alike. On loading, the pool
// is read at its stored length and only later resized to the thinned maxCount.
void eParticleSet::serialize(eArchive& ar)
{
    eGeometry::serialize(ar);

    unsigned n = unsigned(particles.count);
    ar.swap4(&n);
    if (ar.isLoading()) {
        n = ar.checkCount(n, kParticleRecordBytes);
        particles.create(int(n), int(n));
    }
    for (eParticle& p : particles)
        serializeParticle(ar, p);

    ar.swap4(&oscillationVariationB);
    ar.swap4(&oscillationVariationA);
    serializeCtrl(ar, oscCtrl);
    ar.swap1(&oscillate);
    serializeCtrl(ar, posCtrl);
    serializeCtrl(ar, rotCtrl);
    serializeCtrl(ar, colorCtrl);
    ar.swap4(&rate);
    ar.swap4(&activeCount);
    ar.swap4(&maxCount);
    ar.swap4(&deadCount);
    ar.swap4(&spawnCount);
    if (ar.isLoading()) {
        if (maxCount < 0)
            maxCount = 0;
        // The console's budget: bigger effects keep a half, or a quarter.
        if (maxCount > 128) {
            // Rate and pool shrink by the same factor, so the time needed to fill the pool hardly
            // changes. A pool of 200 becomes 50 and one of 128 becomes 64, but 129 becomes 32; 8
            // and below stay whole.
            rate *= 0.25f;
            maxCount = int(float(maxCount) * 0.25f);
        } else if (maxCount > 8) {
            rate *= 0.5f;
            maxCount = int(float(maxCount) * 0.5f);
        }
        if (maxCount > kParticleSetMaxPool)
            errorf("%s: bad archive: a particle set of %d particles.", ar.name(), maxCount);
        if (activeCount > maxCount)
            activeCount = maxCount;
        if (activeCount < 0)
            activeCount = 0;
    }
    ar.swap4(&life);
    ar.swap4(&lifeVariation);
    ar.swap4(&sizeVariation);
    ar.swap4(&speedVariation);
    ar.swap4(&rotationVariation);
    ar.swap1(&continuous);
    ar.swap1(&rotate);
    ar.swap1(&spare4);
    ar.swap4(&spare0);
    ar.swap4(&spare1);
    ar.swap4(&spare2);
    ar.swap4(&spare3);
    ar.swap1(&spare5);
    ar.swap1(&randomPhase);
    ar.swap1(&spare6);
    ar.swap4(&spare7);

    if (ar.isLoading()) {
        // A box with its minimum above its maximum is empty and gives culling nothing to test, so
        // culling goes off.
        if (boxBound.min.x > boxBound.max.x)
            flags |= NODE_NO_VFC;
        // Sizing needs the clamped maxCount, and compiling needs life, rotate and oscillate, so
        // both wait until the record is read.
        setTotalCount(maxCount);
        compileControllers();
        lastFrame = -1;
    }
    if (name.isEmpty())
        name = "Particle Set";
    colorCtrl->randomPhase = randomPhase;
    // Not part of the record, so it returns to a half here, on saving as well as on loading.
    keepShare = 0.5f;
    if (ar.isLoading() && maxCount > kParticleSetLargePool)
        warningf("particle set %s keeps %d particles, more than the %d the console's effects held.", *name,
                 maxCount, kParticleSetLargePool);
}

// A life of 0.4, or one that is no number, gives 1 sample; 70000 gives 65536. The spin and wobble
// curves are compiled only when their flag is on, so code that turns a flag on later must call
// this again, or the controller finds no table and writes nothing.
void eParticleSet::compileControllers()
{
    // The age words have 16 bits: more samples than that add nothing, and
    // a table needs one at least.
    const float samples = life >= 1.0f ? (life < 65536.0f ? life : 65536.0f) : 1.0f;
    colorCtrl->compile(samples);
    posCtrl->compile(samples);
    if (rotate)
        rotCtrl->compile(samples);
    if (oscillate)
        oscCtrl->compile(samples);
}

// The geometry goes first: it sizes the arrays and lowers activeCount, so no live entry lies
// beyond the pool when that is cut.
void eParticleSet::setTotalCount(int n)
{
    if (n < 0)
        n = 0;
    eParticleGeometry::setTotalCount(n);
    if (n > particles.count)
        particles.add(eParticle{}, n - particles.count);
    else if (n < particles.count)
        resizePoolExactly(particles, n);
    // Every live particle has its age word while the set is prepared.
    if (n > normTimeTable.size())
        normTimeTable.fit(n);
}

void eParticleSet::setMaterial(eMaterial* m)
{
    eParticleGeometry::setMaterial(m);
    if (colorCtrl)
        colorCtrl->additiveBlend(m && m->transparencyMode() == eMaterial::TM_ADDITIVE);
}

void eParticleSet::compileDList()
{
    eParticleEmiter* emiter = getEmiter();
    if (emiter && emiter->canBeAlphaCulledWhenCloser())
        flags |= NODE_PARTICLE_NEAR_FADE;
    else
        flags &= ~NODE_PARTICLE_NEAR_FADE;
    eParticleGeometry::compileDList();
}

void eParticleSet::restart(eAnimate* anim)
{
    activeCount = deadCount = spawnCount = 0;
    // Cleared before the pre-run, because addParticles adds nothing while it is set.
    finished = false;
    setTotalCount(maxCount);
    if (continuous && anim)
        if (eParticleEmiter* emiter = getEmiter())
            emiter->fakeUpdate(this);
}

void eParticleSet::startEmit(eGlobalParams& params)
{
    finished = false;
    // Counts everything due before now as already dead, so addParticles starts from about zero.
    // With rate 10 at time 3 this gives 30, and at time 3.5 the number due is 35 - 30 = 5. Values
    // an int cannot hold become 0, as converting them would be undefined.
    const float dead = rate * params.time;
    deadCount = std::isfinite(dead) && std::fabs(dead) < 2.0e9f ? int(dead) : 0;
}

void eParticleSet::finishEmit()
{
    finished = true;
}

// Each spread is centred on 1 except that of the life, which is only subtracted: with
// lifeVariation 0.3 a draw of 0.5 turns a life of 100 into 85. The number of draws depends on the
// flags, so switching one shifts the random sequence for whatever draws next.
void eParticleSet::vary(eParticle& p)
{
    p.colorPhase = randomPhase ? 0.99f * eRnd::draw() + 0.01f : 0.0f;
    p.life = life * (1.0f - lifeVariation * eRnd::draw());
    p.sizeScale = 1.0f + sizeVariation * (1.0f - 2.0f * eRnd::draw());
    p.speedScale = 1.0f + speedVariation * (1.0f - 2.0f * eRnd::draw());
    if (rotate) {
        p.rotationScale = 1.0f + rotationVariation * (1.0f - 2.0f * eRnd::draw());
        p.rotationStart = int(1048575.0f * eRnd::draw());
    } else {
        p.rotationScale = 0.0f;
        p.rotationStart = 0;
    }
    if (oscillate) {
        p.oscillationScaleA = 1.0f + oscillationVariationA * (1.0f - 2.0f * eRnd::draw());
        p.oscillationScaleB = 1.0f + oscillationVariationB * (1.0f - 2.0f * eRnd::draw());
    }
}

// rate times time is the number that should have been born; less the dead, it is the number that
// should be alive. With rate 20, time 2 and 15 dead, 25 are due, and 22 live ones leave n = 3 to
// add. When more are alive than due, n is negative but the loop below does not run.
void eParticleSet::addParticles(eGlobalParams& params)
{
    if (finished)
        return;
    const float due = rate * params.time - float(deadCount);
    if (std::isnan(due))
        return;
    // Truncated toward zero; anything below -1 counts as -1 (nothing due).
    int target = due >= float(maxCount) ? maxCount : due > -1.0f ? int(due) : -1;
    if (target == activeCount)
        return;
    // A one-shot set is done once it has created a pool's worth; a continuous one goes on
    // replacing its dead.
    if (!continuous && spawnCount >= maxCount)
        return;

    const int n = target - activeCount;
    if (!(keepShare >= 0.0f && keepShare <= 1.0f))
        keepShare = 1.0f;
    eParticleEmiter* emiter = getEmiter();
    // The thinning factor is 0 near and 1 far; anything else (no observer
    // gave no distance) counts as near.
    float thinning = emiter ? emiter->degradationFactor : 0.0f;
    if (!(thinning > 0.0f))
        thinning = 0.0f;
    else if (thinning > 1.0f)
        thinning = 1.0f;
    // With keepShare 0.5 a target of 40 stays 40 near the camera, is 30 at thinning 0.5 and 20 at
    // full thinning.
    const float limit = float(target) * (1.0f - thinning * (1.0f - keepShare));
    // The pool bounds the live count whatever the counters say.
    const int room = particles.count < positions.count ? particles.count : positions.count;

    int k = 0;
    while (float(activeCount) < limit && activeCount < room) {
        // Spreads the births over the update's time step instead of bunching them at its end. For
        // n = 3 they fall at 0, 1/3 and 2/3 of the step, while blend runs 2/3, 1/3, 0.
        const float birth = (params.time - params.deltaTime) + params.deltaTime * float(k) / float(n);
        const float blend = 1.0f - float(k + 1) / float(n);
        ++k;
        eParticle p{};
        if (emiter)
            emiter->createParticle(p, birth, blend);
        // Comes after the emitter, so the set's own fields overwrite whatever the emitter put in
        // them.
        vary(p);
        particles[activeCount] = p;
        ++activeCount;
        ++spawnCount;
    }
}

// A dead entry is replaced by the last live one, so the pool stays dense but its order is not
// kept. i stays put after a removal because the entry moved in has not been tested yet.
void eParticleSet::liveParticle(eGlobalParams& params)
{
    if (activeCount > particles.count)
        activeCount = particles.count;
    if (activeCount > normTimeTable.size())
        normTimeTable.fit(activeCount);
    int j = 0;
    for (int i = 0; i < activeCount;) {
        eParticle& p = particles[i];
        p.age = params.time - p.birthTime;
        // A life of 0 or less (or not a number) is over at once.
        const float word = p.life > 0.0f ? 65535.0f * p.age / p.life : 65535.0f;
        // Written as a negated test so that an age that is no number also retires the particle.
        // Age 20 of a life of 50 gives the word 26214; a birth still ahead of the clock gives 0.
        if (!(word < 65535.0f)) {
            particles[i] = particles[activeCount - 1];
            --activeCount;
            ++deadCount;
            continue;
        }
        normTimeTable[j] = word > 0.0f ? int(word) : 0;
        ++j;
        ++i;
    }
}

// When the emitter did not refresh, the arrays keep their last contents and are drawn again as
// they are. The age pass has to come first, since it settles activeCount and the age words for the
// controllers.
void eParticleSet::prepare(eGlobalParams& params, eDrawContext*)
{
    const eParticleEmiter* emiter = getEmiter();
    if (!emiter || !emiter->refreshParticles)
        return;
    liveParticle(params);
    colorCtrl->calculateColor(colors.data, particles.data, params, activeCount);
    if (rotate) {
        rotCtrl->calculateRot(rotations.data, particles.data, params, activeCount);
    } else if (!rotationResetDone) {
        // Needed only once, as no controller writes the rotations while rotate is off.
        rotCtrl->resetRotation(rotations.data, maxCount < rotations.count ? maxCount : rotations.count);
        rotationResetDone = true;
    }
    posCtrl->calculatePos(positions.data, particles.data, params, activeCount);
    // The wobble adds to x and y, so it must follow calculatePos, which writes them afresh.
    if (oscillate)
        oscCtrl->calculatePos(positions.data, particles.data, params, activeCount);
    convertPCBuffers(activeCount);
}

void eParticleSet::innerDraw(eDrawContext* dc)
{
    // A set drawn several times in one frame is prepared only for the first; later draws reuse the
    // arrays.
    if (activeCount > 0 && lastFrame != dc->frameCounter) {
        lastFrame = dc->frameCounter;
        if (eParticleEmiter* emiter = getEmiter()) {
            // A copy, so nothing done during preparation reaches the emitter's own parameters.
            eGlobalParams params = *emiter->getGlobalCtrl()->getGlobalParams();
            prepare(params, dc);
        }
        dc->frameStats[STAT_PARTICLE_SYSTEMS] += 1;
    }
    eParticleGeometry::innerDraw(dc);
}
