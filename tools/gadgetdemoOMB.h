// gadgetdemo's line of a motion-blur trail (tools/gadgetdemo).
#pragma once

#include <string>

class Actor;

// "trail ACTOR filled N shown K newest alpha A yaw Y oldest alpha A yaw Y":
// the copies the actor's eOMB shows, and the newest's and oldest's alpha and
// heading relative to the actor (degrees, as yawDegrees says). Empty without
// the gadget; "trail ACTOR off" while it is inactive.
std::string trailLine(Actor* actor, const std::string& who);
