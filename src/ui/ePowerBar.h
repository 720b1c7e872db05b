// ePowerBar: a horizontal gauge in the 2D overlay. A bar quad whose filled
// length follows a value from 0 to 100, a frame that is always full and an
// icon at the bar's end. The hero's energy bar hangs in the display's energy
// place "EnergyIconXForm"; any other bar in the overlay "OrthoNode", where it
// may slide in and out on a transform of its own. Scripts set, raise and
// lower the value; a decrease that ends at 0 raises "decreasedToZero".
//
// The filled length does not jump: the quads are rewritten by their
// modifiers each time the mesh is drawn, the bar's shown value running toward
// its value by at most step per scene time unit.
//
// Mini-game and energy bars of other subsystems derive from it: begin, end
// and handler stay callable by subclasses.
#pragma once

#include "core/Point.h"
#include "render/Modifier.h"
#include "script/Gadget.h"

class eGeoSet;
class eNode;
class eTransform;
class eTriMesh;
class eUI;

// Rewrites a four-vertex strip into the bar quad. The quad is built from the
// shown value before this evaluation's step toward the value.
class ePowerBarModyfier : public eModifier {
    E_TYPE(ePowerBarModyfier)
public:
    float value = 0.0f; // target, 0 to 100
    float shown = 0.0f; // what the quad shows
    float step = 3.0f;  // largest change of shown per scene time unit
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float scale = 1.0f;
    bool mirror = true; // fill from the left, texture flipped
    float fullWidth = 256.0f;

    void evalState(eGeoSet* set) override;

    // One triangle strip of four vertices with positions, colours and one
    // set of texture coordinates.
    static eGeoSet* createGeoSet();
};

// The square icon at the bar's end; uses only x, y, z, scale and mirror.
class ePowerBarIconModyfier : public ePowerBarModyfier {
    E_TYPE(ePowerBarIconModyfier)
public:
    void evalState(eGeoSet* set) override;
};

class ePowerBar : public Gadget {
    E_TYPE(ePowerBar)
    E_HANDLER()
public:
    // Keys of the members the properties write.
    enum {
        MIRROR_KEY = 1,
        OFFSET_X_KEY,
        OFFSET_Y_KEY,
        SCALE_KEY,
        ICON_NAME_KEY,
        BAR_NAME_KEY,
        CENTER_KEY,
        HERO_ENERGY_KEY,
        XFORM_KEY,
        MAX_ANIM_TIME_KEY,
    };
    enum AnimMode { ANIM_NONE = 0, ANIM_OUT = 1, ANIM_IN = 2 };

    ePowerBar();
    ~ePowerBar() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "eq", "gt", "ge", "lt", "le" compare the value with an eFloat.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // The value, clamped to 0-100 on every change.
    void setValue(float v);
    void raiseValue(float v);
    // Raises "decreasedToZero" whenever the value ends at 0, also when it
    // was 0 already.
    void lowerValue(float v);
    float getValue() const;
    // Value and shown value v (clamped to 0-100) at once, without the
    // gradual run.
    void setValueAtOnce(float v);
    // Value and shown value 100 at once.
    void fill();
    void hideBar();
    void showBar();

    // Not owned: the anchor and the display can go first.
    eWeakRef<eNode> anchor;
    eRef<eTriMesh> barMesh, frameMesh, iconMesh;
    eRef<ePowerBarModyfier> barModifier, frameModifier;
    eRef<ePowerBarIconModyfier> iconModifier;
    float screenOffsetX = 80.0f, screenOffsetY = 350.0f, screenOffsetZ = 0.0f;
    float scale = 1.0f;
    eString iconName = "beczka.tga";
    bool center = true;
    bool isHeroEnergy = false;
    eWeakRef<eUI> display;
    bool mirror = true;
    eString barName = "energy.tga";
    bool allowXformCreation = false;
    eRef<eTransform> ownTransform;
    int animMode = ANIM_NONE;
    float animTimer = 0.0f;
    float maxAnimTime = 30.0f;

protected:
    // The quads' visibility and enabled flags; a hide clears "loaded" too
    // when asked.
    void showMeshes(bool on, bool clearLoaded = false);
    // Detaches and releases the meshes and the own transform.
    void releaseNodes();
};

extern unsigned ePowerBarModyfier_ClassID;
extern unsigned ePowerBarIconModyfier_ClassID;
extern unsigned ePowerBar_ClassID;
