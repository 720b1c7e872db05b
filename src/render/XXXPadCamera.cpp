/*
 * Moves and turns an observer from one frame of pad input. eval takes a snapshot with readPad and
 * hands it to step, which works from that snapshot alone and does not ask the input manager again.
 * speed is the one value carried from frame to frame.
 */
#include "render/XXXPadCamera.h"

#include "platform/pad_gcn.h"

#include <cmath>

E_REGISTER_CLASS(eXXXPadCamera, 0x202126, eCameraCtrl, &eObject::handler)

eXXXPadCamera::PadState eXXXPadCamera::readPad()
{
    PadState pad;
    pad.lx = eInputManager::getLX();
    pad.ly = eInputManager::getLY();
    pad.rx = eInputManager::getRX();
    pad.ry = eInputManager::getRY();
    pad.button4 = eInputManager::isDown(4);
    pad.button5 = eInputManager::isDown(5);
    pad.button6 = eInputManager::isDown(6);
    pad.button7 = eInputManager::isDown(7);
    return pad;
}

float eXXXPadCamera::deadZone(float s)
{
    if (std::fabs(s) <= 0.2f)
        return 0.0f;
    return s > 0.0f ? s - 0.2f : s + 0.2f;
}

void eXXXPadCamera::eval(eObserver* observer, float, float)
{
    step(observer, readPad());
}

void eXXXPadCamera::step(eObserver* observer, const PadState& pad)
{
    const float lx = deadZone(pad.lx), ly = deadZone(pad.ly);
    ePoint3& position = observer->local.position;
    position = position + observer->right * (speed * lx);
    position = position + observer->direction * (speed * ly);
    if (pad.button6)
        position = position + observer->up * speed;
    if (pad.button5)
        position = position - observer->up * speed;
    // Speed changes after the moves, so a press counts from the next frame: 5 becomes 5.5. With
    // button 4 down too, 5.5 then drops to 4.95.
    if (pad.button7)
        speed = speed + 0.1f * speed;
    if (pad.button4)
        speed = speed - 0.1f * speed;
    // Button 14 would put the observer back at (0, -300, 0), but no button
    // above 13 ever reads as down, so that reset is left out.
    const float rx = deadZone(pad.rx), ry = deadZone(pad.ry);
    // Full deflection turns by 180 · 5 · 0.8 / 200 = 3.6 per frame.
    observer->rotate(180.0f * (-5.0f * ry) / 200.0f, 180.0f * (5.0f * rx) / 200.0f);
}
