// eLevelChanger: the scripts' way to move between levels. It keeps nothing
// of its own and forwards each request to the application object as a
// message; the application carries it out after the frame. It also answers
// the scripts' questions about the player's progress from the level list.
#pragma once

#include "script/Gadget.h"

class eLevelChanger : public Gadget {
    E_TYPE(eLevelChanger)
    E_HANDLER()
public:
    // "isNextLevelAccessible", "isNumCristalsGE" x, "isNumMedalGE" x; others
    // are the base's (fatal).
    int getStatus(const eString& statusName, eObject* argument) override;

    // The loaded level's number (1-based) as the application writes it into
    // "getCurrentLevel"; 0 without an application.
    int askCurrentLevel();
    // Sends a plain message, or one carrying an int, to the application.
    void tellApplication(const char* message);
    void tellApplication(const char* message, int value);
};

extern unsigned eLevelChanger_ClassID;
