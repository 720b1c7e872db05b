// The follow controller's camera zones: the packet the game camera hands over
// (the top of its zone stack), and the eased weight with which a zone comes
// into force and goes.
#include "game/camera/FollowCameraCtrl.h"

#include "core/Logf.h"
#include "core/cameraMath.h"

#include <cstring>

const char* const CH_TOTAL_NO_COLLIDE_NAME = "CH-no_collide";

namespace {
constexpr float kZoneFadeTime = 30.0f;
} // namespace

void eFollowCameraCtrl::setCameraZonePacket(eRefCounter* object, eTransform* xform)
{
    if (object && !object->instanceOf(&eCameraZonePacket::_TypeInfo)) {
        warningf("setCameraZonePacket: %s is no eCameraZonePacket; ignored.", object->getType()->getName());
        return;
    }
    auto* packet = static_cast<eCameraZonePacket*>(object);
    _prevPacket = nullptr;
    _prevPacketXform = nullptr;
    if (!packet && !_packet)
        return;
    _noCollideZone = xform && std::strstr(*xform->getName(), CH_TOTAL_NO_COLLIDE_NAME);
    _allowInterp = true;
    _optimalH = packet ? packet->H : kUnset;
    _optimalR = packet ? packet->R : kUnset;
    if (_packet && !packet) {
        // Leaving while a fade runs turns it round where it stands, so the
        // weight never jumps.
        if (_zoneDuration == 0.0f)
            _zoneTime = kZoneFadeTime;
        _zoneDuration = -kZoneFadeTime;
        return;
    }
    if (_packet && _packet->hasDirection() && _zoneDuration == 0.0f) {
        _prevPacket = _packet;
        _prevPacketXform = _packetXform;
    }
    _zoneDuration = kZoneFadeTime;
    if (_packet && packet == _packet && xform == _packetXform.get())
        return;
    _zoneTime = 0.0f;
    _packet = packet;
    _packetXform = xform;
}

void eFollowCameraCtrl::updateCameraZoneInterpRatio()
{
    if (_zoneDuration == 0.0f)
        return;
    float r;
    if (_zoneDuration > 0.0f) {
        _zoneTime += _dt;
        if (_zoneTime <= _zoneDuration) {
            r = _zoneTime / _zoneDuration;
        } else {
            _zoneDuration = 0.0f;
            r = 1.0f;
        }
    } else {
        _zoneTime -= _dt;
        if (_zoneTime >= 0.0f) {
            r = _zoneTime / -_zoneDuration;
        } else {
            _zoneDuration = 0.0f;
            r = 0.0f;
            _packet = nullptr;
            _prevPacket = nullptr;
        }
    }
    _zoneRatio = ease(r, 0.5f, 0.5f);
}
