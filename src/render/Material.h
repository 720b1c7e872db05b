// eMaterialState (the shared lighting state) and eMaterial (textures per
// draw pass, two-sidedness, transparency mode, alpha test, surface property).
#pragma once

#include "collision/PhysicProp.h"
#include "core/Array.h"
#include "core/Point.h"
#include "render/Texture.h"

#include <ostream>

// Materials refer to this by counted reference, so changing a field through one material changes
// every material that shares the state.
class eMaterialState : public eRefCounter {
    E_TYPE(eMaterialState)
public:
    // Loading an archive older than 116 puts this same grey into ambient and diffuse, whatever the
    // record held.
    ePoint4 ambient{0.5f, 0.5f, 0.5f, 1.0f};
    ePoint4 diffuse{0.5f, 0.5f, 0.5f, 1.0f};
    // Archives older than 113 load this with alpha 0 instead, and equals() compares the alpha, so
    // such a state differs from a default one.
    ePoint4 emissive{0.0f, 0.0f, 0.0f, 1.0f};
    // Black by default, so equals() ignores shininess until a specular colour is set.
    ePoint4 specular{0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
    bool a3d = true;

    void setA3DEnabled(bool on) { a3d = on; }
    bool equals(const eMaterialState* other) const;

    void serialize(eArchive& ar) override;
    virtual void dump(std::ostream& os, int indent) const;
    virtual eString toString() const;
};

class eMaterial : public eRefCounter {
    E_TYPE(eMaterial)
public:
    enum : uint8_t {
        TWO_SIDED = 1,
        // Bits 1 and 2 hold the TransparencyMode, between the two-sided bit and the alpha test
        // bit.
        TM_MASK = 6,
        ALPHA_TEST = 8,
    };
    // Values as they are after the shift: to store one, clear TM_MASK and or in the mode shifted
    // left by 1, so TM_ADDITIVE becomes 4.
    enum TransparencyMode { TM_OPAQUE = 0, TM_BLEND = 1, TM_ADDITIVE = 2 };

    eArray<eRef<eTexture>> textures;
    uint8_t flags = 0;
    // May be null: dump() then prints a placeholder, and an archive older than 116 is written with
    // a default state.
    eRef<eMaterialState> state;
    ePhysicProp physicProp;
    eString name;
    float transpLayer = 0.0f;
    float alphaRef = 0.0f;

    // The cast selects the texture constructor; a bare nullptr would fit the bitmap one equally
    // well and not compile.
    eMaterial() : eMaterial(static_cast<eTexture*>(nullptr)) {}
    explicit eMaterial(eBitmap* bitmap);
    explicit eMaterial(eTexture* texture);
    eMaterial(eMaterial& source, eCloner& cloner);
    ~eMaterial() override;

    // Flags 13 (two-sided 1, additive 4, alpha test 8) give 13 & 6 = 4, shifted to 2, TM_ADDITIVE.
    int transparencyMode() const { return (flags & TM_MASK) >> 1; }
    // The alpha test alone does not count as transparency.
    bool isTransparent() const { return (flags & TM_MASK) != 0; }

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

    // Binding goes through the draw context; this entry is gone.
    virtual void apply(eDrawContext* dc, int pass);
    virtual void unload();
    virtual void upload();
    virtual void dump(std::ostream& os, int indent) const;
    virtual eString toString() const;
};

// The list form of counted references: a count, then each reference.
eArchive& operator<<(eArchive& ar, eArray<eRef<eTexture>>& textures);

extern unsigned eMaterialState_ClassID;
extern unsigned eMaterial_ClassID;
