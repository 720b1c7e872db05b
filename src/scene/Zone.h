// Trigger zones: invisible nodes with a shape (box, sphere, vertical
// cylinder) that fire their enter actions when an actor of the sensor's kind
// comes in and their leave actions when it goes out. Detection has two
// stages: the zone's broad-phase box, an eALZoneSensor, collects the actors
// whose boxes overlap it; each update the zone tests a point of each of them,
// the actor's position raised by 50 along z, against its exact shape.
#pragma once

#include "collision/ALBox.h"
#include "core/Array.h"
#include "core/Point.h"
#include "core/SRP.h"
#include "core/String.h"
#include "scene/Node.h"
#include "scene/actions.h"

class Actor;

// The zone's broad-phase box. It keeps in its collider list, in arrival
// order, the actors of its kind whose boxes overlap it.
class eALZoneSensor : public eALBox {
    E_TYPE(eALZoneSensor)
public:
    // The script class an actor must be or extend.
    eString kindName{"Hero"};

    eALZoneSensor() = default;
    eALZoneSensor(eALZoneSensor& source, eCloner& cloner);
    ~eALZoneSensor() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    // An actor of the kind joins the collider list; anything else is ignored.
    void beginOverlap(eALBox* other) override;
    // A listed node leaves the collider list, the last entry taking its place.
    void endOverlap(eALBox* other) override;

    // The class the scene's fix-up of old archives filters colliders by.
    static const eTypeInfo* getFilterClass();
    const eString& getKind() const { return kindName; }
    void setKind(const eString& k) { kindName = k; }

    // True for an actor whose script is of the kind.
    bool accepts(const eNode* node) const;
};

class eZone : public eNode {
    E_TYPE(eZone)
    E_HANDLER()
public:
    // An actor now inside. The collider is not counted: the zone forgets an
    // actor as it dies (forgetActor), so an entry never names a dead actor;
    // an entry whose actor died holds null and leaves at the next update.
    struct InsideInfo {
        eNode* collider = nullptr;
        unsigned char stillInside = 0;
    };

    static int _InstanceCount;

    eActionTable enterActions;
    eActionTable leaveActions;
    // In no fixed order; removal moves the last entry into the gap.
    eArray<InsideInfo> inside;

    eZone();
    // The node part copied through the cloner (the sensor with it), both
    // tables copied through the cloner, nobody inside.
    eZone(eZone& source, eCloner& cloner);
    ~eZone() override;
    void serialize(eArchive& ar) override;

    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void restart(eAnimate* anim) override;

    // Fits the sensor to the zone placed by the placement.
    virtual void updateALBox(const eSRP& placement) = 0;
    // Tests a point given in the zone's own frame.
    virtual bool pointInside(ePoint3& p) = 0;

    void addEnterAction(eAction& action) { enterActions.add(action); }
    void addLeaveAction(eAction& action) { leaveActions.add(action); }
    eActionTable& getEnterActions() { return enterActions; }
    eActionTable& getLeaveActions() { return leaveActions; }
    eALZoneSensor* getSensor() const;

    // Called as an actor dies: every zone's entries for it lose their
    // pointer (they leave at the zone's next update).
    static void forgetActor(const eNode* actor);

private:
    // The live zones, for forgetActor.
    static eZone* _FirstLive;
    eZone* prevLive = nullptr;
    eZone* nextLive = nullptr;
    void link();
    void unlink();
    // Forgets who is inside and frees the storage, firing nothing.
    void emptyInsideInfo();
};

class eBoxZone : public eZone {
    E_TYPE(eBoxZone)
public:
    eBox3 box{ePoint3(0, 0, 0), ePoint3(0, 0, 0)};

    eBoxZone() = default;
    explicit eBoxZone(const eBox3& box);
    eBoxZone(eBoxZone& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    // The axis-aligned box around the eight corners placed by the placement.
    void updateALBox(const eSRP& placement) override;
    // Inclusive on every face.
    bool pointInside(ePoint3& p) override;
};

class eSphereZone : public eZone {
    E_TYPE(eSphereZone)
public:
    ePoint3 centre{0, 0, 0};
    float radius = 0.0f;

    eSphereZone() = default;
    eSphereZone(eSphereZone& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    // Position ± scale × radius on every axis; centre and rotation unused.
    void updateALBox(const eSRP& placement) override;
    // Inclusive on the surface.
    bool pointInside(ePoint3& p) override;
};

// Its axis is the zone's own z axis through its origin.
class eCylinderZone : public eZone {
    E_TYPE(eCylinderZone)
public:
    ePoint3 centre{0, 0, 0}; // carried, never used
    float height = 0.0f;
    float radius = 0.0f;

    eCylinderZone() = default;
    eCylinderZone(eCylinderZone& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    // x, y: position ± scale × radius; z: position ± scale × height.
    void updateALBox(const eSRP& placement) override;
    // Inclusive on the mantle and both caps.
    bool pointInside(ePoint3& p) override;
};

extern unsigned eALZoneSensor_ClassID;
extern unsigned eZone_ClassID;
extern unsigned eBoxZone_ClassID;
extern unsigned eSphereZone_ClassID;
extern unsigned eCylinderZone_ClassID;
