// Shadow volumes: 20 casters of 200-triangle meshes per frame, each volume
// rebuilt on the processor and drawn twice into the frame buffer's alpha by
// the graphics stand-in, with the darkening pass. Beside it, the same volumes
// (same silhouettes, caps and frustum clipping) drawn by Mesa's llvmpipe
// through OSMesa (a benchmark-only dependency) the way a PC does it, with a
// stencil buffer: a z-pass count, then one full-screen darkening where the
// stencil is not 0. Both at 640 x 480 on one thread; the counters give the
// processor time per frame (cpu_ms).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "benchFrame.h"
#include "effects/shadows.h"
#include "gx/gx.h"
#include "mtx/mtx.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "render/gcn/backend.h"

namespace {

// Both drawings use these sizes. The stencil side also relies on them for its colour buffer and on
// their 4:3 ratio for its projection, so changing the ratio means changing glFrustum too.
constexpr u32 W = 640, H = 480;
constexpr int kCasters = 20;
constexpr int kSlices = 10, kStacks = 11; // 2 x 10 x 10 = 200 triangles

// CPU time summed over all threads of the process, so renderer worker threads count and time spent
// waiting does not. Only differences between two calls mean anything: 3 s and 250,000,000 ns read
// as 3.25.
double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A closed sphere of radius r: poles and kStacks - 1 rings, outward winding.
eRef<eGeoSet> sphere(float r)
{
    // Vertex order is the top pole at 0, then 10 rings of 10, then the bottom pole at 101: 102
    // points. The index arithmetic below depends on this order.
    std::vector<ePoint3> p;
    p.push_back(ePoint3(0, 0, r));
    for (int k = 1; k < kStacks; ++k) {
        const float a = 3.1415927f * float(k) / float(kStacks);
        for (int s = 0; s < kSlices; ++s) {
            const float b = 6.2831855f * float(s) / float(kSlices);
            p.push_back(ePoint3(r * std::sin(a) * std::cos(b), r * std::sin(a) * std::sin(b), r * std::cos(a)));
        }
    }
    p.push_back(ePoint3(0, 0, -r));
    const int bottom = int(p.size()) - 1;
    // Rings count from 1, and the slice wraps, so ring(1, 10) is ring(1, 0) = vertex 1. Without
    // the wrap the last slice would index into the next ring. Sharing these vertices closes the
    // seam, so edges there have a triangle on both sides.
    auto ring = [](int k, int s) { return 1 + (k - 1) * kSlices + (s % kSlices); };
    std::vector<unsigned short> idx;
    auto tri = [&](int a, int b, int c) {
        idx.push_back((unsigned short)a);
        idx.push_back((unsigned short)b);
        idx.push_back((unsigned short)c);
    };
    // Each slice gives one triangle at each pole and two for each of the 9 bands between rings: 1
    // + 18 + 1 = 20, times 10 slices is 200. Corners run counterclockwise seen from outside; the
    // facing test in buildVolume takes its normal from that order.
    for (int s = 0; s < kSlices; ++s) {
        tri(0, ring(1, s), ring(1, s + 1));
        for (int k = 1; k < kStacks - 1; ++k) {
            tri(ring(k, s), ring(k + 1, s), ring(k + 1, s + 1));
            tri(ring(k, s), ring(k + 1, s + 1), ring(k, s + 1));
        }
        tri(bottom, ring(kStacks - 1, s + 1), ring(kStacks - 1, s));
    }
    eRef<eGeoSet> set = new eGeoSet;
    // Positions are filled only after the vertex count is set, and the edit is closed once the
    // indices are in too. Indices are 16-bit, which limits a finer sphere to 65,536 vertices.
    set->beginEdit(eGeoSet::POSITIONS);
    set->setVertexCount(int(p.size()));
    for (size_t i = 0; i < p.size(); ++i)
        set->positions[0]->data[i] = p[i];
    set->indices = new eGeoArray<unsigned short>(int(idx.size()));
    std::copy(idx.begin(), idx.end(), set->indices->data);
    set->endEdit();
    return set;
}

struct Caster {
    eRef<eTransform> place = new eTransform;
    eRef<eTriMesh> mesh = new eTriMesh;
    eRef<eShadowVolume> volume;
};

// The level both sides draw: a floor, 20 spheres in a 5 x 4 grid above it,
// the camera looking down on them.
struct World {
    eDrawContext dc;
    eRef<eObserver> observer = new eObserver;
    std::vector<Caster> casters{kCasters};

    // Publishes dc through a global that the destructor clears again, so only one World may be
    // alive at a time. The camera's direction is its position negated, which aims it at the world
    // origin.
    World()
    {
        eDrawContext::_Current = &dc;
        dc.observer = observer;
        observer->setRange(10.0f, 10000.0f);
        observer->local.position = ePoint3(0.0f, -700.0f, 600.0f);
        observer->setDir(ePoint3(0.0f, 700.0f, -600.0f));
        for (int i = 0; i < kCasters; ++i) {
            Caster& c = casters[size_t(i)];
            // Caster 7, for example, stands at (0, -60, 70): column 2, row 1, height step 1. The
            // lowest centres are at 60, so spheres of radius 35 stay at least 25 above the floor
            // at z = 0.
            const ePoint3 at(float(i % 5 - 2) * 120.0f, float(i / 5) * 120.0f - 180.0f, 60.0f + float(i % 3) * 10.0f);
            c.place->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
            c.mesh->setGeoSet(sphere(35.0f));
            c.mesh->setParentTransform(c.place);
            // Made last, from a mesh that already has its geometry and parent transform.
            c.volume = new eShadowVolume(c.mesh);
        }
    }
    ~World() { eDrawContext::_Current = nullptr; }
};

// ---- The stand-in: counting in alpha

void drawFloorGx(eDrawContext* dc)
{
    applyModelviewTop(dc);
    flatColourState();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXSetColorUpdate(GX_TRUE);
    // The volumes count in alpha, so the floor must leave the cleared value there untouched while
    // it writes colour and depth.
    GXSetAlphaUpdate(GX_FALSE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    const float s = 5000.0f;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const float* v : {(const float[]){-s, -s}, (const float[]){s, -s}, (const float[]){s, s}, (const float[]){-s, s}}) {
        GXPosition3f32(v[0], v[1], 0.0f);
        GXColor4u8(200, 160, 120, 255);
    }
    GXEnd();
}

// The graphics setup and World are built once, outside the measured span. Each frame then clears,
// draws the floor for its depth, and runs the volumes between the opening and closing controls;
// that order has to hold.
void BM_ShadowVolumesAlphaCount(benchmark::State& state)
{
    GXInit(nullptr, 0);
    GXHostSetThreads(1);
    GXSetViewport(0, 0, W, H, 0, 1);
    GXSetScissor(0, 0, W, H);
    // The counting needs a frame buffer format that stores alpha. This one keeps six bits, so the
    // clear value 127 becomes 31, near the middle of 0 to 63, with room to count both ways.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    drawInit();
    World world;
    world.observer->apply();
    eRef<eShadowCtrl> opening = new eShadowCtrl(true), closing = new eShadowCtrl(false);
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        // The clear done by the copy writes alpha only while alpha updates are on, and drawFloorGx
        // turns them off in every frame.
        GXSetAlphaUpdate(GX_TRUE);
        GXSetCopyClear({60, 80, 110, 127}, 0x00ffffff);
        GXCopyDisp(nullptr, GX_TRUE);
        drawFloorGx(&world.dc);
        opening->innerDraw(&world.dc);
        for (Caster& c : world.casters)
            c.volume->innerDraw(&world.dc);
        closing->innerDraw(&world.dc);
        // Waits for the drawing to finish, so its cost falls inside the measured time.
        GXDrawDone();
    }
    state.counters["cpu_ms"] = 1e3 * (processSeconds() - cpu0) / double(state.iterations());
    state.counters["edges"] = _EdgeCount;
    GXHostSetThreads(0);
}
BENCHMARK(BM_ShadowVolumesAlphaCount)->Unit(benchmark::kMillisecond);

// ---- llvmpipe: counting in a stencil buffer

// One volume as plain triangles in eye space, built as processTriangles
// builds it: the same facing test, clipping, caps and silhouette sides.
void buildVolume(eShadowVolume& v, const eMatrix4& modelView, std::vector<float>& out)
{
    // Appends nine floats per triangle to out without clearing it. The caller must first set the
    // volume's frustum and put viewLightPos in the same eye space as modelView.
    const e3fXArray* pos = v.geoSet->positions[0];
    auto corner = [](const ShadowTri& r, int k) { return k == 0 ? r.corner0 : k == 1 ? r.corner1 : r.corner2; };
    auto across = [](const ShadowTri& r, int k) { return k == 0 ? r.across0 : k == 1 ? r.across1 : r.across2; };
    auto put = [&](const ePoint3& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
    for (int i = 0; i < v.numTris; ++i)
        v.volumeData[i].facing = 0;
    for (int i = 0; i < v.numTris; ++i) {
        ShadowTri& r = v.volumeData[i];
        ePoint3 P[3], n[3], f[3];
        for (int k = 0; k < 3; ++k)
            modelView.xform43(P[k], pos->data[corner(r, k)]);
        const ePoint3 c = (P[0] + P[1] + P[2]) * 0.33333334f;
        const ePoint3 a = P[1] - P[0], b = P[2] - P[0];
        const ePoint3 N(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        // The light lies on the side the normal points to. A triangle exactly edge-on gives 0 and
        // counts as unlit.
        const bool lit = (viewLightPos - c) * N > 0.0f;
        // Stored before the clipping test can skip the triangle, because later neighbours still
        // read it to find the silhouette.
        r.facing = lit ? 0 : 1;
        // If any corner's line away from the light yields no clipped piece, the triangle adds
        // neither caps nor sides.
        if (!v.clipEdge(n[0], f[0], P[0], viewLightPos) || !v.clipEdge(n[1], f[1], P[1], viewLightPos) ||
            !v.clipEdge(n[2], f[2], P[2], viewLightPos))
            continue;
        if (lit) {
            // The caps are wound opposite to each other, and the sides below match them: the far
            // cap runs f0 to f1, the side f1 to f0. The volume thus has one consistent
            // orientation, which face culling relies on to separate the two counts.
            put(n[2]), put(n[1]), put(n[0]);
            put(f[0]), put(f[1]), put(f[2]);
        }
        for (int k = 0; k < 3; ++k) {
            const int o = across(r, k), k1 = (k + 1) % 3;
            // Each silhouette edge is emitted once, by the higher-numbered of its two triangles,
            // when the other's facing is already known. With 3 unlit and 8 lit, triangle 3 skips
            // the edge and 8 adds it. An edge whose neighbour is the triangle itself gets a side
            // whenever it is lit.
            if (lit && (o == i || (o < i && v.volumeData[o].facing == 1))) {
                put(f[k]), put(n[k]), put(f[k1]);
                put(f[k1]), put(n[k]), put(n[k1]);
            } else if (!lit && o < i && v.volumeData[o].facing == 0) {
                // The lit triangle is the neighbour here and runs along the edge the other way, so
                // k and k1 swap places to keep the same winding.
                put(f[k1]), put(n[k1]), put(f[k]);
                put(f[k]), put(n[k1]), put(n[k]);
            }
        }
    }
}

void BM_ShadowVolumesStencilLlvmpipe(benchmark::State& state)
{
    // Has to come before the context is created, since llvmpipe reads it when it starts up.
    setenv("LP_NUM_THREADS", "1", 1);
    // OSMesa draws straight into this memory, so it must outlive the context.
    std::vector<unsigned char> color(size_t(W) * H * 4);
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    if (!ctx || !OSMesaMakeCurrent(ctx, color.data(), GL_UNSIGNED_BYTE, W, H)) {
        state.SkipWithError("OSMesa: no context with a stencil buffer");
        return;
    }
    World world;
    world.observer->apply();
    const eMatrix4 view = *world.dc.matrixStack.getBottom();
    // buildVolume compares the light with eye-space corners, so the world position, high above the
    // origin, goes through the view matrix first.
    view.xform43(viewLightPos, ePoint3(0.0f, 0.0f, 160000.0f));
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Half the height of the near plane for a 75 degree vertical view: 10 x tan(37.5) is about
    // 7.67, and 10.23 for half the width. Near and far repeat the observer's range.
    const double top = 10.0 * std::tan(0.5 * 75.0 * 3.14159265358979 / 180.0);
    glFrustum(-top * 4.0 / 3.0, top * 4.0 / 3.0, -top, top, 10.0, 10000.0);
    glEnableClientState(GL_VERTEX_ARRAY);
    std::vector<float> tris;
    // Ample for one volume: 200 triangles with caps and all 300 edges with sides would take 9,000
    // floats, so the vector does not reallocate while timed.
    tris.reserve(200000);
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        glClearColor(60 / 255.0f, 80 / 255.0f, 110 / 255.0f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.m);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glColor3ub(200, 160, 120);
        const float s = 5000.0f;
        const float floorQuad[] = {-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0};
        glVertexPointer(3, GL_FLOAT, 0, floorQuad);
        glDrawArrays(GL_QUADS, 0, 4);

        // Each volume twice, counting up through one face side and down
        // through the other; built again for each drawing, as the console does.
        glLoadIdentity();
        // Volumes are tested against the floor's depth but write neither depth nor colour, so they
        // cannot hide one another.
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xff);
        glEnable(GL_CULL_FACE);
        for (Caster& c : world.casters) {
            const eMatrix4 modelView = view * c.place->getWorldSRP().toMatrix4();
            c.volume->frustum = world.observer->planes;
            for (GLenum cull : {GL_BACK, GL_FRONT}) {
                tris.clear();
                buildVolume(*c.volume, modelView, tris);
                glCullFace(cull);
                // Only fragments that pass the depth test count. Wrapping keeps the sum exact in
                // either order: 0 down is 255, and up again is 0, where clamping at 0 would end at
                // 1 and leave a false shadow.
                glStencilOp(GL_KEEP, GL_KEEP, cull == GL_BACK ? GL_INCR_WRAP : GL_DECR_WRAP);
                glVertexPointer(3, GL_FLOAT, 0, tris.data());
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris.size() / 3));
            }
        }
        // Half the colour where the count is not 0.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_NOTEQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_BLEND);
        // Keeps the destination times the source alpha: a floor pixel of 200, 160, 120 becomes
        // 100, 80, 60. Overlapping shadows darken once, as the quad is drawn once.
        glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        glMatrixMode(GL_PROJECTION);
        // The camera projection is loaded only once, before the loop, so it is saved here. With
        // both matrices at identity, corners at -1 and 1 cover the whole screen.
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glColor4f(0, 0, 0, 0.5f);
        const float screen[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        glVertexPointer(3, GL_FLOAT, 0, screen);
        glDrawArrays(GL_QUADS, 0, 4);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        // llvmpipe defers its rasterizing; this makes each frame's work complete before the
        // processor time is read.
        glFinish();
    }
    state.counters["cpu_ms"] = 1e3 * (processSeconds() - cpu0) / double(state.iterations());
    OSMesaDestroyContext(ctx);
}
BENCHMARK(BM_ShadowVolumesStencilLlvmpipe)->Unit(benchmark::kMillisecond);

} // namespace
