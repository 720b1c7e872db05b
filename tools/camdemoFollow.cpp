// camdemo DISC follow [FRAMES [OUT]]: plays the sample disc headless on the
// pad script demo/follow.pad and follows the hero's follow camera over the
// follow-camera course (tools/mkscene_follow.cpp). Once the boot sequence is
// over (frame 440) it moves the hero to the course's start point
// "pimFollow"; the pad script walks him through the course, steering the C
// stick on the way, and holds button 5 at the end.
//
// From then on it prints, among the game's own lines, one line for every
// update of the follow controller (every sub-step of the game camera):
//   follow <frame>.<sub-step> R r H h eye x y z resp <response> zone z sv t
//       gap <clearance>
// with R and H of the distance model, the controller's eye, the name of the
// collision response its query chose in that update ("-" when it ran no
// query), the zone ratio, the subjective-view clock and the eye's distance
// from the nearest triangle the camera collides with ("-" without a query).
// The last line tells how many successful pull-ins (the responses that sweep
// the camera's sphere towards the target point: tuning, plain, and after a
// turn) were checked, the nearest any came, and after how many updates a
// turning response (which promises no distance) left the eye nearer than the
// radius:
//   follow clearance <checked> nearest <distance> at <frame>.<sub-step>;
//       turns nearer than the radius <count>
// An eye nearer than the camera's radius (29) to such a triangle, or one
// that the line from the query's target point to it passes through one (the
// eye inside a body or behind a wall), after a successful pull-in, prints
// "follow FAIL ..." and the run ends with status 1.
// With OUT, every tenth frame is also written as OUT/<frame>_follow.png.
#include "camdemo.h"
#include "mkscene_follow.h"

#include "collision/ABTree.h"
#include "game/camera/FollowCameraCtrl.h"
#include "game/camera/cameraCDR.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace camdemo {

namespace {

// Node bits that keep a node out of the camera's collision query.
constexpr unsigned kCameraSkips = 0x28;
// Rounding of the query's own arithmetic.
constexpr float kSlack = 0.01f;

using Triangle = std::array<ePoint3, 3>;

float dot(const ePoint3& a, const ePoint3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

ePoint3 cross(const ePoint3& a, const ePoint3& b)
{
    return ePoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The point of t nearest p (by the regions of the triangle's corners, edges
// and face).
ePoint3 nearestOn(const Triangle& t, const ePoint3& p)
{
    const ePoint3 &a = t[0], &b = t[1], &c = t[2];
    const ePoint3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const ePoint3 bp = p - b;
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const ePoint3 cp = p - c;
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Whether the segment from p to q passes through t (ends excluded).
bool crosses(const Triangle& t, const ePoint3& p, const ePoint3& q)
{
    const ePoint3 d = q - p, e1 = t[1] - t[0], e2 = t[2] - t[0];
    const ePoint3 h = cross(d, e2);
    const float det = dot(e1, h);
    if (std::fabs(det) < 1e-9f)
        return false;
    const float f = 1.0f / det;
    const ePoint3 s = p - t[0];
    const float u = f * dot(s, h);
    if (u < 0 || u > 1)
        return false;
    const ePoint3 r = cross(s, e1);
    const float v = f * dot(d, r);
    if (v < 0 || u + v > 1)
        return false;
    const float at = f * dot(e2, r);
    return at > 1e-4f && at < 1 - 1e-4f;
}

// The level's still triangles in world space, each with the mesh it came
// from (whose flags decide, at each check, whether the camera meets it).
struct LevelTriangles {
    struct Entry {
        Triangle corners;
        eBox3 box;
        eTriMesh* mesh;
    };
    std::vector<Entry> entries;
    const eScene* scene = nullptr;

    void gather(eScene* root, eNode* hero)
    {
        entries.clear();
        scene = root;
        struct Walk : eTraverseAction {
            std::vector<eTriMesh*> meshes;
            eNode* skip = nullptr;
            int action(eNode* node) override
            {
                if (node == skip)
                    return 1;
                if (node->instanceOf(&eTriMesh::_TypeInfo) && static_cast<eTriMesh*>(node)->getGeoSet())
                    meshes.push_back(static_cast<eTriMesh*>(node));
                return 0;
            }
        } walk;
        walk.skip = hero;
        root->traverse(walk);
        for (eTriMesh* mesh : walk.meshes) {
            const eTriSource src = triSourceOf(*mesh->getGeoSet());
            eTransform* frame = mesh->getParentTransform();
            const eMatrix4 m = frame ? frame->getWorldSRP().toMatrix4()
                                     : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f).toMatrix4();
            for (unsigned code : src.triCodes()) {
                int v[3];
                src.corners(code, v);
                Entry e;
                for (int k = 0; k < 3; ++k)
                    m.xform43(e.corners[k], src.positions[v[k]]);
                e.box.min = e.box.max = e.corners[0];
                for (int k = 1; k < 3; ++k)
                    e.box.include(e.corners[k], e.corners[k]);
                e.mesh = mesh;
                entries.push_back(e);
            }
        }
    }

    static bool cameraMeets(const eNode* node)
    {
        for (; node; node = node->parent)
            if (node->noCollisionFlags & kCameraSkips)
                return false;
        return true;
    }

    // The eye's distance from the nearest triangle the camera meets within
    // `reach` (reach when none), and whether the line from the pivot to
    // the eye passes through one.
    float clearance(const ePoint3& eye, const ePoint3& pivot, float reach, bool& blocked) const
    {
        float nearest = reach;
        blocked = false;
        eBox3 around(ePoint3(std::min(eye.x, pivot.x), std::min(eye.y, pivot.y), std::min(eye.z, pivot.z)),
                     ePoint3(std::max(eye.x, pivot.x), std::max(eye.y, pivot.y), std::max(eye.z, pivot.z)));
        around.min = around.min - ePoint3(reach, reach, reach);
        around.max = around.max + ePoint3(reach, reach, reach);
        for (const Entry& e : entries) {
            if (!around.isect(e.box) || !cameraMeets(e.mesh))
                continue;
            nearest = std::min(nearest, (nearestOn(e.corners, eye) - eye).length());
            blocked = blocked || crosses(e.corners, pivot, eye);
        }
        return nearest;
    }
};

// What the run prints and checks.
struct FollowLog {
    eApplication* app = nullptr;
    LevelTriangles level;
    int frame = 0;
    int subStep = 0;
    int checked = 0;
    // Updates whose turning response left the eye nearer than the radius.
    int turnsNear = 0;
    float nearest = 1e30f;
    int nearestFrame = 0, nearestSub = 0;
    bool failed = false;

    void afterUpdate(eFollowCameraCtrl& f)
    {
        ++subStep;
        const int code = int(f._responseContext._responseType);
        std::printf("follow %d.%d R %.2f H %.2f", frame, subStep, double(f._currentR), double(f._currentH));
        printPoint("eye", f._eye);
        std::printf(" resp %s zone %.3f sv %.2f", code < 0 ? "-" : ecameraCDR::responseTypeName(code),
                    double(f._zoneRatio), double(f._svTime));
        if (const Actor* hero = static_cast<eGameApplication*>(app)->heroActor())
            printPoint("hero", hero->world.position);
        if (code < 0 || code == ecameraCDR::RT_FAIL) {
            std::printf(" gap -\n");
            return;
        }
        // The pull-ins sweep the camera's sphere towards the target point:
        // their success keeps it clear. The turns promise no distance.
        const bool pullIn = code == ecameraCDR::RT_RD_TUNING || code == ecameraCDR::RT_RD ||
                            code == ecameraCDR::RT_SEP_YRR_RD || code == ecameraCDR::RT_SEP_YRL_RD ||
                            code == ecameraCDR::RT_SEP_RD;
        eScene* scene = app->getScene();
        if (level.scene != scene) {
            auto* game = static_cast<eGameApplication*>(app);
            level.gather(scene, game->heroActor());
        }
        const ePoint3 pivot = f._prevCdrTarget + ePoint3(0, 0, f.cdrOffset);
        bool blocked = false;
        const float gap = level.clearance(f._eye, pivot, 200.0f, blocked);
        std::printf(" gap %.2f\n", double(gap));
        const bool near = gap < ecameraCDR::getRadius() - kSlack || blocked;
        if (!pullIn) {
            turnsNear += near;
            return;
        }
        ++checked;
        if (gap < nearest) {
            nearest = gap;
            nearestFrame = frame;
            nearestSub = subStep;
        }
        if (near) {
            std::printf("follow FAIL %d.%d eye %s (gap %.2f)\n", frame, subStep,
                        blocked ? "behind a triangle" : "within the camera's radius", double(gap));
            failed = true;
        }
    }
};

FollowLog* theLog = nullptr;

// The hero's follow controller, made in place of the game's own by its
// class's factory: the same controller, reporting each update.
class LoggedFollow : public eFollowCameraCtrl {
public:
    static eObject* make() { return new LoggedFollow; }

    void update(float dt) override
    {
        // The query writes the response it chose; -1 tells that none ran.
        _responseContext._responseType = -1.0f;
        eFollowCameraCtrl::update(dt);
        if (theLog)
            theLog->afterUpdate(*this);
    }
};

} // namespace

int followRun(const char* disc, int frames, const std::filesystem::path& outDir)
{
    eFollowCameraCtrl::_TypeInfo.factory = &LoggedFollow::make;
    const std::string pad = std::string(disc) + "/output/demo/follow.pad";
    eApplication* app = startDemo({"camdemo", "--disc", disc, "--pad", pad}, &makeDemo);
    FollowLog log;
    log.app = app;
    for (int frame = 1; frame <= kMoveFrame + frames; ++frame) {
        if (frame == kMoveFrame) {
            // From a name just before the course's start point's, the next
            // start point is the course's.
            const std::string start = mkscene::kFollowStart;
            static_cast<eGameApplication*>(app)->setPlayerStart(eString(start.substr(0, start.size() - 1).c_str()));
            nextStart(app);
            theLog = &log;
        }
        log.frame = frame;
        log.subStep = 0;
        runFrame(app);
        if (frame >= kMoveFrame && !outDir.empty() && frame % 10 == 0)
            writeFramePicture(outDir, frame, "follow");
    }
    theLog = nullptr;
    std::printf("follow clearance %d nearest %.2f at %d.%d; turns nearer than the radius %d\n", log.checked,
                double(log.nearest), log.nearestFrame, log.nearestSub, log.turnsNear);
    std::fflush(stdout);
    hostExit(log.failed ? 1 : 0);
    return log.failed ? 1 : 0;
}

} // namespace camdemo
