/*
 * Loads an environment's lights into hardware lights before its subtree draws, binds its fog, and
 * takes both back afterwards. Light slots come from two running counters, one for infinite and one
 * for ranged lights, which nested environments raise further and each level lowers again. A
 * per-light record of what was counted lets the unwinding mirror the setup. The other methods
 * clone, print and archive the node, and the message handler sets its colour.
 */
#include "render/Environment.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"

#include <cstdio>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

E_REGISTER_CLASS(eEnvironment, 0x3f800001, eGroup, &eEnvironment::handler)

int eEnvironment::_InstanceCount = 0;
bool eEnvironment::_WarnedInfinite = false;
bool eEnvironment::_WarnedRanged = false;

namespace {

constexpr int kInfiniteSlots = 3; // hardware lights 0..2
constexpr int kRangedSlots = 5;   // hardware lights 3..7

// The flag comes in by reference, so each limit has its own and the first environment to exceed it
// is the only one named.
void warnOnce(bool& warned, const char* text, eEnvironment* env)
{
    if (warned)
        return;
    warned = true;
    std::printf("%s%s\n", text, *env->getFullName());
}

} // namespace

eEnvironment::eEnvironment(const eString& n) : eGroup(n, nullptr)
{
    ++_InstanceCount;
}

eEnvironment::eEnvironment(eEnvironment& source, eCloner& cloner)
    : eGroup(source, cloner), colour(source.colour), colourAlpha(source.colourAlpha)
{
    ++_InstanceCount;
    cloner.cloneEach(lights, source.lights);
}

eEnvironment::~eEnvironment()
{
    --_InstanceCount;
    fog = nullptr;
    lights.create(0, 0);
}

int eEnvironment::handler(eObject* self, eMsg* msg)
{
    eEnvironment* env = static_cast<eEnvironment*>(self);
    const eString& n = msg->name;
    if (env && n == "setEmissiveColor") {
        // Only a float parameter is meaningful; anything else is ignored.
        float v = 0.0f;
        if (getFloatParam(msg, v)) {
            // One float fills all three channels: 0.5 gives the grey (0.5, 0.5, 0.5).
            env->colour = ePoint3(v, v, v);
            env->colourAlpha = 1.0f;
        }
        // Counts as handled even when the parameter was no float, so eGroup's handler does not see
        // the message.
        return 1;
    }
    // Reports this class's own message, then falls through so the parent handler can answer the
    // same enumeration.
    if (n == "enum" && msg->instanceOf(&eEnumMsg::_TypeInfo))
        static_cast<eEnumMsg*>(msg)->enumMsg("setEmissiveColor", &eFloat::_TypeInfo);
    return eGroup::handler(self, msg);
}

void eEnvironment::innerDraw(eDrawContext* dc)
{
    // With a single disabled child there is nothing to draw, so the light setup is skipped too.
    if (children.count == 1 && !(children[0]->flags & NODE_ENABLED))
        return;
    ++numTraversedEnvironments;
    eEnvironment* savedEnv;
    dc->pushEnvironment(savedEnv);
    dc->currentEnvironment = this;
    // Holding a reference keeps the outer fog alive until it is bound again below.
    eRef<eFogEnv> savedFog = dc->boundFog;

    // What step by step was counted, so the unwinding balances the counters
    // even if the list or its lights change while the subtree draws.
    enum : unsigned char { NONE, INFINITE, RANGED };
    const int count = lights.count;
    // Up to 16 lights are recorded on the stack; longer lists use the vector.
    unsigned char small[16];
    std::vector<unsigned char> large;
    unsigned char* kinds = small;
    if (count > 16) {
        large.resize(size_t(count));
        kinds = large.data();
    }
    bool appliedInfinite = false;
    if (count > 0) {
        numProcessedLights += count;
        for (int k = 0; k < count; ++k) {
            eLight* light = lights[k];
            kinds[k] = NONE;
            if (!light)
                continue;
            if (light->isInfinity()) {
                kinds[k] = INFINITE;
                // The counter rises even for a light past the limit, because the unwinding lowers
                // it once for each INFINITE entry. With two infinite lights already active, two
                // more get i = 2, which is loaded, and i = 3, which is skipped, leaving the
                // counter at 4.
                const int i = _numActiveA3DLights++;
                if (i + 1 > kInfiniteSlots) {
                    warnOnce(_WarnedInfinite, "more than 3 infinity lights in hierarchy. env: ", this);
                    continue;
                }
                light->apply(dc, i);
                appliedInfinite = true;
                if (dc->isA3DEnabled())
                    GXEnableLight(static_cast<unsigned char>(1u << i));
            } else {
                kinds[k] = RANGED;
                // Ranged lights sit after the three infinite slots: j = 0 is hardware light 3
                // (mask 8), j = 4 is light 7 (mask 128), and j = 5 is skipped.
                const int j = _TopLight++;
                if (j + 1 > kRangedSlots) {
                    warnOnce(_WarnedRanged, "more than 5 lights with range in hierarchy. env: ", this);
                    continue;
                }
                GXEnableLight(static_cast<unsigned char>(1u << (j + 3)));
                light->apply(dc, j + 3);
            }
        }
        if (appliedInfinite)
            ets_recomputeAmbient(dc);
    }
    const bool withFog = hasFog();
    if (withFog) {
        ++numProcessedFogs;
        dc->setFogEnv(fog);
    }

    // The counters stay raised while the children draw, so a nested environment takes the next
    // slots instead of overwriting these.
    eGroup::innerDraw(dc);
    // Must come before the fog and lights are taken back, so that whatever it flushes still has
    // them.
    dc->flushMultiMatrix(this);

    if (withFog)
        dc->setFogEnv(savedFog);
    if (count > 0) {
        for (int k = 0; k < count; ++k) {
            if (kinds[k] == INFINITE) {
                // Slots are released from the highest down. In the example above n = 3 was never
                // loaded and is passed over, then n = 2 is switched off and the counter is back at
                // 2.
                const int n = --_numActiveA3DLights;
                if (n >= kInfiniteSlots || !dc->isA3DEnabled())
                    continue;
                GXDisableLight(static_cast<unsigned char>(1u << n));
            } else if (kinds[k] == RANGED) {
                const int m = --_TopLight;
                if (m >= kRangedSlots)
                    continue;
                GXDisableLight(static_cast<unsigned char>(1u << (m + 3)));
            }
        }
        if (appliedInfinite)
            ets_recomputeAmbient(dc);
    }
    dc->popEnvironment(savedEnv);
}

void eEnvironment::dump(std::ostream& os, int indent)
{
    // A negative indent becomes 0; converted to a string length it would be huge.
    const std::string pad(indent > 0 ? indent : 0, ' ');
    os << pad << "* Environment" << toString() << '\n';
    for (int i = 0; i < lights.count; ++i) {
        eLight* light = lights[i];
        os << pad << "  #" << (i + 1) << ": " << std::setw(15)
           << (light ? light->getType()->getName() : "null") << " - \""
           << (light ? *light->getFullName() : "") << "\"\n";
    }
    eGroup::dump(os, indent);
}

void eEnvironment::serialize(eArchive& ar)
{
    eGroup::serialize(ar);
    serializeRefArray(ar, lights);
    ar << colour;
    ar.swap4(&colourAlpha);
    // The flag is tested only after eGroup::serialize, so a load relies on the flags being in
    // place by then.
    if (!hasFog()) {
        if (ar.isLoading())
            fog = nullptr;
        return;
    }
    if (ar.version() >= 120) {
        ar << fog;
        return;
    }
    if (ar.isLoading())
        fog = new eFogEnv;
    else if (!fog) {
        // The old form has no way to say "no fog", so a default one is written to keep the
        // record's shape; it loads back as a fog object, not as null.
        eFogEnv none;
        none.serialize(ar);
        return;
    }
    fog->serialize(ar);
}
