// eJumpPhysics's collision response and its detectors: the ledge finder,
// the bottomless-drop check and the climbable-wall check.
#include "game/hero/jumping.h"

#include "collision/ALBox.h"
#include "game/hero/behaviour.h"
#include "game/hero/edge.h"
#include "game/hero/history.h"
#include "script/Actor.h"

#include <cmath>

void eJumpPhysics::collisionResponse()
{
    ePhysics::collisionResponse();
    ledgeSearch = true;
}

void eJumpPhysics::underWaterNeckSetting(float waterTop, bool inWater)
{
    eBasePhysics::underWaterNeckSetting(waterTop, inWater);
}

void eJumpPhysics::checkEnv()
{
    ePhysics::checkEnv();
    if (ledgeSearch) {
        ledgeSearch = false;
        detectEdge();
    }
}

bool eJumpPhysics::detectEdge()
{
    eEdgeIsectAction finder;
    finder.detectorRadius = edgeDetectorR;
    finder.heroPosition = targetSRP.position;
    finder.heroRotation = targetSRP.rotation;
    finder.detectorOffset = ePoint3(0.0f, -edgeDetectorY, edgeDetectorZ);
    if (eALBox* box = owner->getALBox())
        finder.iterateColliders(box);
    if (!finder.found)
        return false;

    eHistory::EdgeRecord& edge = history->edge;
    edge.normal = finder.outwardNormal;
    edge.grab = finder.grabPoint;
    edge.start = finder.edgeStart;
    edge.end = finder.edgeEnd;
    edge.node = finder.edgeNode;
    if (eEdgePhysics* hang = edgePhysics) {
        ePoint3 at = targetSRP.position;
        eQuat rotation = targetSRP.rotation;
        hang->computeWorldEdgeNavy(at, rotation, 1);
        if (!hang->checkCutCollision(targetSRP.position, at))
            history->toggleEnvFlagOn(eHistory::ENV_EDGE);
    }
    return true;
}

bool eJumpPhysics::detectClimbWall()
{
    return false;
}

void eJumpPhysics::precipiceCheck(const ePoint3&) {}

int eJumpPhysics::airSubStepCount(const ePoint3& m)
{
    const int nH = stepCount(std::sqrt(m.x * m.x + m.y * m.y), 10.0f, 5);
    const int nV = m.z > 0.0f ? stepCount(m.z, 30.0f, 3) : 1;
    return nH > nV ? nH : nV;
}
