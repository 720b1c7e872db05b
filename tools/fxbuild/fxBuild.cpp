#include "fxbuild/fxBuild.h"

#include "effects/emiter.h"
#include "effects/particleSet.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "sound/SndEmiter.h"

namespace fxbuild {

namespace {

// One particle set of an effect. Counts and rates are the archive's: a
// loaded set above 8 particles runs with half of both (a quarter above 128).
struct Layer {
    const char* name;
    float rate;
    int maxCount;
    float life;
    bool continuous;
    // Speed along the particle's direction, and upwards, at birth and death.
    float speed0, speed1;
    float rise0, rise1;
    // Half-width of the quad at birth and death.
    float size0, size1;
    ePoint3 colour0, colour1;
    // The alpha rises from 0 to this within the first fifth of the life.
    float alpha;
    float sizeVariation, lifeVariation, speedVariation;
};

void line(eLinearCtrl& curve, float from, float to)
{
    curve.removeAllKeys();
    curve.addKey({0.0f, from});
    curve.addKey({1.0f, to});
}

} // namespace

eMaterial* glow()
{
    eRef<eBitmap> bitmap = eBitmap::load("particle/glow.tga");
    auto* m = new eMaterial(static_cast<eBitmap*>(bitmap));
    m->name = "particle/glow.tga";
    m->flags = uint8_t((eMaterial::TM_ADDITIVE << 1) | eMaterial::TWO_SIDED);
    m->state = new eMaterialState;
    return m;
}

namespace {

eParticleSet* layer(eParticleEmiter* emitter, const Layer& l)
{
    auto* set = new eParticleSet;
    set->setName(l.name);
    set->rate = l.rate;
    set->maxCount = l.maxCount;
    set->life = l.life;
    set->continuous = l.continuous;
    set->sizeVariation = l.sizeVariation;
    set->lifeVariation = l.lifeVariation;
    set->speedVariation = l.speedVariation;
    set->setTotalCount(l.maxCount);
    line(set->posCtrl->distanceCurve, l.speed0, l.speed1);
    line(set->posCtrl->heightCurve, l.rise0, l.rise1);
    line(set->posCtrl->sizeCurve, l.size0, l.size1);
    eColorCtrl* c = set->colorCtrl;
    c->colorCurve.addKey({0.0f, l.colour0});
    c->colorCurve.addKey({1.0f, l.colour1});
    c->alphaCurve.removeAllKeys();
    c->alphaCurve.addKey({0.0f, 0.0f});
    c->alphaCurve.addKey({0.2f, l.alpha});
    c->alphaCurve.addKey({1.0f, 0.0f});
    set->setMaterial(glow());
    emitter->attachChild(set, -1);
    return set;
}

// The effect's clock: its global curves flat at 1 over one duration.
void clock(eParticleEmiter* e, float duration, bool loop)
{
    eGlobalCtrl* g = e->getGlobalCtrl();
    g->duration = duration;
    g->loop = loop;
    for (eLinearCtrl* c : {&g->curveA, &g->blendCurve, &g->sizeCurve, &g->speedCurve}) {
        c->removeAllKeys();
        c->addKey({0.0f, 1.0f});
        c->addKey({duration, 1.0f});
    }
    // One-shot effects wait for a message.
    if (!loop) {
        e->setPausedDefault(true);
        e->setPaused(true);
    }
}

} // namespace

eParticleEmiter* fire()
{
    auto* e = new ePointEmiter;
    e->setName("campFire");
    e->setSpreadX(12.0f);
    clock(e, 100.0f, true);
    e->setBoxBound(eBox3(ePoint3(-60, -60, -10), ePoint3(60, 60, 200)));
    layer(e, {"flames", 4.0f, 80, 20.0f, true, 1.2f, 0.6f, 0.8f, 1.6f, 14.0f, 5.0f, ePoint3(1.0f, 0.85f, 0.3f),
              ePoint3(0.9f, 0.2f, 0.05f), 0.9f, 0.3f, 0.3f, 0.3f});
    layer(e, {"smoke", 1.0f, 40, 40.0f, true, 0.6f, 0.3f, 1.6f, 1.2f, 10.0f, 26.0f, ePoint3(0.35f, 0.33f, 0.3f),
              ePoint3(0.15f, 0.15f, 0.15f), 0.5f, 0.3f, 0.2f, 0.3f});
    return e;
}

eParticleEmiter* sparkBurst(const char* sound)
{
    auto* e = new eSphereEmiter;
    e->setName("sparkBurst");
    e->setRadius(8.0f);
    e->setIsInside(false);
    clock(e, 40.0f, false);
    e->setBoxBound(eBox3(ePoint3(-120, -120, -120), ePoint3(120, 120, 120)));
    layer(e, {"sparks", 200.0f, 100, 24.0f, false, 6.0f, 0.5f, 0.0f, -1.5f, 5.0f, 2.0f, ePoint3(1.0f, 1.0f, 0.7f),
              ePoint3(1.0f, 0.5f, 0.1f), 1.0f, 0.4f, 0.3f, 0.4f});
    if (sound && *sound) {
        auto* emitter = new eSndEmiterAmb;
        emitter->setName("sparkBurstSound");
        e->attachChild(emitter, -1);
        e->soundEmitter = emitter;
        e->soundName = sound;
        e->keepSoundChild = true;
    }
    return e;
}

eParticleEmiter* waterfall()
{
    auto* e = new ePlaneEmiter;
    e->setName("waterfall");
    e->setWidth(160.0f);
    e->setHeight(10.0f);
    clock(e, 100.0f, true);
    e->setBoxBound(eBox3(ePoint3(-120, -120, -40), ePoint3(120, 120, 320)));
    layer(e, {"drops", 12.0f, 200, 24.0f, true, 0.6f, 0.2f, 0.0f, -14.0f, 7.0f, 12.0f, ePoint3(0.7f, 0.85f, 1.0f),
              ePoint3(0.4f, 0.55f, 0.9f), 0.7f, 0.3f, 0.2f, 0.3f});
    return e;
}

eParticleEmiter* beam()
{
    auto* e = new eLineEmiter;
    e->setName("beam");
    e->setLength(300.0f);
    e->setSpreadX(90.0f);
    clock(e, 100.0f, true);
    e->setBoxBound(eBox3(ePoint3(-170, -40, -40), ePoint3(170, 40, 40)));
    layer(e, {"glints", 6.0f, 120, 20.0f, true, 0.8f, 0.1f, 0.0f, 0.0f, 4.0f, 8.0f, ePoint3(0.5f, 0.7f, 1.0f),
              ePoint3(0.2f, 0.3f, 1.0f), 0.9f, 0.4f, 0.3f, 0.5f});
    return e;
}

eParticleEmiter* waterSplash()
{
    auto* e = new ePointEmiter;
    e->setName("waterSplash");
    e->setSpreadX(35.0f);
    clock(e, 30.0f, false);
    layer(e, {"splash", 300.0f, 64, 18.0f, false, 4.0f, 1.0f, 1.0f, -6.0f, 3.0f, 5.0f, ePoint3(0.8f, 0.9f, 1.0f),
              ePoint3(0.5f, 0.65f, 0.9f), 0.8f, 0.3f, 0.3f, 0.4f});
    return e;
}

eParticleEmiter* rainDrops()
{
    auto* e = new ePointEmiter;
    e->setName("deszcz_krople");
    e->setSpreadX(60.0f);
    clock(e, 20.0f, false);
    layer(e, {"krople", 300.0f, 24, 10.0f, false, 2.0f, 0.5f, 1.0f, -3.0f, 1.5f, 2.5f, ePoint3(0.8f, 0.85f, 0.95f),
              ePoint3(0.6f, 0.7f, 0.9f), 0.6f, 0.3f, 0.3f, 0.3f});
    return e;
}

eParticleEmiter* fireflies()
{
    auto* e = new ePointEmiter;
    e->setName("fireflies");
    e->setSpreadX(180.0f);
    // Waits for its swarm's replay; a looping effect would fade out near
    // the camera, where the swarm flies to the hero.
    clock(e, 400.0f, false);
    e->setBoxBound(eBox3(ePoint3(-40, -40, -40), ePoint3(40, 40, 40)));
    layer(e, {"glints", 2.0f, 24, 14.0f, true, 0.3f, 0.1f, 0.2f, 0.0f, 6.0f, 2.0f, ePoint3(0.9f, 1.0f, 0.4f),
              ePoint3(0.5f, 0.9f, 0.2f), 1.0f, 0.3f, 0.3f, 0.4f});
    return e;
}

eParticleEmiter* wake()
{
    auto* e = new ePointEmiter;
    e->setName("wake");
    e->setSpreadX(70.0f);
    clock(e, 100.0f, true);
    // Paused until its boat says "play": an effect that waits is never
    // faded out close to the camera, which always follows the boat near by.
    e->setPausedDefault(true);
    e->setPaused(true);
    e->setBoxBound(eBox3(ePoint3(-80, -80, -20), ePoint3(80, 80, 60)));
    layer(e, {"foam", 6.0f, 60, 14.0f, true, 1.5f, 0.3f, 0.4f, -0.4f, 6.0f, 14.0f, ePoint3(0.95f, 0.97f, 1.0f),
              ePoint3(0.7f, 0.8f, 0.9f), 0.7f, 0.3f, 0.3f, 0.3f});
    return e;
}

eParticleEmiter* spray()
{
    auto* e = new ePointEmiter;
    e->setName("spray");
    e->setSpreadX(70.0f);
    clock(e, 100.0f, true);
    // The rider carries it everywhere: it waits until his board starts it
    // (and so, like the wake, is not faded out close to the camera).
    e->setPausedDefault(true);
    e->setPaused(true);
    e->setBoxBound(eBox3(ePoint3(-80, -80, -20), ePoint3(80, 80, 80)));
    layer(e, {"snow", 6.0f, 60, 12.0f, true, 5.0f, 1.0f, 3.0f, -1.0f, 6.0f, 14.0f, ePoint3(1.0f, 1.0f, 1.0f),
              ePoint3(0.85f, 0.9f, 1.0f), 0.9f, 0.3f, 0.3f, 0.3f});
    return e;
}

bool isEffect(const std::string& effect)
{
    return effect == "wake" || effect == "spray";
}

eParticleEmiter* byName(const std::string& effect)
{
    if (effect == "wake")
        return wake();
    if (effect == "spray")
        return spray();
    return nullptr;
}

} // namespace fxbuild
