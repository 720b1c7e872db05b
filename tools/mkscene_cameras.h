// The sample level's camera show, built by mkscene: see mkscene_cameras.cpp.
#pragma once

#include "core/Point.h"

class Actor;
class eScene;

// An actor running script whose box zone round spot (120 wide, from 60 below
// to 160 above) sends it message when the hero comes in; the zone is named
// zoneName, its transform zoneName followed by "Place".
Actor* zoneStartedActor(eScene* scene, const char* actorName, const char* script, const char* zoneName,
                        const ePoint3& spot, const char* message);
// The same zone round spot, telling the level's actor `actor` message.
void zoneTelling(eScene* scene, Actor* actor, const char* zoneName, const ePoint3& spot, const char* message);

// Adds to the sample level two level cameras, a second start point where
// they watch, a zone round it and the actor whose script shows them.
void cameraShow(eScene* scene);
