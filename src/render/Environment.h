// eEnvironment: a group that lights and fogs its subtree. While the subtree
// is drawn its lights are loaded into hardware lights and switched into
// colour channel 0, and its fog (when the has-fog flag 0x1000 is set) is
// bound; afterwards all of that is taken back. Environments nest: indices are
// handed out along the path from the root, 0 to 2 for infinite lights and 3
// to 7 for lights with a range; lights past those limits are skipped.
//
// Record (after eGroup's): the light references; the colour and its alpha;
// with the has-fog flag the fog, by reference from version 120, inline before.
#pragma once

#include "core/Array.h"
#include "render/FogEnv.h"
#include "render/Light.h"
#include "scene/Group.h"

class eEnvironment : public eGroup {
    E_TYPE(eEnvironment)
    E_HANDLER()
public:
    static constexpr unsigned HAS_FOG = 0x1000;
    // Live environments, for the draw statistics.
    static int _InstanceCount;
    // The limit warnings are printed once per run; tests reset these.
    static bool _WarnedInfinite;
    static bool _WarnedRanged;

    // Loaded in this order; code may append.
    eArray<eRef<eLight>> lights;
    ePoint3 colour{0.0f, 0.0f, 0.0f}; // archived and cloned, not drawn
    float colourAlpha = 1.0f;
    // Used only while the has-fog flag is set; null then means no fog.
    eRef<eFogEnv> fog;

    eEnvironment() : eEnvironment(eString("UntitledEnvironment")) {}
    explicit eEnvironment(const eString& name);
    // Lights become the cloner's copies; the fog is not copied.
    eEnvironment(eEnvironment& source, eCloner& cloner);
    ~eEnvironment() override;

    eObject* clone(eCloner& cloner) override { return new eEnvironment(*this, cloner); }
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    void innerDraw(eDrawContext* dc) override;

    bool hasFog() const { return (flags & HAS_FOG) != 0; }
};

extern unsigned eEnvironment_ClassID;
