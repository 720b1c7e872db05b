// The game camera's pad steering and steering-impossible icon. Once per
// frame, before any controller runs, the pad's camera steering is sampled,
// smoothed over four frames and kept for the follow controllers; when the
// player steers a camera that cannot be steered that way, a small camera
// icon fades in on the 2D overlay.
#include "game/camera/GameCamera.h"

#include "core/cameraMath.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/egeo.h"
#include "scene/Factory.h"
#include "scene/Scene.h"

#include <cmath>

namespace {

// Stick deflections within this of the centre give no steering.
constexpr float kSteeringDeadZone = 0.4f;
// Weights of the four samples, oldest first.
constexpr float kSteeringWeights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
// The icon's fade: in over the first 15 time units, held until 30.
constexpr float kIconFade = 15.0f;
constexpr float kIconHold = 30.0f;
constexpr const char* kIconBitmap = "misc/camera.tga";
constexpr float kIconSize = 32.0f;
// Where the icon stands in the 640 × 448 overlay.
const ePoint3 kIconOffset(304.0f, 50.0f, 0.0f);

float deadZone(float v)
{
    return applyDeadZone(v, kSteeringDeadZone);
}

float iconAlpha(float time)
{
    return time < kIconFade ? std::sin(1.5707964f * time / kIconFade) : 1.0f;
}

eRef<eRefCounter> loadBitmapObject(const char* name)
{
    eRef<eBitmap> bitmap = eBitmap::load(name);
    return eRef<eRefCounter>(static_cast<eBitmap*>(bitmap));
}

} // namespace

void eGameCamera::updateSteering(float dt)
{
    // The follow controller, when the newest view is its.
    BlendQueueEntry* newest = newestEntry();
    eCameraCtrl2* follow = newest && !newest->slaveCamera ? static_cast<eCameraCtrl2*>(newest->followCtrl) : nullptr;
    const bool subjective = follow && follow->isInSubjectiveView();

    float sample[3];
    if (subjective) {
        sample[0] = -deadZone(-eInputManager::getLX());
        sample[1] = 3.0f * deadZone(eInputManager::getLY());
        sample[2] = -deadZone(eInputManager::getRY());
    } else {
        sample[0] = -deadZone(eInputManager::getRX());
        sample[1] = -deadZone(eInputManager::getRY());
        sample[2] = -deadZone(0.0f);
    }
    for (int k = 0; k < 3; ++k) {
        float* h = steeringHistory[k];
        h[0] = h[1];
        h[1] = h[2];
        h[2] = h[3];
        h[3] = sample[k];
        steering[k] = kSteeringWeights[0] * h[0] + kSteeringWeights[1] * h[1] + kSteeringWeights[2] * h[2] +
                      kSteeringWeights[3] * h[3];
    }

    const bool steerX = steering[0] != 0.0f;
    const bool steerY = steering[1] != 0.0f;
    if (steerX || steerY) {
        const bool wanted = !follow || (follow->canShowIcon() && ((!follow->canSteerX() && steerX) ||
                                                                  (!follow->canSteerY() && steerY)));
        if (wanted)
            iconTarget = kIconHold;
    }

    float alpha = 0.0f;
    if (iconTarget > 0.0f) {
        iconTime = std::min(iconTime + dt, iconTarget);
        alpha = iconAlpha(iconTime);
        if (iconTime >= iconTarget)
            iconTarget = -kIconHold;
    } else if (iconTarget < 0.0f) {
        iconTime = std::max(iconTime - dt, 0.0f);
        alpha = iconAlpha(iconTime);
    }
    if (steeringImpossibleIcon)
        steeringImpossibleIcon->setAlpha(alpha);
}

void eGameCamera::createSteeringImpossibleIcon()
{
    if (steeringImpossibleIcon)
        return;
    eScene* scene = eScene::current();
    eNode* overlay = scene ? scene->getChild(eString("OrthoNode")) : nullptr;
    if (!overlay || !overlay->instanceOf(&eGroup::_TypeInfo))
        errorf("no ortho 2D");

    eRef<eEnvironment> icon = new eEnvironment;
    icon->flags &= ~NODE_UPDATABLE;
    icon->setName(eString(STEERING_IMPOSSIBLE_ICON_NAME));
    icon->setAlpha(0.0f);

    eRef<eRefCounter> object = theFactory.get(eString(kIconBitmap), &loadBitmapObject);
    if (!object || !object->instanceOf(&eBitmap::_TypeInfo))
        errorf("%s: not a bitmap.", kIconBitmap);
    eRef<eTexture> texture = new eTexture(static_cast<eBitmap*>(static_cast<eRefCounter*>(object)));
    eRef<eMaterial> material = new eMaterial(static_cast<eTexture*>(texture));
    material->flags |= eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1);

    eRef<egeo::Plane> plane =
        new egeo::Plane(eString("Plane"), nullptr, material, kIconSize, kIconSize, true, 1, AXIS_Z);
    plane->setALBox(nullptr);
    plane->stripify();
    plane->deindex();
    icon->attachChild(plane, -1);
    if (eGeoSet* set = plane->getGeoSet()) {
        if (set->positions[0])
            for (int v = 0; v < set->positions[0]->count; ++v)
                set->positions[0]->data[v] = set->positions[0]->data[v] + kIconOffset;
        if (set->colors)
            for (int v = 0; v < set->colors->count; ++v)
                set->colors->data[v] = eRGBAColor{255, 255, 255, 255};
    }

    static_cast<eGroup*>(overlay)->attachChild(icon, -1);
    steeringImpossibleIcon = icon.operator eEnvironment*();
}
