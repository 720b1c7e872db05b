/*
 * Plays a movie from start to end within one "play" message. The handler calls play(), which
 * silences the music and holds back the fader, runs the video for the current television format,
 * then undoes both and tells the owner "finished".
 */
#include "ui/eDemoPlayer.h"

#include "core/messages.h"
#include "effects/FSSprite.h"
#include "platform/THPMain.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "script/Actor.h"
#include "sound/musicManagerGCN.h"
#include "ui/menu.h"

E_REGISTER_CLASS(eDemoPlayer, 0x3d3b21e9, Gadget, &eDemoPlayer::handler)

namespace {

// Logical button 9.
constexpr int kStartButton = 9;

} // namespace

const char* eDemoPlayer::movieName()
{
    return isNTSC ? kMovieNTSC : kMoviePAL;
}

// The order matters to scripts: the music is back on when the owner hears "finished", but the
// fader is released only after that message has been handled.
void eDemoPlayer::play()
{
    // The fader would draw over the movie's frames.
    theFSSprite.suppressed = true;
    theMusicManager.mute();
    playVideo(movieName());
    // The Start press that ended the movie must not also open the menu.
    if (eInputManager::isDown(kStartButton) && theMenu)
        theMenu->menuButtonLatch = true;
    theMusicManager.turnOn();
    // Without an owner nobody is told, and the rest of the clean-up still runs.
    if (Actor* actor = getOwner()) {
        eMsg finished("finished");
        send(actor, &finished);
    }
    theFSSprite.suppressed = false;
}

int eDemoPlayer::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isCapableToPlayDemo")
        return 1;
    return Gadget::getStatus(statusName, argument);
}

int eDemoPlayer::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("play", nullptr);
            e->enumEvent("finished", nullptr);
            e->enumStatus("isCapableToPlayDemo", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    if (self && msg->name == "play") {
        static_cast<eDemoPlayer*>(self)->play();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
