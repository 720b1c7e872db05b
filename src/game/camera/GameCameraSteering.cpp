// The game camera's pad steering and steering-impossible icon.
#include "game/camera/GameCamera.h"

// The pad is not read yet: the steering stays 0 and no icon is made.
void eGameCamera::updateSteering(float) {}

void eGameCamera::createSteeringImpossibleIcon() {}
