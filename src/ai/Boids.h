// eBoids: turns one actor into a shoal or swarm. begin fills the owner with
// numBoids deep copies of a boid actor (one of its children, or the file
// "boidName") and scatters them in a box; every update moves each boid by
// separation, cohesion and alignment over its first 8 mates by index, holds
// it in the box by a bound force, scatters it from the hero and carries it
// with the owner's motion. A boid's speed factor rises in hard turns and
// near the hero, falls in easy turns and near the walls, and drives the
// playback rate of its animation; boids face their way of travel, pitched
// with it. The boids are the owner's children with placements of their own,
// so their local positions are world positions.
//
// Script vocabulary: the plain properties "<name>.neighbourhood",
// "separation", "coehesion", "aligement" (spelled so), "dirInterpolation",
// "boundInfluence", "heroRadius", "heroInfluence", "heroVelocityInfluence",
// "hardTurnSpeedIncrease", "easyTurnSpeedDecrease", "maxVelocityFactor",
// "minVelocityFactor", "velocity", "animRateFactor", "zDirectionDumper",
// "animUp", "animDown", "directionUpAlignFactor", "directionDownAlignFactor",
// "zDirectionSpeedChange", read at begin; the automatic "minX" .. "maxZ",
// "numBoids", "boidName", "boidsScale", "useXrefProxy". No messages,
// statuses or events.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "script/Gadget.h"


class eBoids : public Gadget {
    E_TYPE(eBoids)
    E_HANDLER()
public:
    enum : int {
        MIN_X_KEY = 1,
        MIN_Y_KEY,
        MIN_Z_KEY,
        MAX_X_KEY,
        MAX_Y_KEY,
        MAX_Z_KEY,
        NUM_BOIDS_KEY,
        BOID_NAME_KEY,
        BOIDS_SCALE_KEY,
        USE_XREF_PROXY_KEY,
    };
    static constexpr int kMaxMates = 8;
    // The largest frame step one update moves the boids by.
    static constexpr float kMaxStep = 1.1f;

    struct Boid {
        ePoint3 direction{0.0f, -1.0f, 0.0f};
        float speed = 1.0f;
        eRef<Actor> actor;
    };

    eArray<Boid> boids;
    // The volume the boids stay in.
    eBox3 box{ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f)};
    // getNearestMate's answer: the first mateCount entries.
    int mates[kMaxMates] = {};
    int mateCount = 0;
    // The copies are made once, by the first begin that finds a prototype.
    bool created = false;
    float separation = 200.0f;
    float coehesion = 0.9f;
    float aligement = 0.39f;
    float dirInterpolation = 0.1f;
    float neighbourhood = 512.0f;
    float heroRadius = 256.0f;
    float heroInfluence = 512.0f;
    float heroVelocityInfluence = 32.0f;
    float boundInfluence = 1024.0f;
    float hardTurnSpeedIncrease = 0.04f;
    float easyTurnSpeedDecrease = 0.3f;
    float maxVelocityFactor = 2.0f;
    float minVelocityFactor = 0.5f;
    float velocity = 20.0f;
    float animRateFactor = 1.0f;
    float zDirectionDumper = 0.9f;
    // Read and kept; the movement does not use them.
    int animUp = 0;
    int animDown = 0;
    float directionUpAlignFactor = 1.0f;
    float directionDownAlignFactor = 1.0f;
    float zDirectionSpeedChange = 0.0f;
    // The box relative to the owner when the boid comes from a file.
    float minX = 0.0f, minY = 0.0f, minZ = 0.0f;
    float maxX = 0.0f, maxY = 0.0f, maxZ = 0.0f;
    float boidsScale = 1.0f;
    int numBoids = 8;
    eString boidName;
    // The owner's world position at the previous update.
    ePoint3 lastOwnerPos{0.0f, 0.0f, 0.0f};
    bool useXrefProxy = true;

    eBoids();
    ~eBoids() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eBoids"; }
    // The inline actor script of a boid drawn from the mesh file boidName
    // (its last three characters dropped) as a shared scene.
    static eString inlineBoidScript(const eString& boidName);
    // Fills mates with the first 8 boids, by index, closer than
    // neighbourhood to boid index; index itself left out.
    virtual void getNearestMate(int index);
};

extern unsigned eBoids_ClassID;
