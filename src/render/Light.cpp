/*
 * Turns light nodes into hardware lights. Each concrete kind's apply brings its data from the
 * parent transform's space through world space into eye space, using the bottom of the draw
 * context's matrix stack, and hands the result to loadLight; the ambient kind has no place and
 * loads black. Directional and ambient lights also write their ambient colour to a table shared by
 * index. The serialize methods read and write fields in a fixed order, with the draw pass
 * corrected last.
 */
#include "render/Light.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "render/gcn/colors.h"

#include <cmath>
#include <ostream>
#include <string>

E_REGISTER_ABSTRACT(eLight, 0x3454500, eNode, &eNode::handler)
E_REGISTER_CLASS(eDirectionalLight, 0x3454501, eLight, &eNode::handler)
E_REGISTER_CLASS(eOmniLight, 0x3454502, eLight, &eNode::handler)
E_REGISTER_CLASS(eAmbientLight, 0x3454503, eLight, &eNode::handler)

namespace {

// Directional lights become point lights this far along their direction.
constexpr float kFarAway = 1.0e9f;

// Expects a position already in eye space. The light ID is a single bit, so index 3 gives 1 << 3 =
// 8. With GX_SP_OFF the spot cutoff angle has no effect, and brightness depends only on the colour
// and the three distance factors.
void loadLight(int index, const ePoint4& colour, const ePoint3& eyePos, float k0, float k1, float k2)
{
    GXLightObj obj;
    GXInitLightColor(&obj, toGXColor01(colour));
    GXInitLightPos(&obj, eyePos.x, eyePos.y, eyePos.z);
    GXInitLightAttnK(&obj, k0, k1, k2);
    GXInitLightSpot(&obj, 90.0f, GX_SP_OFF);
    GXLoadLightObjImm(&obj, static_cast<GXLightID>(1u << index));
}

// The ambient table has entries for the infinite hardware lights only.
void setAmbientEntry(int index, const ePoint4& ambient)
{
    // Any other index is ignored without a message, so the ambient colour of an infinite light
    // loaded there is lost.
    if (index >= 0 && index < 3)
        _AmbLightTable[index] = ambient;
}

void serializeColours(eArchive& ar, eLight& light)
{
    ar << light.diffuse << light.ambient << light.specular;
}

// Old records may put a light in the normal passes; it is never drawn there.
void forceDebugPass(eArchive& ar, eLight& light)
{
    // Has to run after eNode::serialize, or the flags read from the record would undo it. Flags
    // other than the three passes are kept.
    if (ar.isLoading() && ar.version() < 121)
        light.flags = (light.flags & ~(NODE_PASS1 | NODE_PASS2)) | NODE_PASS3;
}

void printColour(std::ostream& os, const char* label, const ePoint4& c)
{
    os << label << "(" << c.x << ", " << c.y << ", " << c.z << ", " << c.w << ")\n";
}

} // namespace

eLight::eLight()
{
    flags |= NODE_PASS3;
}

eLight::eLight(const eString& n, eGroup* p) : eNode(n, p)
{
    // Adds pass 3 to the passes the node already has instead of replacing them.
    setDrawPassMask((flags & NODE_PASS_MASK) | NODE_PASS3);
}

eLight::eLight(eLight& source, eCloner& cloner)
    : eNode(source, cloner), diffuse(source.diffuse), ambient(source.ambient), specular(source.specular)
{
}

eLight::~eLight() = default;

void eLight::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eNode::update(anim, dt, t, parentWorld, parentMoved);
}

void eLight::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    serializeColours(ar, *this);
    forceDebugPass(ar, *this);
}

void eLight::dumpColours(std::ostream& os, int indent)
{
    eNode::dump(os, indent);
    printColour(os, "ambient:  ", ambient);
    printColour(os, "diffuse:  ", diffuse);
    printColour(os, "specular: ", specular);
}

void eLight::dump(std::ostream& os, int indent)
{
    dumpColours(os, indent);
}

// ---- eDirectionalLight

eDirectionalLight::eDirectionalLight(eDirectionalLight& source, eCloner& cloner)
    : eLight(source, cloner), direction(source.direction), target(cloner.clone(source.target))
{
}

eDirectionalLight::~eDirectionalLight()
{
    target = nullptr;
}

void eDirectionalLight::serialize(eArchive& ar)
{
    // Starts from eNode::serialize, not eLight::serialize, so the colours are handled here by the
    // shared helper and the pass is corrected once, after the whole record.
    eNode::serialize(ar);
    serializeColours(ar, *this);
    ar << direction << target;
    forceDebugPass(ar, *this);
}

void eDirectionalLight::dump(std::ostream& os, int indent)
{
    dumpColours(os, indent);
    os << std::string(indent > 0 ? indent : 0, ' ');
    if (target)
        os << "target name: " << target->getName() << ", target address: " << static_cast<const void*>(target)
           << '\n';
    else
        os << "target = null\n";
}

void eDirectionalLight::apply(eDrawContext* dc, int index)
{
    eTransform* p = getParentTransform();
    ePoint3 d = direction;
    // A target overrides the stored direction. With the parent at (0, 10, 0) and the target at the
    // origin, d is (0, 10, 0), pointing back towards the light. Without a parent the light counts
    // as standing at the world origin.
    if (target) {
        const ePoint3 from = p ? p->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
        const ePoint3& to = target->getWorldSRP().position;
        d = ePoint3(from.x - to.x, from.y - to.y, from.z - to.z);
    } else if (p) {
        // Only the rotation is applied, since a direction must not change with the parent's
        // position.
        p->getWorldSRP().rotation.xform(d, direction);
    }
    setAmbientEntry(index, ambient);
    const float* m = dc->matrixStack.getBottom()->m;
    // Uses just the rotation part of the column-major matrix; adding the translation in m[12] to
    // m[14] would treat the direction as a point.
    const ePoint3 e(m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                    m[2] * d.x + m[6] * d.y + m[10] * d.z);
    // The factors 1, 0, 0 make the attenuation 1 at any distance; otherwise a light this far off
    // would fade to nothing.
    loadLight(index, diffuse, ePoint3(e.x * kFarAway, e.y * kFarAway, e.z * kFarAway), 1.0f, 0.0f, 0.0f);
}

// ---- eOmniLight

eOmniLight::eOmniLight(eOmniLight& source, eCloner& cloner)
    : eLight(source, cloner), position(source.position), c(source.c), l(source.l), q(source.q)
{
}

void eOmniLight::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    serializeColours(ar, *this);
    ar << position;
    ar.swap4(&c);
    ar.swap4(&l);
    ar.swap4(&q);
    forceDebugPass(ar, *this);
}

void eOmniLight::dump(std::ostream& os, int indent)
{
    dumpColours(os, indent);
    const std::string pad(indent > 0 ? indent : 0, ' ');
    os << pad << "atten: c: " << c << ", l: " << l << ", q: " << q << '\n';
    // The distance at which the quadratic term q·d² reaches 1: q = 0.01 gives 10. The test avoids
    // dividing by zero.
    if (q > 0.0f)
        os << "far atten start radius: c: " << 1.0f / std::sqrt(q) << '\n';
}

void eOmniLight::apply(eDrawContext* dc, int index)
{
    ePoint3 w = position;
    // A position needs the full placement, unlike a direction: (1, 0, 0) under an unrotated,
    // unscaled parent at (5, 0, 0) becomes (6, 0, 0). Without a parent it is taken as a world
    // position.
    if (eTransform* p = getParentTransform())
        p->getWorldSRP().toMatrix4().xform43(w, position);
    ePoint3 e;
    dc->matrixStack.getBottom()->xform43(e, w);
    loadLight(index, diffuse, e, c, l, q);
}

// ---- eAmbientLight

eAmbientLight::eAmbientLight()
{
    diffuse = ePoint4(0.0f, 0.0f, 0.0f, 0.0f);
}

void eAmbientLight::apply(eDrawContext*, int index)
{
    setAmbientEntry(index, ambient);
    // Passes black outright, not the diffuse member, so a diffuse colour loaded from a record
    // cannot light anything.
    loadLight(index, ePoint4(0.0f, 0.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f, 0.0f, 0.0f);
}
