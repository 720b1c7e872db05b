/*
 * Publishes the listener's place for the sound code: the node's update copies the parent's world
 * transform into the shared eSoundDevice::lstnrWorldSRP, from which the emitters and the ambient
 * sound gadgets take their distances.
 */
#include "core/Logf.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cstdio>
#include <ostream>

E_REGISTER_CLASS(eListener, 0x12345566, eNode, &eNode::handler)

int eListener::_InstanceCount = 0;
namespace {
const char kSecondListenerLine[] = " Warning ! More than one listener attached !\n";
} // namespace

eListener::eListener()
{
    // Every listener counts, the hero's and an archive's alike.
    if (++_InstanceCount >= 2)
        printAndLog(kSecondListenerLine);
}

eListener::~eListener()
{
    --_InstanceCount;
}

void eListener::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eNode::update(anim, dt, t, parentWorld, parentMoved);
    // Without a parent transform the last published place stays in force.
    if (parentWorld)
        eSoundDevice::lstnrWorldSRP = *parentWorld;
}
