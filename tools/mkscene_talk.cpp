// The sample level's teller (mkscene).
//
// West of the start and north of the path the jumping course's runs take,
// where none of the disc's other runs lead the hero, a zone tells the actor
// "teller" (scripts/teller.def) "listen" and shows his body, which is saved
// hidden: until the hero comes he is not there to be seen. His body is a
// column with a head on the bone "tellerHead" and a jaw on "tellerJaw",
// the two bones his speaking gadget swings; none of it collides, so he
// stands in no one's way. The picture his subtitles show beside them, a
// speech bubble, is drawn here and saved as a compiled texture.
#include "mkscene_talk.h"

#include "mkscene_build.h"
#include "mkscene_cameras.h"

#include "meshbuild/meshBuild.h"

#include "core/Archive.h"
#include "core/Quat.h"
#include "render/Bitmap.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace mkscene {

namespace {

// The zone's centre, on the terrain; its box reaches 60 round it, so the
// runs along y = -20 to the west stay 30 outside it.
const ePoint3 kSpot(-230, 70, 0);
// Where the teller stands: the zone's north-west corner, facing east, where
// the hero comes to a stop before him with the game camera behind.
const ePoint3 kTellerAt(-270, 125, -30);

eTransform* placed(const char* name, eGroup* parent, const ePoint3& at, int turn = 0, float scale = 1.0f)
{
    auto* t = new eTransform(name, parent);
    t->local = t->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), turn, true), at, scale));
    return t;
}

// A mesh that draws but never collides, not even with the game camera.
void ghostMesh(const char* name, eGroup* parent, SavableGeoSet* set, const char* texture)
{
    texturedMesh(name, parent, set, texture)->setNoCollisionFlags(0x00FF);
}

// A 32 x 32 speech bubble, white with a dark rim and three dots, its tail
// to the lower left; transparent round it.
bool saveBubbleIcon()
{
    constexpr int kSize = 32;
    eRef<eBitmap> icon(new eBitmap(kSize, kSize, eBitmap::RGBA8));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f - 16.0f) / 14.0f, dy = (float(y) + 0.5f - 13.0f) / 10.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The tail: a wedge from the bubble's lower left down to (5, 30).
            const bool tail = y >= 20 && y <= 30 && x >= 5 && x <= 14 - (y - 20) && x >= 5 + (y - 20) / 2;
            unsigned char* p = icon->pixels + 4 * (y * kSize + x);
            unsigned char shade = 0, alpha = 0;
            if (r <= 1.0f || tail) {
                alpha = 255;
                shade = r > 0.86f && !tail ? 40 : 250;
            }
            for (int d = 0; d < 3; ++d) {
                const int cx = 10 + 6 * d, cy = 13;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 4)
                    shade = 40;
            }
            p[0] = p[1] = p[2] = shade;
            p[3] = alpha;
        }
    icon->name = kTellerIcon;
    const eString target = compiledTextureName(kTellerIcon);
    return save(*target, icon);
}

} // namespace

bool tellerCorner(eScene* scene)
{
    Actor* teller = zoneStartedActor(scene, "teller", "scripts/teller.def", "tellerZone", kSpot, "listen");
    teller->local = teller->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), kTellerAt, 1.0f));
    teller->setInitialSRP(teller->local);

    // The body, saved hidden; the zone shows it as the hero comes in.
    eTransform* body = placed("tellerBody", teller, ePoint3(0, 0, 0));
    body->flags &= ~NODE_VISIBLE;
    ghostMesh("tellerTrunk", body, meshbuild::column(12, 70, 2), "levels/demo/brick.tga");
    eTransform* head = placed("tellerHead", body, ePoint3(0, 0, 76));
    ghostMesh("tellerFace", placed("tellerFacePlace", head, ePoint3(0, 0, 10)), meshbuild::cube(13),
              "levels/demo/sign.bmp");
    // The jaw hinges at the head's back, its block hanging forward (-y).
    eTransform* jaw = placed("tellerJaw", head, ePoint3(0, 8, -2));
    ghostMesh("tellerChin", placed("tellerChinPlace", jaw, ePoint3(0, -14, -4), 0, 0.5f), meshbuild::cube(10),
              "levels/demo/brick.tga");

    auto* zone = static_cast<eZone*>(scene->findNode(eString("tellerZone")));
    eAction show(body, "show", nullptr, 0.0f, false);
    zone->addEnterAction(show);
    return saveBubbleIcon();
}

} // namespace mkscene
