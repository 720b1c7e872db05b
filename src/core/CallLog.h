// A written record of calls that have no visible effect yet: services whose
// subsystems are still to come (the music, the shadows, the water, the card
// questions) note here what they were asked, in order, so that tests and
// tools can see what the game did.
#pragma once

#include <string>
#include <vector>

// Appends one line, printf-style ("theMusicManager.mute").
void recordCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The lines since the last clear, oldest first: at least the newest 4,096.
const std::vector<std::string>& recordedCalls();
void clearRecordedCalls();
