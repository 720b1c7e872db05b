// Embree beside our segment traces: a static scene over world-space
// triangles, a segment as a ray (tfar = the segment's length), and the
// all-hits filter that records each crossing and rejects it so traversal
// goes on. Shared by the benchmarks that trace the same segments both ways.
#pragma once

#include "core/Point.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace embreetrace {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "embree: %s\n", what);
    std::exit(1);
}

inline RTCDevice checked(RTCDevice device)
{
    if (!device)
        fail("Embree has no device");
    return device;
}

// A scene over these triangles (three corners of x, y, z each), static at
// the given build quality.
inline RTCScene triangleScene(RTCDevice device, const std::vector<float>& corners, RTCBuildQuality quality,
                              RTCSceneFlags flags = RTC_SCENE_FLAG_NONE)
{
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneFlags(scene, flags);
    rtcSetSceneBuildQuality(scene, quality);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geom, quality);
    const unsigned n = unsigned(corners.size() / 9);
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n));
    auto* indices = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
    if (!vertices || !indices)
        fail("Embree refused the buffers");
    std::copy(corners.begin(), corners.begin() + 9 * n, vertices);
    for (unsigned i = 0; i < 3 * n; ++i)
        indices[i] = i;
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
    return scene;
}

// The default device and two scenes over the same triangles at the high
// build quality Embree recommends for static geometry: the all-hits one runs
// a context filter, which its scene flag enables; the other queries use the
// plain one.
struct Scenes {
    RTCDevice device;
    RTCScene scene;
    RTCScene filtered;

    explicit Scenes(const std::vector<float>& corners)
        : device(checked(rtcNewDevice(nullptr))), scene(triangleScene(device, corners, RTC_BUILD_QUALITY_HIGH)),
          filtered(triangleScene(device, corners, RTC_BUILD_QUALITY_HIGH, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION))
    {
    }
    ~Scenes()
    {
        rtcReleaseScene(scene);
        rtcReleaseScene(filtered);
        rtcReleaseDevice(device);
    }
    Scenes(const Scenes&) = delete;
    Scenes& operator=(const Scenes&) = delete;
};

inline RTCRayHit rayOf(const ePoint3& from, const ePoint3& to)
{
    RTCRayHit rh{};
    const ePoint3 d = to - from;
    const float len = d.length();
    const ePoint3 dir = len > 0.0f ? d * (1.0f / len) : ePoint3(0, 0, 1);
    rh.ray.org_x = from.x;
    rh.ray.org_y = from.y;
    rh.ray.org_z = from.z;
    rh.ray.dir_x = dir.x;
    rh.ray.dir_y = dir.y;
    rh.ray.dir_z = dir.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = len;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

// Every crossing: each hit recorded once (a triangle split over several
// leaves can be met again) and rejected, so the traversal goes on.
struct AllHitsContext {
    RTCIntersectContext base;
    unsigned prims[256];
    int count;
    int crossings;
};

inline void recordAndReject(const RTCFilterFunctionNArguments* args)
{
    auto* ctx = reinterpret_cast<AllHitsContext*>(args->context);
    const unsigned prim = RTCHitN_primID(args->hit, args->N, 0);
    args->valid[0] = 0;
    for (int i = 0; i < ctx->count; ++i)
        if (ctx->prims[i] == prim)
            return;
    if (ctx->count < 256)
        ctx->prims[ctx->count++] = prim;
    ++ctx->crossings;
}

} // namespace embreetrace
