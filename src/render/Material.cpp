/*
 * Keeps the lighting state and texture list of a material, moves both through versioned archives
 * and prints them for debugging. An eMaterial holds its textures and one eMaterialState by counted
 * reference, so several materials can share a state, and equals() tells whether two states would
 * draw alike. The same serialize() code reads and writes, branching on the archive version and,
 * where only a reader needs defaults, on isLoading(). upload() applies the textures through the
 * current draw context and then drops its texture binding.
 */
#include "render/Material.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string>

E_REGISTER_CLASS(eMaterialState, 0x1005, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eMaterial, 0x1003, eRefCounter, &eObject::handler)

namespace {

// A specular colour this dark lights nothing, so its shininess does not matter.
bool isBlack(const ePoint4& c)
{
    // The alpha is left out, so (0,0,0,0) and (0,0,0,1) are both black here, although sameColour()
    // tells them apart.
    return std::fabs(c.x) < 0.0001f && std::fabs(c.y) < 0.0001f && std::fabs(c.z) < 0.0001f;
}

// Exact comparison, alpha included: the tolerance of isBlack() does not apply here.
bool sameColour(const ePoint4& a, const ePoint4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

const char* modeName(int mode)
{
    static const char* const names[] = {"TM_OPAQUE", "TM_BLEND", "TM_ADDITIVE"};
    // The mode comes from two flag bits, so 3 can occur without a name; the range test keeps it
    // from reading past the table.
    return mode >= 0 && mode < 3 ? names[mode] : "TM_<unknown>";
}

} // namespace

// Ambient and diffuse are not drawn with, so they do not make states differ.
bool eMaterialState::equals(const eMaterialState* other) const
{
    if (!other)
        return false;
    // These two are compared first because they count even when both speculars are black.
    if (!sameColour(emissive, other->emissive) || a3d != other->a3d)
        return false;
    // With two black speculars, shininess 5 and shininess 20 still make equal states.
    if (isBlack(specular) && isBlack(other->specular))
        return true;
    return sameColour(specular, other->specular) && shininess == other->shininess;
}

// Field order is the record layout: diffuse, ambient, emissive, specular, shininess, a3d. A field
// newer than the archive's version is left out on writing and gets a fixed value on loading, so an
// object that is loaded into keeps no stale value.
void eMaterialState::serialize(eArchive& ar)
{
    ar << diffuse << ambient;
    if (ar.version() >= 113) {
        ar << emissive << specular;
    } else if (ar.isLoading()) {
        emissive = specular = ePoint4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (ar.version() >= 114)
        ar.swap4(&shininess);
    else if (ar.isLoading())
        shininess = 0.0f;
    // Archives older than 118 have no such byte and load as true, the same as the member's
    // default.
    if (ar.version() >= 118)
        ar.swap1(&a3d);
    else if (ar.isLoading())
        a3d = true;
    // Ambient and diffuse stored before 116 give way to the defaults.
    if (ar.isLoading() && ar.version() < 116)
        ambient = diffuse = ePoint4(0.5f, 0.5f, 0.5f, 1.0f);
}

void eMaterialState::dump(std::ostream& os, int) const
{
    os << "material ambient:  " << ambient << '\n';
    os << "material diffuse:  " << diffuse << '\n';
    os << "material specular: " << specular << '\n';
    os << "material emissive: " << emissive << '\n';
    os << "material shinines: " << shininess << '\n';
}

eString eMaterialState::toString() const
{
    eString s;
    // The address is cut to its low 32 bits to fit %08X, so on a 64-bit machine it is a label and
    // not a usable pointer.
    s.printf("MS: 0x%08X: %sE:[%4.2f,%4.2f,%4.2f,%4.2f] A:[%4.2f,%4.2f,%4.2f,%4.2f] "
             "D:[%4.2f,%4.2f,%4.2f,%4.2f] S:[%4.2f,%4.2f,%4.2f,%4.2f]/%6.2f.",
             unsigned(uintptr_t(this)), a3d ? "[A3D]" : "[---]", double(emissive.x), double(emissive.y),
             double(emissive.z), double(emissive.w), double(ambient.x), double(ambient.y), double(ambient.z),
             double(ambient.w), double(diffuse.x), double(diffuse.y), double(diffuse.z), double(diffuse.w),
             double(specular.x), double(specular.y), double(specular.z), double(specular.w), double(shininess));
    return s;
}

// A null bitmap becomes a null texture pointer, which the texture constructor turns into an empty
// list.
eMaterial::eMaterial(eBitmap* bitmap) : eMaterial(bitmap ? new eTexture(bitmap) : nullptr) {}

eMaterial::eMaterial(eTexture* texture)
{
    // Without this test a null texture would enter the list as an empty entry and be counted as a
    // map.
    if (texture)
        textures.add(eRef<eTexture>(texture));
}

// Textures and state stay shared, even across a deep copy.
eMaterial::eMaterial(eMaterial& source, eCloner& cloner)
    : eRefCounter(source, cloner), flags(source.flags), state(source.state), physicProp(source.physicProp),
      name(source.name), transpLayer(source.transpLayer), alphaRef(source.alphaRef)
{
    // Starts with no entries but room for all of them, so the adds below need not grow the array.
    textures.create(0, source.textures.count);
    for (const eRef<eTexture>& t : source.textures)
        textures.add(t);
}

eMaterial::~eMaterial() = default;

eObject* eMaterial::clone(eCloner& cloner)
{
    return new eMaterial(*this, cloner);
}

eArchive& operator<<(eArchive& ar, eArray<eRef<eTexture>>& textures)
{
    serializeRefArray(ar, textures);
    return ar;
}

// Order matters: textures, flags, state, surface property, name, layer, alpha reference. From
// version 116 the state is a reference that materials can share; before that each material carries
// its own copy inline. A version 91 record with flags 10 (blend 2 plus alpha test 8) ends up with
// flags 8.
void eMaterial::serialize(eArchive& ar)
{
    ar << textures;
    ar.swap1(&flags);
    if (ar.version() >= 116) {
        ar << state;
    } else if (ar.isLoading()) {
        // A new object is made rather than filling the present one, which other materials may
        // share and would see overwritten.
        state = new eMaterialState;
        state->serialize(ar);
    } else {
        // The old record holds a state inline, always.
        eRef<eMaterialState> inlineState = state ? static_cast<eMaterialState*>(state) : new eMaterialState;
        // A material without a state writes the default one, since a reader of the old layout
        // expects these fields unconditionally.
        inlineState->serialize(ar);
    }
    ar << physicProp << name;
    ar.swap4(&transpLayer);
    ar.swap4(&alphaRef);
    // Before 92, blending together with the alpha test meant opaque with the alpha test.
    if (ar.isLoading() && ar.version() < 92 && transparencyMode() == TM_BLEND && (flags & ALPHA_TEST))
        flags &= uint8_t(~TM_MASK);
}

void eMaterial::apply(eDrawContext*, int)
{
    errorf("removed");
}

void eMaterial::unload()
{
    for (eTexture* t : textures)
        if (t)
            t->unload();
}

void eMaterial::upload()
{
    // May be null, which is why the unbinding at the end is guarded.
    eDrawContext* dc = eDrawContext::_Current;
    for (eTexture* t : textures)
        if (t)
            t->apply(dc);
    // The texture maps changed behind the bound material: bind again next time.
    if (dc)
        dc->disableTexture();
}

void eMaterial::dump(std::ostream& os, int indent) const
{
    // A negative indent converted to the string's unsigned length would ask for an enormous
    // string, so it counts as 0.
    const std::string pad(indent > 0 ? indent : 0, ' ');
    os << pad << "     Material: " << static_cast<const void*>(this) << " / rc: " << getRefCount() << ": "
       << textures.count << " maps, ";
    if (flags & TWO_SIDED)
        os << "2sided, ";
    if (isTransparent())
        os << "transparent, ";
    if (flags & ALPHA_TEST)
        os << "alphaTest, ";
    os << modeName(transparencyMode()) << ", transpLayer: " << transpLayer << ", " << physicProp.toName();
    if (state)
        os << state->toString();
    else
        os << "<no MS>";
    os << '\n';
    // The summary line is printed on every call; the line per texture follows only while this key
    // is toggled on.
    if (!eisKeyToggled(84))
        return;
    for (eTexture* t : textures) {
        os << pad << "       ";
        if (t)
            os << t->toString();
        else
            os << "<no texture>";
        os << '\n';
    }
}

eString eMaterial::toString() const
{
    eString s = (flags & TWO_SIDED) ? "2sided " : " ";
    // The count is tested before entry 0 is read, and that entry may itself be null. Later
    // textures are not mentioned.
    if (textures.count > 0 && textures[0])
        s += textures[0]->toString();
    else
        s += "no texture";
    s += physicProp.toName();
    return s;
}
