// The sample level's camera show, built by mkscene: see mkscene_cameras.cpp.
#pragma once

class eScene;

// Adds to the sample level two level cameras, a second start point where
// they watch, a zone round it and the actor whose script shows them.
void cameraShow(eScene* scene);
